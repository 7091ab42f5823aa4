/* Thin wrappers of the host services. Each gives the host's result unless its type says otherwise. */
#ifndef __QEL_SYS_H
#define __QEL_SYS_H

#include <qel/host.h>

_QEL_BEGIN

/* ---- Handles ---- */

/* Bits of `attributes` above HOST_ATTR_MASK join the mode. */
HostError _SysOpenFile(unsigned __action, unsigned __mode, unsigned __attributes, const char* __name,
                       HostHandle* __handle, unsigned* __action_taken);
HostError _SysCloseFile(HostHandle __handle);
HostError _SysReadFile(HostHandle __handle, void* __buffer, unsigned __size, unsigned* __count);
/* A short write gives HOST_ERROR_DISK_FULL. */
HostError _SysWriteFile(HostHandle __handle, const void* __data, unsigned __size, unsigned* __count);
HostError _SysSetFilePtr(HostHandle __handle, long __offset, unsigned __origin, unsigned* __position);
HostError _SysSetFileSize(HostHandle __handle, unsigned __size);
HostError _SysGetFileSize(HostHandle __handle, unsigned* __size);
HostError _SysDupHandle(HostHandle __handle, HostHandle* __target);
HostError _SysQueryHType(HostHandle __handle, unsigned* __type);
HostError _SysQueryFHState(HostHandle __handle, unsigned* __mode);
HostError _SysResetBuffers(HostHandle __handle);
HostHandle _SysGetStdHandle(int __number);

/* ---- Names, directories and drives ---- */

typedef struct _HostFileInfo {
  HostFileTime created, accessed, written;
  unsigned size, links, attributes;
} _HostFileInfo;

HostError _SysGetFullPathname(const char* __name, char* __buffer, unsigned __size);
HostError _SysQueryPathInfo(const char* __name, _HostFileInfo* __info);
/* 0 when it exists. */
HostError _SysFileExist(const char* __name);
HostError _SysGetPathAttr(const char* __name, unsigned* __attributes);
HostError _SysSetPathAttr(const char* __name, unsigned __attributes);
HostError _SysDeleteFile(const char* __name);
HostError _SysForceDelete(const char* __name);
HostError _SysMove(const char* __old_name, const char* __new_name);
HostError _SysCopyFile(const char* __source, const char* __target, unsigned __options);

HostError _SysCreateDir(const char* __name);
HostError _SysRemoveDir(const char* __name);
HostError _SysSetCurrentDir(const char* __name);
/* `*size` becomes the room that the whole text takes, whether or not it fits. */
HostError _SysGetCurrentDir(char* __buffer, unsigned* __size);
HostError _SysGetCurrentDrive(unsigned* __drive);
HostError _SysSetDefaultDisk(unsigned __drive);

/* ---- Searches ---- */

typedef struct _FindRecord {
  unsigned attributes;
  char name[HOST_NAME_SIZE];
} _FindRecord;

/* Finds files, not directories. */
HostError _SysFindFirst(HostSearch* __search, const char* __pattern, _FindRecord* __found);
HostError _SysFindNext(HostSearch __search, _FindRecord* __found);
HostError _SysFindClose(HostSearch __search);
HostError _SysSearchPath(unsigned __control, const char* __list, const char* __name, char* __buffer,
                         unsigned __size);

/* ---- Memory ---- */

HostError _SysAllocMem(void** __base, unsigned __size, unsigned __flags, unsigned __access);
HostError _SysSetMem(void* __address, unsigned __size, unsigned __flags, unsigned __access);
HostError _SysFreeMem(void* __base);
HostError _SysQueryMem(const void* __address, unsigned* __size, unsigned* __state, unsigned* __access);

/* ---- Threads ---- */

HostError _SysCreateThread(unsigned* __id, void (*__entry)(void*), void* __argument, unsigned __stack_size,
                           unsigned __flags, unsigned* __id_copy);
HostError _SysWaitThread(unsigned __id);
_QEL_NORETURN void _SysExitThread(unsigned __result);
HostError _SysSleep(unsigned __milliseconds);
HostExceptionRegistration* _SysGetEHChainPointer(void);

/* ---- Modules ---- */

HostError _SysLoadModule(const char* __name, HostModule* __module);
HostError _SysFreeModule(HostModule __module);
HostError _SysGetProcAddr(HostModule __module, const char* __name, void** __address);

/* ---- The process and the system ---- */

char* _SysGetCommandLine(void);
_QEL_NORETURN void _SysExitProcess(unsigned __code);
/* Looks in the environment that the process started with. */
const char* _SysScanEnv(const char* __name);
HostError _SysErrorMode(unsigned __mode);
unsigned _SysGetTickCount(void);

typedef struct _SysDateTime {
  HostDateTime clock;
  unsigned short milliseconds;
} _SysDateTime;

HostError _SysGetDateTime(_SysDateTime* __now);

/* ---- Child processes ---- */

HostError _SysCreateProcess(unsigned __flags, const char* __arguments, const char* __environment,
                            HostResultCodes* __codes, const char* __program);
HostError _SysWaitProcess(unsigned __action, HostResultCodes* __codes, unsigned* __ended, unsigned __id);

/* ---- Keyboard and screen ---- */

typedef struct _KeyInfo {
  unsigned scan, character;
} _KeyInfo;

HostError _SysKbdCharIn(_KeyInfo* __key);
HostError _SysKbdPeek(_KeyInfo* __key);
/* Takes at most 256 characters, and adds a terminator. */
HostError _SysKbdStringIn(char* __buffer, unsigned* __length);
HostError _SysVioWrtTTY(const char* __text, unsigned __length);

/* ---- National language and messages ---- */

HostError _SysQueryCp(unsigned* __code_page);
HostError _SysQueryDBCSEnv(unsigned __size, const HostCountryCode* __code, unsigned char* __ranges);

/* Terminates the text at *length, which the caller sets to 0 beforehand. */
typedef HostError _SysRawMessageCall(const char* const* __inserts, unsigned __count, char* __buffer,
                                     unsigned __size, unsigned __number, const char* __file,
                                     unsigned* __length);
_SysRawMessageCall _SysRawGetMessage, _SysRawGetMessageEx;

/* Takes the buffer from malloc when *size is 0, and grows it until the text fits. */
typedef HostError _SysMessageCall(const char* const* __inserts, unsigned __count, char** __buffer,
                                  unsigned* __size, unsigned __number, const char* __file,
                                  unsigned* __length);
_SysMessageCall _SysGetMessage, _SysGetMessageEx;

_QEL_END

#endif
