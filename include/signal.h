/* Signals. A handler is called once, with the signal, a sub-code and the host's context record. */
#ifndef _QEL_SIGNAL_H
#define _QEL_SIGNAL_H

#include <qel/base.h>

#define SIGILL 1
#define SIGSEGV 2
#define SIGFPE 3
#define SIGTERM 4
#define SIGABRT 5
#define SIGINT 6
#define SIGUSR1 7
#define SIGUSR2 8
#define SIGUSR3 9
#define SIGBREAK 10

#ifdef _QEL_EXTENSIONS
/* Sub-codes of SIGFPE. */
#define FPX_INVALID 0x81
#define FPX_DENORMAL 0x82
#define FPX_ZERODIVIDE 0x83
#define FPX_OVERFLOW 0x84
#define FPX_UNDERFLOW 0x85
#define FPX_INEXACT 0x86
#define FPX_STACKOVERFLOW 0x8A
#define FPX_STACKUNDERFLOW 0x8B
#define FPX_EXPLICIT 0x8C
#define FPX_INTDIVIDE 0x91
#define FPX_INTOVERFLOW 0x92
#define FPX_BOUNDS 0x93
#endif

#define SIG_DFL ((_SignalHandler)0)
#define SIG_IGN ((_SignalHandler)1)
#define SIG_ERR ((_SignalHandler)-1)

_QEL_BEGIN

typedef int sig_atomic_t;
typedef void (*_SignalHandler)(int);

_SignalHandler signal(int __number, _SignalHandler __handler);
int raise(int __number);

_QEL_END

#endif
