// dynamic_cast. A virtual table's cast descriptor lists every class that an object with that table can be
// cast to, sorted by a 16-bit key of the class's name. Its form depends on the inheritance (single, virtual
// or multiple), and on whether every base is public; if not, its last table carries access levels.
#include <stdlib.h>
#include <string.h>

#include <typeinfo>

#include "common/throw.h"

namespace {

// An entry ends in {key, 0}, or in a checked table in {access level, key}.
using Tail = unsigned short[2];

struct SingleEntry {
  static constexpr int kTables = 1;
  const char* name;
  Tail tail;

  void* base_of(void* complete) const { return complete; }
};

struct VirtualEntry {
  static constexpr int kTables = 2;
  const char* name;
  int offset, slot;
  Tail tail;

  void* base_of(void* complete) const { return at(*at<void*>(complete, slot), offset); }
};

struct MultipleEntry {
  static constexpr int kTables = 2;
  const char* name;
  int offset;
  Tail tail;

  void* base_of(void* complete) const { return at(complete, offset); }
};

static_assert(sizeof(SingleEntry) == 8 && sizeof(VirtualEntry) == 16 && sizeof(MultipleEntry) == 12);

constexpr bool kPublic = false, kChecked = true;

template <class Entry, bool checked>
int compare(const void* key, const void* entry) {
  return *static_cast<const unsigned short*>(key) - static_cast<const Entry*>(entry)->tail[checked];
}

struct Target {
  const char* name;
  unsigned short access, key;
};

template <class Entry, bool checked>
const Entry* find(const __DynaCastTable* table, Target target) {
  if (!table) return nullptr;
  const Entry *first = at<const Entry>(table, sizeof *table), *end = first + table->count;
  auto* found = static_cast<const Entry*>(
      bsearch(&target.key, first, table->count, sizeof(Entry), compare<Entry, checked>));
  if (!found) return nullptr;

  // Different names may share the key, on either side of the one found.
  auto has_key = [&](const Entry* entry) { return compare<Entry, checked>(&target.key, entry) == 0; };
  auto is_hit = [&](const Entry* entry) {
    return strcmp(entry->name, target.name) == 0 && (!checked || entry->tail[0] <= target.access);
  };
  for (const Entry* entry = found + 1; entry != first && has_key(entry - 1);)
    if (is_hit(--entry)) return entry;
  for (const Entry* entry = found + 1; entry != end && has_key(entry); ++entry)
    if (is_hit(entry)) return entry;
  return nullptr;
}

template <class Entry>
_QEL_OWN void* __completeCast(const __DynaCastDesc* descriptor, void* object) {
  return Entry::kTables == 1 ? object : at(object, descriptor->complete_offset);
}

template <class Entry, bool checked>
_QEL_OWN void* __dynamicCast(const __DynaCastDesc* descriptor, void* object, const char* name, _QEL_SLOTS,
                             unsigned short access, unsigned short key) {
  const Entry* hit = nullptr;
  if constexpr (Entry::kTables == 2) hit = find<Entry, kPublic>(descriptor->tables[0], {name, access, key});
  if (!hit) hit = find<Entry, checked>(descriptor->tables[Entry::kTables - 1], {name, access, key});
  return hit ? hit->base_of(__completeCast<Entry>(descriptor, object)) : nullptr;
}

// The word of an object's table that holds the descriptor.
enum Layout { kPlain = -1, kNonCom = 1 };

const __DynaCastDesc* descriptor_of(void* object, Layout layout) {
  return object ? table_word<const __DynaCastDesc*>(object, layout) : nullptr;
}

void* pointer_cast(void* object, Layout layout, Target target) {
  const __DynaCastDesc* descriptor = descriptor_of(object, layout);
  if (!descriptor) return nullptr;
  const __VirtualSlot& slot = descriptor->vtable->dynamic_cast_slot;
  typedef _QEL_OWN void* Cast(void*, void*, const char*, _QEL_SLOTS, unsigned, unsigned);
  return reinterpret_cast<Cast*>(slot.function)(at(descriptor, slot.adjustment), object, target.name, 0, 0, 0,
                                                target.access, target.key);
}

void* reference_cast(void* object, Layout layout, Target target) {
  if (!descriptor_of(object, layout)) {
    throw_exception<std::__non_rtti_object>(
        3, "Q2_3std17__non_rtti_object:0,Q2_3std10bad_typeid:0,Q2_3std9exception:0");
  }
  if (void* base = pointer_cast(object, layout, target)) return base;
  throw_exception<std::bad_cast>(2, "Q2_3std8bad_cast:0,Q2_3std9exception:0");
}

void* complete_cast(void* object, Layout layout) {
  const __DynaCastDesc* descriptor = descriptor_of(object, layout);
  if (!descriptor) return nullptr;
  const __VirtualSlot& slot = descriptor->vtable->complete_cast_slot;
  return call<void*>(slot.function, at(descriptor, slot.adjustment), object);
}

}  // namespace

#define CAST_VTABLE(Entry, checked)                                                      \
  {                                                                                      \
    {}, {FUNCTION((__dynamicCast<Entry, checked>))}, { FUNCTION(__completeCast<Entry>) } \
  }

const __DynaCastVtable __DynaCastDesc_si_public_vtable = CAST_VTABLE(SingleEntry, kPublic);
const __DynaCastVtable __DynaCastDesc_si_vtable = CAST_VTABLE(SingleEntry, kChecked);
const __DynaCastVtable __DynaCastDesc_vi_public_vtable = CAST_VTABLE(VirtualEntry, kPublic);
const __DynaCastVtable __DynaCastDesc_vi_vtable = CAST_VTABLE(VirtualEntry, kChecked);
const __DynaCastVtable __DynaCastDesc_mi_public_vtable = CAST_VTABLE(MultipleEntry, kPublic);
const __DynaCastVtable __DynaCastDesc_mi_vtable = CAST_VTABLE(MultipleEntry, kChecked);

extern "C" {

int __compareCRC_common_si(const void* key, const void* entry) {
  return compare<SingleEntry, kPublic>(key, entry);
}
int __compareCRC_private_si(const void* key, const void* entry) {
  return compare<SingleEntry, kChecked>(key, entry);
}
int __compareCRC_common_vi(const void* key, const void* entry) {
  return compare<VirtualEntry, kPublic>(key, entry);
}
int __compareCRC_private_vi(const void* key, const void* entry) {
  return compare<VirtualEntry, kChecked>(key, entry);
}
int __compareCRC_common_mi(const void* key, const void* entry) {
  return compare<MultipleEntry, kPublic>(key, entry);
}
int __compareCRC_private_mi(const void* key, const void* entry) {
  return compare<MultipleEntry, kChecked>(key, entry);
}

_QEL_OWN void* __DynamicPtrCast(void* object, const char* name, unsigned short access, _QEL_SLOTS,
                                unsigned short key) {
  return pointer_cast(object, kPlain, {name, access, key});
}

_QEL_OWN void* __DynamicPtrCast_NON_COM(void* object, const char* name, unsigned short access, _QEL_SLOTS,
                                        unsigned short key) {
  return pointer_cast(object, kNonCom, {name, access, key});
}

_QEL_OWN void* __DynamicRefCast(void* object, const char* name, unsigned short access, _QEL_SLOTS,
                                unsigned short key) {
  return reference_cast(object, kPlain, {name, access, key});
}

_QEL_OWN void* __DynamicRefCast_NON_COM(void* object, const char* name, unsigned short access, _QEL_SLOTS,
                                        unsigned short key) {
  return reference_cast(object, kNonCom, {name, access, key});
}

_QEL_OWN void* __DynamicPtrCast_Complete(void* object) { return complete_cast(object, kPlain); }
_QEL_OWN void* __DynamicPtrCast_Complete_NON_COM(void* object) { return complete_cast(object, kNonCom); }

}  // extern "C"
