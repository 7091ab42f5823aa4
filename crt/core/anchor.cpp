/*
 * Holds the state that exists once in a process. The record is initialised at compile time, so it
 * can be used before any constructor runs; it leads to process_info, which _getpid and
 * _SysGetCommandLine read directly.
 */
#include "core/anchor.h"

#include <process.h>
#include <qel/compiler.h>
#include <qel/sys.h>
#include <stdlib.h>

static _CrtProcessInfo process_info;

[[gnu::section(".head.anchor"), gnu::aligned(4)]] constinit _CrtGlobalData anchor = {
    .tag = {'K', 'R', 'T', '3', 'G', 'L', 'O', 'B'},
    .version = 0x01000000,
    .flags = kEnding,
    .process = &process_info,
};

_CrtGlobalData* _PGLOBAL_PTR = &anchor;
unsigned char _osmajor, _osminor, _osmode;
const char __CONST32_RO[1] = {};
double __fac;

extern "C" int _getpid() { return process_info.id; }
extern "C" char* _SysGetCommandLine() { return process_info.command_line; }
