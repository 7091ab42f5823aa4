// typeid and dynamic_cast for the classes of the object model. Their type records are made on demand.
#include <qel/zub.h>
#include <typeinfo.h>

#include "common/internal_error.h"
#include "common/lasting.h"
#include "common/throw.h"
#include "common/type_record.h"

static_assert(offsetof(ZubClassMethodRecord, initialise) == 0x08 &&
              offsetof(ZubClassMethodRecord, name) == 0x14 &&
              offsetof(ZubClassMethodRecord, instance_size) == 0x34 &&
              offsetof(ZubClassMethodRecord, prepare_element) == 0x80 &&
              offsetof(ZubClassMethodRecord, prepare_copy) == 0xb8 &&
              offsetof(ZubClassMethodRecord, alignment) == 0x11c);
static_assert(offsetof(ZubObjectMethodRecord, class_of) == 0x18 &&
              offsetof(ZubObjectMethodRecord, copy) == 0x70);

namespace {

struct eti_ZUB : __typeinfo {
  ZUBClass* zub_class;
};
static_assert(sizeof(eti_ZUB) == 16);

_QEL_OWN void destroy_record(const eti_ZUB&) {}
_QEL_OWN size_t size(const eti_ZUB& type) { return ZubClassMethods.instance_size(type.zub_class); }

_QEL_OWN void* create(const eti_ZUB& type, void* object) {
  ZubClassMethods.initialise(type.zub_class, object);
  return object;
}

_QEL_OWN void* copy(const eti_ZUB& type, void* to, const void* from) {
  constexpr int kMajorVersion = 1, kMinorVersion = 3;
  if (!ZubObjectMethods.root_class) ZubCreateRootClass(kMajorVersion, kMinorVersion);
  ZubClassMethods.prepare_copy(type.zub_class, to);
  ZubObjectMethods.copy(to, nullptr, from);
  return to;
}

_QEL_OWN void* destroy(const eti_ZUB&, void* object) { return object; }

_QEL_OWN void* allocate_array(const eti_ZUB& type, size_t count) {
  size_t bytes;
  if (__builtin_mul_overflow(count, size(type), &bytes)) return nullptr;
  return ZubClassMethods.allocate(type.zub_class, bytes);
}

_QEL_OWN void* allocate(const eti_ZUB& type) { return allocate_array(type, 1); }
_QEL_OWN void deallocate(const eti_ZUB& type, void* memory) {
  ZubClassMethods.deallocate(type.zub_class, memory);
}

const __TypeRecordVtable kZubVtable = {{},
                                       {{FUNCTION(destroy_record)},
                                        {FUNCTION(size)},
                                        {FUNCTION(create)},
                                        {FUNCTION(create_array)},
                                        {FUNCTION(copy)},
                                        {FUNCTION(copy_array)},
                                        {FUNCTION(destroy)},
                                        {FUNCTION(destroy_array)},
                                        {FUNCTION(allocate)},
                                        {FUNCTION(allocate_array)},
                                        {FUNCTION(deallocate)},
                                        {FUNCTION(deallocate)},
                                        {FUNCTION(linkage_name)}}};

struct ZubTypeinfoNode {
  ZubTypeinfoNode* next;
  ZUBClass* zub_class;
  const __typeinfo* record;
};

// Only grows, and takes no lock. Two threads may each add a record for the same class; either will do. The
// nodes and records last until the end, so they come from the run-time heap.
class ZubClassDictionary {
 public:
  const __typeinfo* __Find(ZUBClass* type) const {
    for (ZubTypeinfoNode* node = __atomic_load_n(&newest_, __ATOMIC_ACQUIRE); node; node = node->next)
      if (node->zub_class == type) return node->record;
    return nullptr;
  }

  void __Remember(ZUBClass* type, const __typeinfo* record) {
    auto* node = new (lasting_new(sizeof(ZubTypeinfoNode))) ZubTypeinfoNode{nullptr, type, record};
    if (!node) internal_error("__Remember", 1);
    while (
        !__atomic_compare_exchange_n(&newest_, &node->next, node, false, __ATOMIC_RELEASE, __ATOMIC_RELAXED))
      continue;
  }

 private:
  ZubTypeinfoNode* newest_ = nullptr;
};

class ZubTypeinfoManager {
 public:
  const __typeinfo* __AssertTypeinfo(ZUBClass* type) {
    if (const __typeinfo* known = dictionary_.__Find(type)) return known;
    const __typeinfo* record = __CreateTypeinfo(type);
    dictionary_.__Remember(type, record);
    return record;
  }

 private:
  static const __typeinfo* __CreateTypeinfo(ZUBClass* type) {
    auto* record = new (lasting_new(sizeof(eti_ZUB))) eti_ZUB{{&kZubVtable}, type};
    if (!record) internal_error("__CreateTypeinfo", 1);
    record->source_name = record->mangled_name = ZubClassMethods.name(type);
    return record;
  }

  ZubClassDictionary dictionary_;
};

constinit ZubTypeinfoManager manager;

}  // namespace

extern "C" _QEL_OWN const __typeinfo* __ZubClassTypeid(ZUBClass* type) {
  return manager.__AssertTypeinfo(type);
}

extern "C" _QEL_OWN const __typeinfo* __ZubObjectTypeid(ZUBObject* object) {
  if (!object) __ThrowBadTypeid();
  return manager.__AssertTypeinfo(ZubObjectMethods.class_of(object));
}

extern "C" _QEL_OWN ZUBObject* __ZubDynamicPtrCast(ZUBObject* object, ZUBClass* type) {
  return ZubObjectMethods.is_instance(object, type) ? object : nullptr;
}

extern "C" _QEL_OWN ZUBObject* __ZubDynamicRefCast(ZUBObject* object, ZUBClass* type) {
  if (ZubObjectMethods.is_instance(object, type)) return object;
  throw_exception<bad_cast>(3, "8bad_cast:0,11logic_error:0,9exception:0");
}
