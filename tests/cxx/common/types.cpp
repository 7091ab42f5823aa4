// Type records, casts and the object model.
#include <malloc.h>
#include <new.h>
#include <process.h>
#include <qel/zub.h>
#include <string.h>
#include <typeinfo.h>

#include "frames.h"

// The checks cover a copy of two elements and a count too large for allocArray, which must answer
// with null.
TEST(built_in_records) {
  const extended_type_info& type = __extended_type_info<long double>::get();
  CHECK_STR(type.name(), "long double");
  CHECK_STR(type.linkageInfo(), "r");
  long double from[2] = {1, 2};
  auto* to = static_cast<long double*>(type.copy(type.allocArray(2), from, 2));
  CHECK(to[1] == 2 && !type.allocArray(0x10000001));
  type.deallocArray(to, 2);
  // The R in the type asks for a reference, so the clause is handed the address of the exception
  // itself and can call what() through it.
  CHECK(try_catch([] { __extended_type_info<void>::get().~extended_type_info(); }, "R11logic_error",
                  [](void* bound) { CHECK_STR(static_cast<exception*>(bound)->what(), "bad_typeid"); }));
}

// One function stands in for all three operations of the record: it notes its element, then throws
// if that element is the fatal one. With fatal at 'b', create notes a and b, then a again as the
// one finished element is destroyed, then ~X for the thrown object: "aba~X". Destroying runs from
// the last element down and carries on past the throw, so its trace is the same wherever the throw
// falls.
TEST(records_clean_up_after_a_throw_at_any_element) {
  static char letters[] = "abc", fatal;
  static void (*touch)(char*) = [](char* element) {
    note(*element);
    if (*element == fatal) throw_letter<'X'>();
  };
  static const __ExtendedTypeRecord record = {{&__eti_cplusplus_vtable},
                                              {1, FN(touch), FN(touch), FN(touch)}};
  static const extended_type_info& type = extended_type_info::of(&record.type);
  const char* built[] = {"a~X", "aba~X", "abcba~X"};
  for (const char* expected : built) {
    // Zero before the first round, then 'a', 'b' and 'c' in step with the expected traces.
    fatal = fatal ? fatal + 1 : 'a';
    try_catch([] { type.create(letters, 3); }, "1X");
    CHECK_TRACE(expected);
    try_catch([] { type.copy(letters, letters, 3); }, "1X");
    CHECK_TRACE(expected);
    try_catch([] { type.destroy(letters, 3); }, "1X");
    CHECK_TRACE("cba~X");
  }
}

// Each form gets A, B and C with one key. Where there are levels, B needs 2; where there are two tables, the
// first has P.
TEST(all_six_descriptors) {
  // The order matters: half the index gives the number of extra words in a table entry, and an odd
  // index means that the entries carry levels.
  const __DynaCastVtable* forms[] = {&__DynaCastDesc_si_public_vtable, &__DynaCastDesc_si_vtable,
                                     &__DynaCastDesc_mi_public_vtable, &__DynaCastDesc_mi_vtable,
                                     &__DynaCastDesc_vi_public_vtable, &__DynaCastDesc_vi_vtable};
  const int kKey = 0x9000;
  for (int form = 0; form < 6; ++form) {
    int extra_words = form / 2, checked = form % 2;
    // Writes a count and then the entries: the address of a name, up to two offsets, and the key.
    // Each name is a letter and its zero, hence the step of 2. With levels the key moves to the
    // upper half and the level takes the lower, so B's last word is 0x90000002. The largest table,
    // three entries of four words and the count, takes 13 of the 16 words.
    auto fill = [&](int* word, const char* names, int count, bool levels) {
      auto* table = reinterpret_cast<__DynaCastTable*>(word);
      *word++ = count;
      for (; count--; names += 2) {
        *word++ = int(names);
        if (extra_words > 0) *word++ = 20;
        if (extra_words > 1) *word++ = 8;
        *word++ = levels ? kKey << 16 | (*names == 'B' ? 2 : 0) : kKey;
      }
      return table;
    };
    int one[8], two[16];
    __DynaCastTable* last = fill(two, "A\0B\0C", 3, checked);
    // Without extra words both pointers name the same table, so P is in none. The -4 leads from
    // the object back to the start of the complete object, one word before it.
    __DynaCastDesc descriptor = {forms[form], {extra_words ? fill(one, "P", 1, false) : last, last}, -4};
    const void* table[] = {nullptr, &descriptor, nullptr};
    char elsewhere[32];
    const void *complete[8] = {nullptr, table, elsewhere}, **object = complete + 1;
    // Where the entry's offsets must lead. With one, it is 20 bytes from the start of the complete
    // object, which is complete + 5. With two, the word at byte 8 of the complete object is read
    // first, which is the address of elsewhere, and 20 is added to that. Without any, the object's
    // address comes back unchanged.
    void* hit = extra_words == 0 ? (void*)object : extra_words == 1 ? (void*)(complete + 5) : elsewhere + 20;

    auto cast = [&](const char* name, int access) {
      return __DynamicPtrCast_NON_COM(object, name, access, 0, 0, 0, kKey);
    };
    CHECK(cast("A", 0) == hit && cast("B", 2) == hit && cast("C", 0) == hit && !cast("D", 2));
    // Access 1 falls short of B's level of 2, but only the forms with levels compare it.
    CHECK(cast("B", 1) == (checked ? nullptr : hit) && cast("P", 0) == (extra_words ? hit : nullptr));
    // The forms without offsets give the object itself back and leave the -4 unused.
    CHECK(__DynamicPtrCast_Complete_NON_COM(object) == (extra_words ? complete : object));

    // Static, because the clauseless bodies below must convert to plain function pointers and so
    // cannot capture.
    static void* plain;
    plain = object;
    *object = table + 2;
    // The object now points two words into its table, so the descriptor lies one word before that
    // address. For the pointer casts above it lay one word after.
    CHECK(__DynamicRefCast(object, "C", 0, 0, 0, 0, kKey) == hit);
    // A key that matches no entry is a failed cast, while a table without a descriptor, as below,
    // is an object without type information. The two throw different classes.
    CHECK(try_catch([] { __DynamicRefCast(plain, "C", 0, 0, 0, 0, 1); }, "Q2_3std8bad_cast"));
    table[1] = nullptr;
    CHECK(try_catch([] { __DynamicRefCast(plain, "C", 0, 0, 0, 0, 1); }, "Q2_3std17__non_rtti_object"));
  }
}

static ZUBClass shape = {nullptr, "Shape", 2, 6}, circle = {&shape, "Circle", 8, 8};

// A circle takes 8 bytes and a ZUBObject is one 4-byte word, so pair + 2 is the second circle and
// pair[1] is data of the first. Finding that data again in pair[3] shows that the copy takes the
// whole object and not just its table pointer.
TEST(object_model) {
  const extended_type_info& type = extended_type_info::of(__ZubClassTypeid(&circle));
  CHECK_STR(type.name(), "Circle");
  auto* pair = static_cast<ZUBObject*>(type.create(type.allocArray(2), 2));
  CHECK(__ZubObjectTypeid(pair + 2) == &type && __ZubDynamicPtrCast(pair, &shape) == pair);
  pair[1].table = &shape;
  type.copy(pair + 2, pair);
  CHECK(ZubObjectMethods.root_class && pair[3].table == &shape);
  type.deallocArray(pair, 2);

  static ZUBObject plain = {&shape};
  __wDestructZUBBase(&plain, 2);
  CHECK(plain.table == &shape);
  // A plain shape is no circle, so the cast to the derived class must throw.
  CHECK(try_catch([] { __ZubDynamicRefCast(&plain, &circle); }, "8bad_cast"));
  CHECK(try_catch([] { __ZubObjectTypeid(nullptr); }, "10bad_typeid"));

  ZUBClass* classes[] = {&circle, &shape};
  __EmbeddedMember members[] = {{classes, 2, 0}, {classes + 1, 1, 4}, {}};
  __EmbeddedLayout layout = {0, 10, int(0x80000004), members};
  // Computed twice, since a finished layout must pass through unchanged. From 10, the circle is
  // aligned to 8 and put at 16; the shape behind it fills 24 to 30. The second member asks for 4,
  // so it starts at 32 and its 6 bytes end at 38.
  __compute_embedded(__compute_embedded(&layout));
  char* buffer[10];
  // Stores one pointer for each member at the start of the buffer, which at 40 bytes has room for
  // the 38 of the layout.
  __setup_embedded(buffer, members);
  CHECK(layout.size == 38 && layout.alignment == 8);
  CHECK(buffer[0] == (char*)buffer + 16 && buffer[1] == (char*)buffer + 32);
}

// The first thread to compute a layout stops at its first question until the second has done what it can. On
// the way it computes another layout, as the object model may.
// The records of the classes, and the list that finds them, outlive a heap of the program's own that was the
// default when they were made.
TEST(object_model_records_outlive_the_default_heap) {
  alignas(16) static char memory[16384];
  static ZUBClass square = {&shape, "Square", 4, 8}, triangle = {&shape, "Triangle", 4, 8};
  // The program's heap is the default while the first record is made, and the old default is kept
  // to be put back before the heap is destroyed.
  _Heap own = _ucreate(memory, sizeof memory, 1, _HEAP_REGULAR, nullptr, nullptr), outer = _udefault(own);
  const __typeinfo* record = __ZubClassTypeid(&square);
  _udefault(outer);
  CHECK_EQ(_udestroy(own, 1), 0);
  // Anything still kept in the destroyed heap would now be garbage.
  memset(memory, 0x5A, sizeof memory);
  // Asking for the triangle first adds to the list, so the square must be found by way of a list
  // that has been used since.
  CHECK(__ZubClassTypeid(&triangle) != record && __ZubClassTypeid(&square) == record);
  CHECK_STR(extended_type_info::of(record).name(), "Square");
}

TEST(object_model_layout_wanted_by_two_threads) {
  static ZUBClass* classes[] = {&circle, &shape};
  static __EmbeddedMember members[] = {{classes, 2, 0}, {classes + 1, 1, 4}, {}};
  static __EmbeddedLayout layout = {0, 10, int(0x80000004), members};
  static __EmbeddedMember inner_members[] = {{classes + 1, 1, 0}, {}};
  static __EmbeddedLayout inner = {0, 1, int(0x80000001), inner_members};
  static volatile bool started, finished;
  static int (*alignment)(ZUBClass*) = ZubClassMethods.alignment;
  // The first question is the main thread's, as the other thread waits for started. The questions
  // that the inner layout asks find the counter raised and go straight through. The wait for the
  // second thread has a limit, because that thread may itself have to wait for this one to finish.
  ZubClassMethods.alignment = [](ZUBClass* type) {
    static int asked;
    if (__atomic_fetch_add(&asked, 1, __ATOMIC_SEQ_CST) == 0) {
      __compute_embedded(&inner);
      started = true;
      for (int waited = 0; waited < 100 && !finished; ++waited) HostSleep(1);
    }
    return alignment(type);
  };
  int second = _beginthread(
      [](void*) {
        while (!started) HostSleep(0);
        __compute_embedded(&layout);
        finished = true;
      },
      nullptr, 65536, nullptr);
  __compute_embedded(&layout);
  HostWaitThread(second);
  CHECK(layout.size == 38 && layout.alignment == 8);
  // The field holds a count before the computation and an offset after it, so a thread that worked
  // on a half-finished layout could take 16 for a count.
  CHECK(members[0].count_or_offset == 16 && members[1].count_or_offset == 32);
  // From 1, the shape is aligned to 2 and its 6 bytes end at 8.
  CHECK(inner.size == 8 && inner.alignment == 2 && inner_members[0].count_or_offset == 2);
  ZubClassMethods.alignment = alignment;
}

// The new array keeps two words in front, so its three circles are at words 2, 4 and 6. The third
// constructor throws, and the finished two are destroyed in reverse, by their word numbers:
// "cc42~X". The copy has no such words, so its second element is the one at 6. A 'c' shows that
// the table was set before the constructor ran.
TEST(object_model_arrays) {
  static ZUBObject memory[2 + 3 * 2];
  static void (*construct)(ZUBObject*) = [](ZUBObject* element) {
    if (element == memory + 6) throw_letter<'X'>();
    note(element->table == &circle ? 'c' : '?');
  };
  static void (*destruct)(ZUBObject*) = [](ZUBObject* element) { note('0' + (element - memory)); };
  try_catch([] { __vec__new__zub(memory, 3, 8, 0, 0, 0, FN(construct), FN(destruct), &circle); }, "1X");
  CHECK_TRACE("cc42~X");
  try_catch([] { __vec__copy__zub(memory + 4, memory, 2, 0, 0, 0, 8, FN(construct), FN(destruct), &circle); },
            "1X");
  CHECK_TRACE("c4~X");
}

TEST(object_model_operators) {
  static ZUBObject object = {&circle};
  auto* allocator = ZubAllocator;
  auto* deallocator = ZubDeallocator;
  // Notes the bytes asked for as a digit and fails from 9 on, which makes the handlers run.
  ZubAllocator = [](size_t bytes) -> void* {
    note('0' + bytes);
    return bytes < 9 ? &object : nullptr;
  };
  ZubDeallocator = [](void* memory) { note(memory == &object ? 'F' : '?'); };

  CHECK(__zub_new(&circle, 0) == &object && __zub_debug_new(&circle, 8, "file", 0, 0, 0, 1) == &object);
  CHECK(__zub_new_place(&circle, 8, &object) == &object);
  CHECK(__zub_debug_new_place(&circle, 8, "file", 0, 0, 0, 1, &object) == &object);
  __zub_delete(nullptr);
  __zub_delete(&object);
  __zub_debug_delete(nullptr, "file", 2);
  __zub_debug_delete(&object, "file", 2);
  // A size of 0 is raised to 1, the placement forms allocate nothing, and a null pointer never
  // reaches the deallocator.
  CHECK_TRACE("18FF");

  // The handlers are those of operator new, but its throw flag and its exception specification do not apply.
  __set_new_throws_exception(true);
  // Each handler removes itself when called, or the allocation would be tried forever.
  set_new_handler([] { note('g'), set_new_handler(nullptr); });
  _set_mt_new_handler([] { note('t'), _set_mt_new_handler(nullptr); });
  // Three attempts, with the thread's handler after the first and the global one after the second.
  // With none left the result is null.
  CHECK(!__zub_new(&circle, 9));
  CHECK_TRACE("9t9g9");
  set_new_handler(throw_letter<'X'>);
  CHECK(try_catch([] { __zub_new(&circle, 9); }, "1X"));
  CHECK_TRACE("9~X");

  set_new_handler(nullptr);
  __set_new_throws_exception(false);
  ZubAllocator = allocator;
  ZubDeallocator = deallocator;
}
