/* What a C++ compiler emits and calls. docs/cxx-compiler-interface.md has the protocols. */
#ifndef __QEL_CXX_H
#define __QEL_CXX_H

#include <qel/host.h>
#include <stddef.h>

/* The compiler's own convention: three arguments travel in EAX, EDX and ECX, and the caller reserves their
 * stack slots as well. _QEL_SLOTS stands for the slots where further arguments follow them; a caller in C
 * passes any three numbers. */
#define _QEL_OWN __attribute__((__regparm__(3)))
#define _QEL_SLOTS int, int, int

_QEL_BEGIN

/* A function of compiled code, in either convention. */
typedef void (*__qel_function)(void);

/* Passes a, b and c both in the registers and in their slots. */
_QEL_OWN void* __BiCall(void* __a, void* __b, void* __c, _QEL_SLOTS, void* __d, __qel_function __function);

/* ---- Frames and their tables ---- */

#define __CppExceptionNumber 0x20000u
#define __EhTableMagic 0xbeefdeadu

/* Special counts and sizes of an entry. */
enum { _EH_LANDING = -1, _EH_FREE_STORAGE = -3, _EH_ZUB_BASE = -4 };

enum {
  _EH_THIS_RELATIVE = 0x01,
  _EH_VIRTUAL_BASE = 0x02,
  _EH_ABSOLUTE = 0x04,
  _EH_DEBUG_DELETE = 0x08,
  _EH_ZUB_ARRAY = 0x10,
  _EH_ELEMENT = 0x20,
  _EH_ZUB_DATA = 0x40
};

enum { _EH2_INDIRECT = 0x01 };

typedef struct __EhTableEntry {
  int offset;
  __qel_function function;
  int count, size;
  unsigned char flags, flags2;
  unsigned short next_state;
} __EhTableEntry;

/* The entries of the states 1 to `count` follow. */
typedef struct __EhTable {
  unsigned magic, count;
} __EhTable;

typedef struct __EhStateBlock {
  int state;
  void* try_stack;
  const __EhTable* table;
  void* self;
  int skip_virtual_bases;
} __EhStateBlock;

HostExceptionHandler _Exception_CPP;
_QEL_OWN void __Invoke__Destructor(const __EhTableEntry* __entry, void* __object);
_QEL_OWN void __Invoke__Delete(const __EhTableEntry* __entry, void** __slot);
void* __get_frame_ptr(void);
_QEL_OWN void __set_frame_ptr(void* __frame);

/* ---- Throwing and catching ---- */

typedef struct __td {
  unsigned type_count;
  __qel_function destructor;
  const char* types;
} __td;

/* The thrower provides the memory; the library fills it in. */
typedef struct __ThrowRecord {
  struct __ThrowRecord* previous;
  void* throw_stack;
  void* try_stack;
  void* catching_frame;
  const __td* descriptor;
  void* object;
  unsigned adjustment_mark;
  void* unadjusted_pointer;
  unsigned short state_at_catch, throw_count;
  struct __DispatcherContext* dispatcher;
} __ThrowRecord;

typedef struct __ThreadArea {
  __ThrowRecord* current;
  __qel_function new_handler, unexpected_handler, terminate_handler;
  unsigned char uncaught;
} __ThreadArea;

/* A lookup does not create the area, and may give null. */
_QEL_OWN __ThreadArea* __GetThreadArea(int __lookup);
__ThrowRecord** __CurrentException(void);

enum { _EH_RAISE_AGAIN = 0x01 };                   /* the flags of __DoThrow */
enum { _EH_THROW_STATEMENT, _EH_NOTHING_MATCHED }; /* the modes of __ReThrow */

/* The forms that end in 2 are strict: they set the uncaught flag, and terminate if it is set already. */
_QEL_NORETURN _QEL_OWN void __Throw(__ThrowRecord* __record, const __td* __descriptor, void* __object);
_QEL_NORETURN _QEL_OWN void __Throw2(__ThrowRecord* __record, const __td* __descriptor, void* __object);
_QEL_NORETURN _QEL_OWN void __DoThrow(__ThrowRecord* __record, unsigned __flags);
_QEL_NORETURN _QEL_OWN void __DoThrow2(__ThrowRecord* __record, unsigned __flags);
_QEL_NORETURN _QEL_OWN void __ReThrow(int __mode);
_QEL_NORETURN _QEL_OWN void __ReThrow2(int __mode);
_QEL_NORETURN void __BadRethrow(void);

/* Enters landing code with the frame pointer of its function, keeping the stack: what it pushes, and where it
 * leaves the address of that, is the dispatcher's to know. */
_QEL_OWN void __RestoreRegsAndJump(__qel_function __landing, void* __frame,
                                   struct __DispatcherContext** __slot);

/* Gives the address that the clause binds, or null. */
_QEL_OWN void* __CatchMatch(const char* __type);
/* Only for landing code: it returns on another stack. */
_QEL_OWN void __CleanupCatch(int __state);
_QEL_OWN void __replaceThrowExceptionWithBadException(const __td* __descriptor);

_QEL_NORETURN void __PureVirtualCalled(void);
_QEL_NORETURN void __NulledVirtualFunction(void);

/* ---- The library's start-up; <qel/runtime.h> has its entry routine's hooks ---- */

/* The library builds and destroys its static objects through a table of records. With flag 0 the first sorts
 * the table, and the second works only at its first call; every call passes its flag on to the functions. */
_QEL_OWN void __ctordtorInit(int __flag);
_QEL_OWN void __ctordtorTerm(int __flag);

/* ---- Allocation and arrays ---- */

extern __qel_function __new_handler;
extern unsigned char __new_throws_exception_flag;

#define __ArrayCookieMagic 0x1010beefu

/* Stands just before element 0. */
typedef struct __ArrayCookie {
  unsigned count, magic;
} __ArrayCookie;

/* As the count of a deletion: take it from the cookie, and free the memory. */
enum { _VEC_HAS_COOKIE = -1 };

_QEL_OWN void* __vec__new2(void* __place, int __count, size_t __size, _QEL_SLOTS, __qel_function __construct,
                           __qel_function __destroy, __qel_function __allocate, __qel_function __deallocate);
_QEL_OWN void* __vec__new__place(void* __place, int __count, size_t __size, _QEL_SLOTS,
                                 __qel_function __construct, __qel_function __destroy);
_QEL_OWN void __vec__delete2(void* __array, int __count, size_t __size, _QEL_SLOTS, __qel_function __destroy,
                             __qel_function __deallocate);
_QEL_OWN void __vec__debug__delete2(void* __array, const char* __file, unsigned __line, _QEL_SLOTS,
                                    int __count, size_t __size, __qel_function __destroy,
                                    __qel_function __deallocate);
_QEL_OWN void* __vec__copy(void* __to, const void* __from, int __count, _QEL_SLOTS, size_t __size,
                           __qel_function __copy, __qel_function __destroy);
_QEL_OWN void* __vec__assign(void* __to, const void* __from, int __count, _QEL_SLOTS, size_t __size,
                             __qel_function __assign);

/* ---- Virtual tables ---- */

/* In the NON_COM layout an object points at the header; in the plain one, at the first slot after it. */
typedef struct __VirtualHeader {
  const struct __typeinfo* type;
  const struct __DynaCastDesc* casts;
} __VirtualHeader;

typedef struct __VirtualSlot {
  __qel_function function;
  int adjustment; /* added to the object's address */
} __VirtualSlot;

/* ---- Type records; <typeinfo> has the classes that use them ---- */

typedef struct __TypeRecordVtable {
  __VirtualHeader header;
  __VirtualSlot slots[13];
} __TypeRecordVtable;

typedef struct __typeinfo {
  const __TypeRecordVtable* vtable;
  const char* source_name;
  const char* mangled_name;
} __typeinfo;

typedef struct __ObjectOperations {
  size_t size;
  __qel_function construct, copy, destroy;
  __qel_function allocate, allocate_array, deallocate, deallocate_array;
} __ObjectOperations;

typedef struct __ExtendedTypeRecord {
  __typeinfo type;
  __ObjectOperations operations;
} __ExtendedTypeRecord;

extern const __TypeRecordVtable __eti_cplusplus_vtable;

_QEL_OWN void __BuiltinDefaultCtor(void* __object);
_QEL_OWN void __BuiltinCopyCtor(void* __to, const void* __from, size_t __size);
_QEL_OWN void __NoDefaultCopy(void* __to, const void* __from, size_t __size);
/* These throw the global bad_typeid. */
_QEL_NORETURN _QEL_OWN void __NoNewOperator(void*);
_QEL_NORETURN _QEL_OWN void __NoDefaultCtor(void*);
_QEL_NORETURN void __ThrowBadTypeid(void);

/* ---- Dynamic casts ---- */

typedef struct __DynaCastVtable {
  __VirtualHeader header;
  __VirtualSlot dynamic_cast_slot, complete_cast_slot;
} __DynaCastVtable;

/* The entries follow, sorted by key. */
typedef struct __DynaCastTable {
  unsigned count;
} __DynaCastTable;

/* The si forms end after their one table. */
typedef struct __DynaCastDesc {
  const __DynaCastVtable* vtable;
  const __DynaCastTable* tables[2];
  int complete_offset;
} __DynaCastDesc;

extern const __DynaCastVtable __DynaCastDesc_si_public_vtable, __DynaCastDesc_si_vtable,
    __DynaCastDesc_vi_public_vtable, __DynaCastDesc_vi_vtable, __DynaCastDesc_mi_public_vtable,
    __DynaCastDesc_mi_vtable;

typedef _QEL_OWN void* __DynamicCast(void* __object, const char* __name, unsigned short __access, _QEL_SLOTS,
                                     unsigned short __key);
__DynamicCast __DynamicPtrCast, __DynamicPtrCast_NON_COM, __DynamicRefCast, __DynamicRefCast_NON_COM;
_QEL_OWN void* __DynamicPtrCast_Complete(void* __object);
_QEL_OWN void* __DynamicPtrCast_Complete_NON_COM(void* __object);

/* For bsearch, so their arguments are on the stack. */
typedef int __KeyComparison(const void* __key, const void* __entry);
__KeyComparison __compareCRC_common_si, __compareCRC_private_si, __compareCRC_common_vi,
    __compareCRC_private_vi, __compareCRC_common_mi, __compareCRC_private_mi;

/* ---- Classes of the object model, <qel/zub.h> ---- */

struct ZUBClass;
struct ZUBObject;

extern void* __ZUBEnv;

_QEL_OWN const __typeinfo* __ZubClassTypeid(struct ZUBClass* __class);
_QEL_OWN const __typeinfo* __ZubObjectTypeid(struct ZUBObject* __object);
_QEL_OWN struct ZUBObject* __ZubDynamicPtrCast(struct ZUBObject* __object, struct ZUBClass* __class);
_QEL_OWN struct ZUBObject* __ZubDynamicRefCast(struct ZUBObject* __object, struct ZUBClass* __class);

/* The operators new and delete that take a class or an object first, which g++ does not allow. */
_QEL_OWN void* __zub_new(struct ZUBClass* __class, size_t __size);
_QEL_OWN void* __zub_debug_new(struct ZUBClass* __class, size_t __size, const char* __file, _QEL_SLOTS,
                               unsigned __line);
_QEL_OWN void* __zub_new_place(struct ZUBClass* __class, size_t __size, void* __place);
_QEL_OWN void* __zub_debug_new_place(struct ZUBClass* __class, size_t __size, const char* __file, _QEL_SLOTS,
                                     unsigned __line, void* __place);
_QEL_OWN void __zub_delete(struct ZUBObject* __object);
_QEL_OWN void __zub_debug_delete(struct ZUBObject* __object, const char* __file, unsigned __line);

_QEL_OWN void __deleteZubObject(struct ZUBObject* __object, __qel_function __deallocate);
/* Compiled code passes it what it passes a destructor; it does nothing. */
void __wDestructZUBBase(...);

typedef _QEL_OWN void* __ZubArrayNew(void* __place, int __count, size_t __size, _QEL_SLOTS,
                                     __qel_function __construct, __qel_function __destroy,
                                     struct ZUBClass* __class);
/* Only the first writes a cookie. */
__ZubArrayNew __vec__new__zub, __vec__new__place__zub;
_QEL_OWN void* __vec__copy__zub(void* __to, const void* __from, int __count, _QEL_SLOTS, size_t __size,
                                __qel_function __copy, __qel_function __destroy, struct ZUBClass* __class);

/* An object-model member of a C++ class. Its size is known only at run time. */
typedef struct __EmbeddedMember {
  struct ZUBClass* const* class_word; /* null ends the table */
  unsigned count_or_offset;           /* of objects; once the layout is computed, the member's offset */
  int pointer_offset;
} __EmbeddedMember;

typedef struct __EmbeddedLayout {
  unsigned reserved, size;
  int alignment; /* bit 31 is set until the layout is computed */
  __EmbeddedMember* members;
} __EmbeddedLayout;

_QEL_OWN __EmbeddedLayout* __compute_embedded(__EmbeddedLayout* __layout);
_QEL_OWN void* __setup_embedded(void* __buffer, const __EmbeddedMember* __members);

_QEL_END

#endif
