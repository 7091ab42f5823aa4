/* What code generators call. docs/compiler-interface.md has the conventions that C cannot state. */
#ifndef __QEL_COMPILER_H
#define __QEL_COMPILER_H

#include <qel/base.h>
#include <stddef.h>

_QEL_BEGIN

/* ---- Copies ---- */

extern void* (*_pfmemcpy)(void*, const void*, size_t);
extern void* (*_pfmemmove)(void*, const void*, size_t);
void* _p6memcpy(void* __to, const void* __from, size_t __n);
void* _p6memmove(void* __to, const void* __from, size_t __n);

/* ---- Bits ---- */

typedef struct _ByteTable {
  unsigned char of[256];
} _ByteTable;

extern const _ByteTable _lzTab, _tzTab, _unsignedBitsShift, _signedBitsShift, _unsignedBitMask,
    _signedBitMask;

int _p5cntlz4(unsigned __value);
int _p6cntlz4(unsigned __value);
int _p5cnttz4(unsigned __value);
int _p6cnttz4(unsigned __value);
int _p5cntlz8(unsigned __low, unsigned __high);
int _p6cntlz8(unsigned __low, unsigned __high);
int _p5cnttz8(unsigned __low, unsigned __high);
int _p6cnttz8(unsigned __low, unsigned __high);

/* ---- 64-bit integers ---- */

__qel_llong __multi64(__qel_llong __a, __qel_llong __b);
__qel_llong __divi64(__qel_llong __a, __qel_llong __b);
__qel_llong __modi64(__qel_llong __a, __qel_llong __b);
__qel_ullong __divu64(__qel_ullong __a, __qel_ullong __b);
__qel_ullong __modu64(__qel_ullong __a, __qel_ullong __b);
long double __u64toflt(__qel_ullong __value);

/* ---- Stack probes and 16-bit calls; only the two conversions can be called from C ---- */

void __stackprobe1(void);
void __stackprobe2(void);
void __KRTThunkProlog(void);
void __KRT3216(void);
unsigned _DosFlatToSel(const void* __address);
void* _DosSelToFlat(unsigned __far_address);

/* ---- Profiling hooks, which change nothing, not even a register ---- */

void _ProfileHook16(void);
void _ProfileHook32(void);
void _ProfileHookQEBrisa32(void);
void _ProfileThrow32(const void* __descriptor);
void _ProfileUnwind32(const void* __frame);

/* ---- Data ---- */

extern const char __CONST32_RO[];
extern double __fac;
/* Code that uses floating point refers to this. */
extern int _fltused;
/* A program whose long double is a double sets this to 1, for the L conversions of printf and scanf. */
extern int __ms_ld;

_QEL_END

#endif
