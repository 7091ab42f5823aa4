// The type records of C++ types: their table, and the records of the built-in types.
#include <qel/compiler.h>

#include <new>

#include "common/call.h"
#include "common/type_record.h"

namespace {

_QEL_OWN size_t size(const eti_cplusplus& type) { return type.operations.size; }

_QEL_OWN void* create(const eti_cplusplus& type, void* object) {
  call(type.operations.construct, object);
  return object;
}

_QEL_OWN void* copy(const eti_cplusplus& type, void* to, const void* from) {
  call(type.operations.copy, to, from, size(type));
  return to;
}

_QEL_OWN void* destroy(const eti_cplusplus& type, void* object) {
  call(type.operations.destroy, object, kDestroyInPlace);
  return object;
}

_QEL_OWN void* allocate(const eti_cplusplus& type) {
  return call<void*>(type.operations.allocate, size(type));
}

_QEL_OWN void* allocate_array(const eti_cplusplus& type, size_t count) {
  size_t bytes;
  if (__builtin_mul_overflow(count, size(type), &bytes)) return nullptr;
  return call<void*>(type.operations.allocate_array, bytes);
}

_QEL_OWN void deallocate(const eti_cplusplus& type, void* memory) {
  call(type.operations.deallocate, memory, size(type));
}

_QEL_OWN void deallocate_array(const eti_cplusplus& type, void* memory, size_t count) {
  call(type.operations.deallocate_array, memory, count * size(type));
}

using Allocation = void* (*)(size_t);
using Deallocation = void (*)(void*);

}  // namespace

const __TypeRecordVtable __eti_cplusplus_vtable = {{},
                                                   {{__ThrowBadTypeid},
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
                                                    {FUNCTION(deallocate_array)},
                                                    {FUNCTION(linkage_name)}}};

extern "C" _QEL_OWN void __BuiltinDefaultCtor(void*) {}
extern "C" _QEL_OWN void __BuiltinCopyCtor(void* to, const void* from, size_t size) {
  _pfmemcpy(to, from, size);
}
extern "C" _QEL_OWN void __NoDefaultCopy(void*, const void*, size_t) {}
extern "C" _QEL_OWN void __NoNewOperator(void*) { __ThrowBadTypeid(); }
extern "C" _QEL_OWN void __NoDefaultCtor(void*) { __ThrowBadTypeid(); }

#define BUILT_IN_RECORD(Type, mangled, size, copy)                                           \
  template <>                                                                                \
  const __ExtendedTypeRecord __extended_type_info<Type>::record = {                          \
      {&__eti_cplusplus_vtable, #Type, mangled},                                             \
      {size, FUNCTION(__BuiltinDefaultCtor), FUNCTION(copy), FUNCTION(__BuiltinDefaultCtor), \
       FUNCTION(Allocation(operator new)), FUNCTION(Allocation(operator new[])),             \
       FUNCTION(Deallocation(operator delete)), FUNCTION(Deallocation(operator delete[]))}}
#define VALUE_RECORD(Type, mangled) BUILT_IN_RECORD(Type, mangled, sizeof(Type), __BuiltinCopyCtor)

#pragma GCC visibility push(default)

VALUE_RECORD(char, "c");
VALUE_RECORD(signed char, "Sc");
VALUE_RECORD(unsigned char, "Uc");
VALUE_RECORD(short, "s");
VALUE_RECORD(unsigned short, "Us");
VALUE_RECORD(int, "i");
VALUE_RECORD(unsigned int, "Ui");
VALUE_RECORD(long, "l");
VALUE_RECORD(unsigned long, "Ul");
VALUE_RECORD(long long, "L");
VALUE_RECORD(unsigned long long, "UL");
VALUE_RECORD(float, "f");
VALUE_RECORD(double, "d");
VALUE_RECORD(long double, "r");
VALUE_RECORD(wchar_t, "w");
BUILT_IN_RECORD(void, "v", 0, __NoDefaultCopy);

template <>
const __ExtendedTypeRecord __extended_type_info<eti_cplusplus>::record = {
    {&__eti_cplusplus_vtable, "eti_cplusplus", "13eti_cplusplus"}, {sizeof(eti_cplusplus)}};

#pragma GCC visibility pop
