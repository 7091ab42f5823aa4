// Objects of the object model: on the heap, in arrays, and as members of C++ objects.
#include <qel/zub.h>

#include "common/arrays.h"
#include "common/thread_area.h"

static_assert(sizeof(__EmbeddedMember) == 12 && sizeof(__EmbeddedLayout) == 16);

void* __ZUBEnv;

namespace {

// The thread that computes a layout, or 0. Its count words become offsets on the way, so a thread that comes
// to the same layout meanwhile must neither start on it again nor take it before it is whole. The object
// model may want another layout while it answers, and the owner computes that one at once.
unsigned layout_owner;

void compute(__EmbeddedLayout* layout) {
  constexpr unsigned kNotComputed = 0x80000000;
  int alignment = layout->alignment ^ kNotComputed;
  size_t offset = layout->size;
  for (__EmbeddedMember* member = layout->members; member->class_word; ++member) {
    ZUBClass* type = *member->class_word;
    int needed = ZubClassMethods.alignment(type);
    if (needed > 1) offset += (needed - offset % needed) % needed;
    size_t count = replace(member->count_or_offset, offset);
    alignment = max(alignment, needed);
    offset += count * ZubClassMethods.instance_size(type);
  }
  layout->size = offset;
  __atomic_store_n(&layout->alignment, alignment, __ATOMIC_RELEASE);
}

}  // namespace

extern "C" {

_QEL_OWN void* __zub_new(ZUBClass*, size_t size) {
  for (;;) {
    if (void* memory = ZubAllocator(max<size_t>(size, 1))) return memory;
    __qel_function handler = handler_in_force(&__ThreadArea::new_handler, __new_handler);
    if (!handler) return nullptr;
    handler();
  }
}

_QEL_OWN void* __zub_debug_new(ZUBClass* type, size_t size, const char*, _QEL_SLOTS, unsigned) {
  return __zub_new(type, size);
}

_QEL_OWN void* __zub_new_place(ZUBClass*, size_t, void* place) { return place; }

_QEL_OWN void* __zub_debug_new_place(ZUBClass*, size_t, const char*, _QEL_SLOTS, unsigned, void* place) {
  return place;
}

_QEL_OWN void __zub_delete(ZUBObject* object) {
  if (object) ZubDeallocator(object);
}

_QEL_OWN void __zub_debug_delete(ZUBObject* object, const char*, unsigned) { __zub_delete(object); }

_QEL_OWN void __deleteZubObject(ZUBObject* object, __qel_function deallocate) {
  if (object) call(deallocate, object, table_word<size_t>(object, kInstanceSizeWord));
}

// The object model destroys its own base subobjects.
void __wDestructZUBBase(...) {}

_QEL_OWN void* __vec__new__place__zub(void* first, int count, size_t size, _QEL_SLOTS,
                                      __qel_function constructor, __qel_function destructor, ZUBClass* type) {
  auto construct = [&](void* element) {
    ZubClassMethods.prepare_element(type, element);
    call(constructor, element);
  };
  if (first && constructor) build_elements(array_of(first, count, size), construct, destroy_with(destructor));
  return first;
}

_QEL_OWN void* __vec__new__zub(void* memory, int count, size_t size, _QEL_SLOTS, __qel_function constructor,
                               __qel_function destructor, ZUBClass* type) {
  if (!memory) return nullptr;
  return __vec__new__place__zub(write_cookie(memory, count), count, size, 0, 0, 0, constructor, destructor,
                                type);
}

_QEL_OWN void* __vec__copy__zub(void* to, const void* from, int count, _QEL_SLOTS, size_t size,
                                __qel_function copy, __qel_function destructor, ZUBClass* type) {
  auto construct = [&](void* element) {
    ZubClassMethods.prepare_element(type, element);
    call(copy, element, counterpart(element, to, from));
  };
  build_elements(array_of(to, count, size), construct, destroy_with(destructor));
  return to;
}

_QEL_OWN __EmbeddedLayout* __compute_embedded(__EmbeddedLayout* layout) {
  if (__atomic_load_n(&layout->alignment, __ATOMIC_ACQUIRE) > 0) return layout;
  HostEnterMustComplete();
  unsigned self = HostThread.id;
  bool nested = __atomic_load_n(&layout_owner, __ATOMIC_RELAXED) == self;
  if (!nested) {
    for (unsigned none = 0;
         !__atomic_compare_exchange_n(&layout_owner, &none, self, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
         none = 0)
      HostSleep(0);
  }
  if (layout->alignment <= 0) compute(layout);
  if (!nested) __atomic_store_n(&layout_owner, 0, __ATOMIC_RELEASE);
  HostExitMustComplete();
  return layout;
}

_QEL_OWN void* __setup_embedded(void* buffer, const __EmbeddedMember* member) {
  for (; member->class_word; ++member)
    *at<void*>(buffer, member->pointer_offset) = at(buffer, member->count_or_offset);
  return buffer;
}

}  // extern "C"
