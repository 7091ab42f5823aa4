// The classes of <typeinfo>, and the operations that all kinds of type record share.
#include "common/type_record.h"

#include <string.h>

#include "common/arrays.h"

static_assert(sizeof(type_info) == 12 && sizeof(eti_cplusplus) == 44);
static_assert(sizeof(__ExtendedTypeRecord) == sizeof(eti_cplusplus));

namespace {

enum Slot {
  kDestructor,
  kSize,
  kCreate,
  kCreateArray,
  kCopy,
  kCopyArray,
  kDestroy,
  kDestroyArray,
  kAllocObject,
  kAllocArray,
  kDeallocObject,
  kDeallocArray,
  kLinkageInfo
};

template <class Result = void*, class... Arguments>
Result call_slot(const type_info* type, Slot index, Arguments... arguments) {
  const __VirtualSlot& slot = type->vtable->slots[index];
  return call<Result>(slot.function, at(type, slot.adjustment), arguments...);
}

auto destroy_as(const extended_type_info& type) {
  return [&type](void* element) { type.destroy(element); };
}

}  // namespace

_QEL_OWN void* create_array(const extended_type_info& type, void* first, size_t count) {
  build_elements(
      {first, count, type.size()}, [&](void* element) { type.create(element); }, destroy_as(type));
  return first;
}

_QEL_OWN void* copy_array(const extended_type_info& type, void* to, const void* from, _QEL_SLOTS,
                          size_t count) {
  build_elements(
      {to, count, type.size()}, [&](void* element) { type.copy(element, counterpart(element, to, from)); },
      destroy_as(type));
  return to;
}

_QEL_OWN void* destroy_array(const extended_type_info& type, void* first, size_t count) {
  if (first) destroy_elements({first, count, type.size()}, destroy_as(type));
  return first;
}

_QEL_OWN const char* linkage_name(const type_info& type) { return type.mangled_name; }

type_info::type_info(const type_info&) : __typeinfo() { __ThrowBadTypeid(); }
type_info::~type_info() { __ThrowBadTypeid(); }
extended_type_info::extended_type_info(const extended_type_info&) = default;
extended_type_info::~extended_type_info() = default;
eti_cplusplus::eti_cplusplus(const eti_cplusplus&) = default;
eti_cplusplus::~eti_cplusplus() = default;

// Each module may have a record of its own for the same type.
bool type_info::operator==(const type_info& other) const {
  return strcmp(mangled_name, other.mangled_name) == 0;
}
bool type_info::before(const type_info& other) const { return strcmp(mangled_name, other.mangled_name) < 0; }

size_t extended_type_info::size() const { return call_slot<size_t>(this, kSize); }
void* extended_type_info::create(void* object) const { return call_slot(this, kCreate, object); }
void* extended_type_info::create(void* first, size_t n) const {
  return call_slot(this, kCreateArray, first, n);
}
void* extended_type_info::copy(void* to, const void* from) const { return call_slot(this, kCopy, to, from); }

void* extended_type_info::copy(void* to, const void* from, size_t n) const {
  return call_slot(this, kCopyArray, to, from, n);
}

void* extended_type_info::destroy(void* object) const { return call_slot(this, kDestroy, object); }
void* extended_type_info::destroy(void* first, size_t n) const {
  return call_slot(this, kDestroyArray, first, n);
}
void* extended_type_info::allocObject() const { return call_slot(this, kAllocObject); }
void* extended_type_info::allocArray(size_t n) const { return call_slot(this, kAllocArray, n); }
void extended_type_info::deallocObject(void* object) const { call_slot<void>(this, kDeallocObject, object); }

void extended_type_info::deallocArray(void* first, size_t n) const {
  call_slot<void>(this, kDeallocArray, first, n);
}

const char* extended_type_info::linkageInfo() const { return call_slot<const char*>(this, kLinkageInfo); }
