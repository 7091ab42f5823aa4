/* The host services: everything that the run-time knows of the system beneath it.
 *
 * A service takes its arguments on a stack that need only be 4-byte aligned, and returns 0 or a host
 * error number. A signal handler may jump out of any service that blocks. Names of files take either
 * separator and a drive letter; one that does not exist as spelled is matched without regard to case.
 */
#ifndef __QEL_HOST_H
#define __QEL_HOST_H

#include <qel/base.h>

_QEL_BEGIN

/* ---- Errors ---- */

typedef unsigned HostError;

#define HOST_OK 0u
#define HOST_ERROR_FILE_NOT_FOUND 2u
#define HOST_ERROR_PATH_NOT_FOUND 3u
#define HOST_ERROR_TOO_MANY_HANDLES 4u
#define HOST_ERROR_ACCESS_DENIED 5u
#define HOST_ERROR_BAD_HANDLE 6u
#define HOST_ERROR_NO_MEMORY 8u
#define HOST_ERROR_BAD_FORMAT 11u
#define HOST_ERROR_BAD_DRIVE 15u
#define HOST_ERROR_OTHER_DEVICE 17u
#define HOST_ERROR_NO_MORE_FILES 18u
#define HOST_ERROR_NOT_READY 21u
#define HOST_ERROR_GENERAL 31u
#define HOST_ERROR_SHARING 32u
#define HOST_ERROR_LOCKED 33u
#define HOST_ERROR_SHARING_OVERFLOW 36u
#define HOST_ERROR_BAD_PARAMETER 87u
#define HOST_ERROR_NO_PROCESS_SLOT 89u
#define HOST_ERROR_INTERRUPTED 95u
#define HOST_ERROR_DEVICE_IN_USE 99u
#define HOST_ERROR_ABANDONED 105u
#define HOST_ERROR_BROKEN_PIPE 109u
#define HOST_ERROR_OPEN_FAILED 110u
#define HOST_ERROR_BUFFER_OVERFLOW 111u
#define HOST_ERROR_DISK_FULL 112u
#define HOST_ERROR_BAD_TARGET_HANDLE 114u
#define HOST_ERROR_BAD_NAME 123u
#define HOST_ERROR_ENTRY_NOT_FOUND 127u
#define HOST_ERROR_NO_CHILDREN 128u
#define HOST_ERROR_NEGATIVE_SEEK 131u
#define HOST_ERROR_SEEK_ON_DEVICE 132u
#define HOST_ERROR_ALREADY_EXISTS 183u
#define HOST_ERROR_NO_SUCH_CHILD 184u
#define HOST_ERROR_BAD_SIGNATURE 191u
#define HOST_ERROR_BAD_PROGRAM 192u
#define HOST_ERROR_NO_SUCH_VARIABLE 203u
#define HOST_ERROR_NAME_TOO_LONG 206u
#define HOST_ERROR_FILE_TOO_LARGE 223u
#define HOST_ERROR_NOT_OWNER 288u
#define HOST_ERROR_INIT_FAILED 295u
#define HOST_ERROR_SEM_BUSY 301u
#define HOST_ERROR_BAD_THREAD 309u
#define HOST_ERROR_MESSAGE_TOO_LONG 316u
#define HOST_ERROR_NO_SUCH_MESSAGE 317u
#define HOST_ERROR_BAD_ADDRESS 487u
#define HOST_ERROR_TIMEOUT 640u

/* ---- Handles and files ---- */

typedef int HostHandle;

/* The action word of HostOpen: what to do when the file exists, plus whether to create it. */
enum {
  HOST_FAIL_IF_EXISTS = 0x00,
  HOST_OPEN_IF_EXISTS = 0x01,
  HOST_REPLACE_IF_EXISTS = 0x02,
  HOST_CREATE_IF_NEW = 0x10
};

/* The mode word: one access, one sharing mode, and any of the flags. */
enum {
  HOST_ACCESS_READ = 0,
  HOST_ACCESS_WRITE = 1,
  HOST_ACCESS_READ_WRITE = 2,
  HOST_ACCESS_MASK = 0x07,
  HOST_DENY_READ_WRITE = 0x10,
  HOST_DENY_WRITE = 0x20,
  HOST_DENY_READ = 0x30,
  HOST_DENY_NONE = 0x40,
  HOST_DENY_MASK = 0x70,
  HOST_NO_INHERIT = 0x80,
  HOST_FAIL_ON_ERROR = 0x2000,
  HOST_WRITE_THROUGH = 0x4000,
  HOST_OWNER_ONLY = 0x10000, /* a file that is created is closed to other users */
  HOST_APPEND = 0x20000,     /* each write lands at the end, also when other processes write there too */
  HOST_TEST_ONLY = 0x40000   /* the handle is closed unused: a pipe or a device is tested, not opened */
};

enum { HOST_FILE_EXISTED = 1, HOST_FILE_CREATED = 2, HOST_FILE_REPLACED = 3 };

enum {
  HOST_ATTR_READ_ONLY = 0x01,
  HOST_ATTR_HIDDEN = 0x02,
  HOST_ATTR_SYSTEM = 0x04,
  HOST_ATTR_DIRECTORY = 0x10,
  HOST_ATTR_ARCHIVE = 0x20,
  HOST_ATTR_MASK = 0x37
};

enum { HOST_FROM_START = 0, HOST_FROM_CURRENT = 1, HOST_FROM_END = 2 };
enum { HOST_TYPE_FILE = 0, HOST_TYPE_DEVICE = 1, HOST_TYPE_PIPE = 2 };
enum { HOST_NEW_HANDLE = -1 };
enum { HOST_INFO_STANDARD = 1, HOST_INFO_FULL_NAME = 5 };

/* Local time. date: day in bits 0-4, month in 5-8, years since 1980 in 9-15.
 * time: seconds / 2 in bits 0-4, minutes in 5-10, hours in 11-15. */
typedef struct HostFileTime {
  unsigned short date, time;
} HostFileTime;

typedef struct HostFileInfo {
  HostFileTime created, accessed, written;
  unsigned size, allocated, attributes;
} HostFileInfo;

/* A missing file, and an existing one under HOST_FAIL_IF_EXISTS, give HOST_ERROR_OPEN_FAILED. `size` and
 * `attributes` apply to a file that is created or replaced. */
HostError HostOpen(const char* __name, HostHandle* __handle, unsigned* __action_taken, unsigned __size,
                   unsigned __attributes, unsigned __action, unsigned __mode);
HostError HostClose(HostHandle __handle);
/* Sets `*count` the moment the bytes have come, so that a handler which jumps out of the call later still
 * finds how many there are. */
HostError HostRead(HostHandle __handle, void* __buffer, unsigned __size, unsigned* __count);
/* Writes everything it can. A full disk is a success with a short count. */
HostError HostWrite(HostHandle __handle, const void* __data, unsigned __size, unsigned* __count);
HostError HostSetFilePtr(HostHandle __handle, long __offset, unsigned __origin, unsigned* __position);
HostError HostSetFileSize(HostHandle __handle, unsigned __size);
HostError HostQueryFileInfo(HostHandle __handle, unsigned __level, HostFileInfo* __info, unsigned __size);
/* Sets the times of access and writing, except one that is zero, and the read-only attribute. */
HostError HostSetFileInfo(HostHandle __handle, unsigned __level, const HostFileInfo* __info, unsigned __size);
/* `*target` is the number wanted, or HOST_NEW_HANDLE. */
HostError HostDupHandle(HostHandle __handle, HostHandle* __target);
HostError HostQueryHandleType(HostHandle __handle, unsigned* __type);
/* Gives the access and the flags of the mode word; for a device or a pipe, also HOST_DENY_NONE. */
HostError HostQueryHandleState(HostHandle __handle, unsigned* __mode);
/* Of the mode word, only HOST_NO_INHERIT can change on an open handle; the other bits are ignored. */
HostError HostSetHandleState(HostHandle __handle, unsigned __mode);
HostError HostFlushHandle(HostHandle __handle);
HostError HostAdjustMaxHandles(int __more, unsigned* __limit);

/* ---- Names, directories and drives ---- */

/* HOST_INFO_STANDARD gives a HostFileInfo; with HOST_ERROR_FILE_TOO_LARGE all of it but the sizes is valid.
 * HOST_INFO_FULL_NAME gives the name from its drive on, with backslashes; that file need not exist. */
HostError HostQueryPathInfo(const char* __name, unsigned __level, void* __buffer, unsigned __size);
HostError HostSetPathInfo(const char* __name, unsigned __level, const HostFileInfo* __info, unsigned __size);
/* Refuses a file that is read-only or open. */
HostError HostDelete(const char* __name);
HostError HostForceDelete(const char* __name);
/* Refuses a file that is open, and never replaces one. */
HostError HostMove(const char* __old_name, const char* __new_name);
/* Copies one file, with its times and permissions. Without an option the target must be new. */
enum { HOST_COPY_REPLACE = 0x01, HOST_COPY_APPEND = 0x02 };
HostError HostCopy(const char* __source, const char* __target, unsigned __options);

HostError HostCreateDir(const char* __name);
HostError HostDeleteDir(const char* __name);

/* Drive A is 1. Each drive has a current directory of its own; setting one leaves the current drive alone. */
HostError HostQueryCurrentDrive(unsigned* __drive);
HostError HostSetDefaultDrive(unsigned __drive);
/* Stores the directory without its drive and first backslash. `*size` becomes the room that this takes. */
HostError HostQueryCurrentDir(unsigned __drive, char* __buffer, unsigned* __size);
HostError HostSetCurrentDir(const char* __name);

/* ---- Searches ---- */

typedef unsigned HostSearch;
enum { HOST_NAME_SIZE = 256 };

typedef struct HostFindEntry {
  HostFileInfo info;
  char name[HOST_NAME_SIZE];
} HostFindEntry;

/* The last component of the pattern may hold * and ?. Directories match only with HOST_ATTR_DIRECTORY in
 * `attributes`. No match is HOST_ERROR_NO_MORE_FILES; only a search that has found something is open. */
HostError HostFindFirst(const char* __pattern, HostSearch* __search, unsigned __attributes,
                        HostFindEntry* __entry);
HostError HostFindNext(HostSearch __search, HostFindEntry* __entry);
HostError HostFindClose(HostSearch __search);

enum {
  HOST_SEARCH_CURRENT_FIRST = 0x01,
  /* A file without an extension counts only if it may be run, and /bin/sh stands in for cmd.exe. */
  HOST_SEARCH_PROGRAM = 0x10
};

/* Gives the full name of the first file `name` in a list of directories separated by ";". */
HostError HostSearchPath(unsigned __control, const char* __list, const char* __name, char* __buffer,
                         unsigned __size);

/* ---- Memory ---- */

enum { HOST_PAGE_SIZE = 0x1000, HOST_TILE_SIZE = 0x10000 };

enum {
  HOST_MEM_READ = 0x01,
  HOST_MEM_WRITE = 0x02,
  HOST_MEM_EXECUTE = 0x04,
  HOST_MEM_COMMIT = 0x10,
  HOST_MEM_DECOMMIT = 0x20,
  HOST_MEM_TILE = 0x40 /* starts on a tile boundary, so that 16-bit code can address it */
};

/* Reserves a memory object; with HOST_MEM_COMMIT its pages are usable and read as zero. */
HostError HostAllocMem(void** __base, unsigned __size, unsigned __flags);
/* Commits, decommits or protects pages of one object. */
HostError HostSetMem(void* __address, unsigned __size, unsigned __flags);
HostError HostFreeMem(void* __base);
/* Gives the flags at `address` and cuts `*size` to the stretch that shares them. */
HostError HostQueryMem(const void* __address, unsigned* __size, unsigned* __flags);
/* Committed memory that other processes of the same user get by name, at the same address. It lives
 * until the last of them frees it or ends. */
HostError HostAllocSharedMem(void** __base, const char* __name, unsigned __size, unsigned __flags);
HostError HostGetSharedMem(void** __base, const char* __name, unsigned __flags);

/* ---- 16:16 addresses ---- */

/* A selector covers one tile and is made on demand. Each conversion gives 0 when it fails. */
unsigned HostFlatToSelector(const void* __data);
unsigned HostCodeToSelector(const void* __code);
void* HostSelectorToFlat(unsigned __far_address);

/* ---- Exceptions ---- */

#define HOST_EXC_STACK_OVERFLOW 0x80010001u
#define HOST_EXC_ACCESS_VIOLATION 0xC0000005u
#define HOST_EXC_IN_PAGE_ERROR 0xC0000006u
#define HOST_EXC_ILLEGAL_INSTRUCTION 0xC000001Cu
#define HOST_EXC_INVALID_LOCK_SEQUENCE 0xC000001Du
#define HOST_EXC_NONCONTINUABLE 0xC0000024u
#define HOST_EXC_INVALID_DISPOSITION 0xC0000025u
#define HOST_EXC_BAD_STACK 0xC0000027u
#define HOST_EXC_INVALID_UNWIND_TARGET 0xC0000028u
#define HOST_EXC_UNWIND 0xC0000026u
#define HOST_EXC_ARRAY_BOUNDS 0xC0000093u
#define HOST_EXC_FLOAT_DENORMAL 0xC0000094u
#define HOST_EXC_FLOAT_DIVIDE 0xC0000095u
#define HOST_EXC_FLOAT_INEXACT 0xC0000096u
#define HOST_EXC_FLOAT_INVALID 0xC0000097u
#define HOST_EXC_FLOAT_OVERFLOW 0xC0000098u
#define HOST_EXC_FLOAT_STACK 0xC0000099u
#define HOST_EXC_FLOAT_UNDERFLOW 0xC000009Au
#define HOST_EXC_INTEGER_DIVIDE 0xC000009Bu
#define HOST_EXC_INTEGER_OVERFLOW 0xC000009Cu
#define HOST_EXC_PRIVILEGED_INSTRUCTION 0xC000009Du
#define HOST_EXC_MISALIGNMENT 0xC000009Eu
#define HOST_EXC_BREAKPOINT 0xC000009Fu
#define HOST_EXC_ASYNC_TERMINATION 0xC0010002u
#define HOST_EXC_SIGNAL 0xC0010003u /* parameter 0 is one of HOST_SIGNAL_*, parameter 1 0 or as below */

enum { HOST_SIGNAL_INTERRUPT = 1, HOST_SIGNAL_KILL = 3, HOST_SIGNAL_BREAK = 4 };
/* The signal came as HostRead took bytes whose count it has yet to store, or once HostKeyboardStringIn has
 * taken the Enter of a line that it has yet to return: a jump out now would lose them. */
enum { HOST_SIGNAL_DATA_MOVED = 1 };

enum {
  HOST_REPORT_NONCONTINUABLE = 0x01,
  HOST_REPORT_UNWINDING = 0x02,
  HOST_REPORT_EXIT_UNWIND = 0x04,
  HOST_REPORT_NESTED = 0x10
};

typedef struct HostExceptionReport {
  unsigned number, flags;
  struct HostExceptionReport* nested; /* the fault or signal that was being handled */
  void* address;
  unsigned parameter_count;
  unsigned parameters[4]; /* of an access violation: 0 is the address that was refused */
} HostExceptionReport;

/* Which groups of a context record are filled in. */
enum {
  HOST_CONTEXT_CONTROL = 0x01,
  HOST_CONTEXT_INTEGER = 0x02,
  HOST_CONTEXT_SEGMENTS = 0x04,
  HOST_CONTEXT_FLOAT = 0x08
};

/* The x87 save image; registers[0] is the top of the stack. */
typedef struct HostFloatState {
  unsigned control, status, tags, instruction, instruction_selector, operand, operand_selector;
  unsigned short registers[8][5];
} HostFloatState;

typedef struct HostContext {
  unsigned flags;
  HostFloatState fpu;
  unsigned gs, fs, es, ds;
  unsigned edi, esi, eax, ebx, ecx, edx;
  unsigned ebp, eip, cs, eflags, esp, ss;
} HostContext;

enum { HOST_CONTINUE_SEARCH = 0, HOST_CONTINUE_EXECUTION = -1 };

typedef struct HostExceptionRegistration HostExceptionRegistration;
typedef int HostExceptionHandler(HostExceptionReport* __report, HostExceptionRegistration* __registration,
                                 HostContext* __context, void* __dispatcher);

struct HostExceptionRegistration {
  HostExceptionRegistration* previous;
  HostExceptionHandler* handler;
};

#define HOST_END_OF_CHAIN ((HostExceptionRegistration*)-1)

/* Offers the report to the thread's handlers, newest first. Returns when one continues execution or
 * none takes it, except that a signal or a termination that nobody takes has its usual effect. */
HostError HostRaiseException(HostExceptionReport* __report);
/* Calls and removes the records newer than `target`, then calls `resume(argument)`, which must not
 * return. `report` may be null. Returns only when `target` is not on the chain. */
HostError HostUnwindException(HostExceptionRegistration* __target, void (*__resume)(void*), void* __argument,
                              HostExceptionReport* __report);
/* While a signal is being handled the next one waits; this lets one of that kind through. */
HostError HostAcknowledgeSignal(unsigned __kind);
/* With the focus, Ctrl-C and Ctrl-Break reach the first thread's handlers. */
HostError HostSetSignalFocus(int __on);
/* With HOST_ERRORS_ANNOUNCED, a fault that ends the process is named on handle 2. Off at start. */
enum { HOST_ERRORS_ANNOUNCED = 0x01 };
HostError HostSetErrorMode(unsigned __mode);

/* ---- Threads ---- */

typedef struct HostThreadInfo {
  HostExceptionRegistration* chain; /* the newest handler record */
  unsigned id;                      /* the first thread's is 1 */
  unsigned must_complete;           /* see HostEnterMustComplete */
} HostThreadInfo;

extern __thread HostThreadInfo HostThread __attribute__((__tls_model__("initial-exec")));

enum { HOST_FIRST_THREAD = 1, HOST_THREAD_SUSPENDED = 0x01, HOST_WAIT_FOREVER = -1 };
enum { HOST_EXIT_THREAD = 0, HOST_EXIT_PROCESS = 1 };
enum { HOST_TERMINATION_WAITS = 0x40000000 }; /* a bit of must_complete */

HostError HostCreateThread(unsigned* __id, void (*__entry)(void*), void* __argument, unsigned __flags,
                           unsigned __stack_size);
HostError HostResumeThread(unsigned __id);
/* Returns at once for a thread that has already ended. */
HostError HostWaitThread(unsigned __id);
HostError HostSleep(unsigned __milliseconds);
/* Ending the process stops the other threads, then detaches the libraries, newest first. */
_QEL_NORETURN void HostExit(unsigned __scope, unsigned __result);

/* A word that every thread has its own copy of, zero at first. */
typedef int HostThreadLocal;
HostError HostAllocThreadLocal(HostThreadLocal* __word);
HostError HostFreeThreadLocal(HostThreadLocal __word);

static __inline__ void** HostThreadLocalAddress(HostThreadLocal __word) {
  return (void**)((char*)__builtin_thread_pointer() + __word);
}

static __inline__ void HostSetExceptionHandler(HostExceptionRegistration* __record) {
  __record->previous = HostThread.chain;
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
  HostThread.chain = __record;
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
}

static __inline__ void HostUnsetExceptionHandler(HostExceptionRegistration* __record) {
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
  HostThread.chain = __record->previous;
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
}

/* The end of the process does not stop a thread between these two, unless it stays blocked there. */
void HostDeliverTermination(void);

static __inline__ void HostEnterMustComplete(void) {
  __asm__ __volatile__("incl %0" : "+m"(HostThread.must_complete) : : "memory");
}

static __inline__ void HostExitMustComplete(void) {
  __asm__ __volatile__("decl %0" : "+m"(HostThread.must_complete) : : "memory");
  if (__builtin_expect(HostThread.must_complete == HOST_TERMINATION_WAITS, 0)) HostDeliverTermination();
}

/* ---- Semaphores ---- */

typedef unsigned HostEventSem;
enum { HOST_SEM_SHARED = 0x01 };

/* A shared semaphore has the same handle in every process that opens it. */
HostError HostCreateEventSem(HostEventSem* __event, unsigned __flags, int __posted);
HostError HostOpenEventSem(HostEventSem __event);
HostError HostCloseEventSem(HostEventSem __event);
/* Releases every waiter, and lets later ones pass until the next reset. */
HostError HostPostEventSem(HostEventSem __event);
HostError HostResetEventSem(HostEventSem __event);
/* Once the process is ending and no thread is left to post, gives HOST_ERROR_ABANDONED. */
HostError HostWaitEventSem(HostEventSem __event, long __milliseconds);

/* A mutex belongs to one thread at a time, which releases it as often as it has requested it. */
typedef unsigned HostMutexSem;

HostError HostCreateMutexSem(HostMutexSem* __mutex, int __owned);
/* Refused while the mutex has an owner. */
HostError HostCloseMutexSem(HostMutexSem __mutex);
/* If the owner has ended without releasing it, the caller gets the mutex and HOST_ERROR_ABANDONED. */
HostError HostRequestMutexSem(HostMutexSem __mutex, long __milliseconds);
HostError HostReleaseMutexSem(HostMutexSem __mutex);

/* ---- Modules ---- */

typedef unsigned HostModule;
enum { HOST_ATTACH = 0, HOST_DETACH = 1 };
typedef unsigned HostLibraryEntry(HostModule __module, unsigned __reason);

/* On failure as much of the name as fits is left in `failed`. */
HostError HostLoadModule(char* __failed, unsigned __failed_size, const char* __name, HostModule* __module);
HostError HostFreeModule(HostModule __module);
/* By name when `ordinal` is 0. A module offers entry number N as the symbol __ordinal_N. */
HostError HostQueryProcAddr(HostModule __module, unsigned __ordinal, const char* __name, void** __address);
/* For the program or module that holds `address`: the name which, with ".EXE" added, is that of its symbol
 * file, and the address as it was when the module was linked. */
HostError HostQueryModuleFromAddress(const void* __address, char* __name, unsigned __size,
                                     unsigned* __offset);
/* Called by a library's ELF constructor and destructor. A 0 from the entry fails the load. */
void HostAttachLibrary(HostLibraryEntry* __entry);
void HostDetachLibrary(HostLibraryEntry* __entry);

/* ---- The process and the system ---- */

typedef struct HostProcessInfo {
  unsigned id;
  char* command_line; /* the program's name, a zero, the arguments joined by blanks, two zeros */
  char* environment;  /* strings, ended by an empty one */
  HostModule program;
} HostProcessInfo;

HostError HostGetInfoBlocks(HostThreadInfo** __self, const HostProcessInfo** __process);
HostError HostScanEnv(const char* __name, const char** __value);

enum { HOST_SYS_MAJOR_VERSION, HOST_SYS_MINOR_VERSION, HOST_SYS_MILLISECONDS, HOST_SYS_PROCESSORS };

/* One word for each value from `first` to `last`. */
HostError HostQuerySysInfo(unsigned __first, unsigned __last, unsigned* __values, unsigned __size);

/* ---- Date and time ---- */

/* Gives the seconds by which local time is behind UTC at a moment, in seconds since 1970. */
typedef __qel_llong HostTimeZone(__qel_llong __time);

/* Says what local time is for this process's clock readings and file times. It is UTC at start. */
HostError HostSetTimeZone(HostTimeZone* __zone);

typedef struct HostDateTime {
  unsigned char hour, minute, second, hundredths;
  unsigned char day, month; /* from 1 */
  unsigned short year;
  short minutes_west;    /* of this reading: daylight time counts */
  unsigned char weekday; /* 0 is Sunday */
} HostDateTime;

HostError HostGetDateTime(HostDateTime* __now);

/* ---- Child processes ---- */

enum { HOST_EXEC_SYNC = 0, HOST_EXEC_ASYNC_RESULT = 2 };
enum { HOST_END_NORMAL = 0, HOST_END_FAULT = 2, HOST_END_KILLED = 3 };
enum { HOST_WAIT_PROCESS = 0, HOST_WAIT_TREE = 1, HOST_ANY_CHILD = 0 };

typedef struct HostResultCodes {
  unsigned termination; /* one of HOST_END_*; after an asynchronous start, the child's id */
  unsigned result;      /* the exit code */
} HostResultCodes;

/* The blocks are laid out as in HostProcessInfo; a null environment is the one that this process started
 * with. The arguments are split at blanks outside double quotes, and a shell's "/c" means "-c". On failure
 * as much of the program's name as fits is left in `failed`. */
HostError HostExecProgram(char* __failed, unsigned __failed_size, unsigned __flags, const char* __arguments,
                          const char* __environment, HostResultCodes* __codes, const char* __program);
/* Waits for a child that was started asynchronously; with HOST_WAIT_TREE, also for its descendants. */
HostError HostWaitChild(unsigned __action, HostResultCodes* __codes, unsigned* __ended, unsigned __id);

/* ---- Keyboard and screen ---- */

/* They are the terminal's. Without one, each of these gives HOST_ERROR_NOT_READY. */

/* A key without a character has this one, or 0, and is known by its scan code. */
enum { HOST_EXTENDED_KEY = 0xE0 };

typedef struct HostKey {
  unsigned char character, scan;
} HostKey;

HostError HostKeyboardCharIn(HostKey* __key);
/* Leaves the key waiting. When there is none, both codes are 0. */
HostError HostKeyboardPeek(HostKey* __key);
/* Lets the user edit a line of at most `*length` bytes, then stores its length. There is no terminator. A
 * signal after Enter is reported with HOST_SIGNAL_DATA_MOVED. */
HostError HostKeyboardStringIn(char* __buffer, unsigned short* __length);
HostError HostScreenWriteTty(const char* __text, unsigned short __length);

/* ---- National language and messages ---- */

typedef struct HostCountryCode {
  unsigned country, code_page; /* 0 stands for the process's own */
} HostCountryCode;

HostError HostQueryCodePage(unsigned __size, unsigned* __pages, unsigned* __stored);
/* Pairs of first and last lead byte, ended by a zero pair. */
HostError HostQueryDbcsEnv(unsigned __size, const HostCountryCode* __code, unsigned char* __ranges);
/* Stores the text, unterminated, with %1 to %9 replaced. A bare file name is looked for beside the
 * libraries first. */
HostError HostGetMessage(const char* const* __inserts, unsigned __count, char* __buffer, unsigned __size,
                         unsigned __number, const char* __file, unsigned* __length);

_QEL_END

#endif
