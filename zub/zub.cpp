// Linux has no system object model, so this module stands in for it: classes with single inheritance, whose
// instances point at their class and hold plain data.
#include <qel/zub.h>
#include <stdlib.h>
#include <string.h>

namespace {

constexpr int kMajorVersion = 1, kMinorVersion = 3;

ZUBClass root = {nullptr, "ZUBObject", alignof(ZUBObject), sizeof(ZUBObject)};

void adopt(ZUBClass* type, void* object) { static_cast<ZUBObject*>(object)->table = type; }

void initialise(ZUBClass* type, void* object) {
  memset(object, 0, type->size);
  adopt(type, object);
}

unsigned char is_instance(ZUBObject* object, ZUBClass* type) {
  if (!object) return false;
  for (ZUBClass* ancestor = object->table; ancestor; ancestor = ancestor->parent)
    if (ancestor == type) return true;
  return type == &root;
}

// The source may be of a derived class; the destination keeps its own.
void copy(void* to, void*, const void* from) {
  auto* object = static_cast<ZUBObject*>(to);
  memcpy(object + 1, static_cast<const ZUBObject*>(from) + 1, object->table->size - sizeof(ZUBObject));
}

}  // namespace

constinit ZubClassMethodRecord ZubClassMethods = {
    .initialise = initialise,
    .name = [](ZUBClass* type) { return type->name; },
    .instance_size = [](ZUBClass* type) { return type->size; },
    .prepare_element = initialise,
    .prepare_copy = adopt,
    .allocate = [](ZUBClass*, size_t bytes) { return ZubAllocator(bytes); },
    .deallocate = [](ZUBClass*, void* memory) { ZubDeallocator(memory); },
    .alignment = [](ZUBClass* type) { return type->alignment; },
};

constinit ZubObjectMethodRecord ZubObjectMethods = {
    .class_of = [](ZUBObject* object) { return object->table; },
    .is_instance = is_instance,
    .copy = copy,
};

void* (*ZubAllocator)(size_t) = malloc;
void (*ZubDeallocator)(void*) = free;

extern "C" ZUBClass* ZubCreateRootClass(int major, int minor) {
  if (major != kMajorVersion || minor > kMinorVersion) return nullptr;
  return ZubObjectMethods.root_class = &root;
}
