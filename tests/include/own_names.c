/* The standard headers leave a program every name that their standards neither give them nor reserve. */
#include <assert.h>
#include <ctype.h>
#include <errno.h>
#include <float.h>
#include <limits.h>
#include <locale.h>
#include <math.h>
#include <setjmp.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <wctype.h>

/* Only <stddef.h> has these, and <stdlib.h> and <wchar.h> have wchar_t as well. */
typedef int ptrdiff_t;
typedef long wchar_t;
typedef double max_align_t;
#define offsetof(type, member) ((size_t) & ((type*)0)->member)
