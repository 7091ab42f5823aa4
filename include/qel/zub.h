/* The run-time of the host's object model, libzub.so. Its functions take their arguments on the stack.
 *
 * The C++ library relies on the positions in the two method records, and on word 3 of what an object points
 * at being its size. The rest of a class's layout belongs to libzub.so. */
#ifndef __QEL_ZUB_H
#define __QEL_ZUB_H

#include <qel/base.h>
#include <stddef.h>

_QEL_BEGIN

/* A program defines a class as a record of this type. */
typedef struct ZUBClass {
  struct ZUBClass* parent; /* null stands for the root class */
  const char* name;
  int alignment;
  size_t size; /* of an instance, which starts with a ZUBObject */
} ZUBClass;

typedef struct ZUBObject {
  ZUBClass* table;
} ZUBObject;

typedef struct ZubClassMethodRecord {
  void* reserved_00[2];
  void (*initialise)(ZUBClass*, void* __object);
  void* reserved_0c[2];
  const char* (*name)(ZUBClass*);
  void* reserved_18[7];
  size_t (*instance_size)(ZUBClass*);
  void* reserved_38[18];
  void (*prepare_element)(ZUBClass*, void* __element);
  void* reserved_84[13];
  void (*prepare_copy)(ZUBClass*, void* __object);
  void* (*allocate)(ZUBClass*, size_t __bytes);
  void (*deallocate)(ZUBClass*, void* __memory);
  void* reserved_c4[22];
  int (*alignment)(ZUBClass*);
} ZubClassMethodRecord;

typedef struct ZubObjectMethodRecord {
  ZUBClass* root_class; /* null until ZubCreateRootClass */
  void* reserved_04[5];
  ZUBClass* (*class_of)(ZUBObject*);
  unsigned char (*is_instance)(ZUBObject*, ZUBClass*);
  void* reserved_20[20];
  void (*copy)(void* __to, void* __control, const void* __from);
} ZubObjectMethodRecord;

extern ZubClassMethodRecord ZubClassMethods;
extern ZubObjectMethodRecord ZubObjectMethods;
extern void* (*ZubAllocator)(size_t __bytes);
extern void (*ZubDeallocator)(void* __memory);

/* Takes the version that the caller was built for. Gives null when this run-time cannot serve it. */
ZUBClass* ZubCreateRootClass(int __major, int __minor);

_QEL_END

#endif
