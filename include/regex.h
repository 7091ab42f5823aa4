/* Regular expressions. */
#ifndef _QEL_REGEX_H
#define _QEL_REGEX_H

#include <qel/base.h>
#define __qel_need_size_t
#include <stddef.h>

/* For regcomp */
#define REG_EXTENDED 0x1
#define REG_ICASE 0x2
#define REG_NEWLINE 0x4
#define REG_NOSUB 0x8

/* For regexec */
#define REG_NOTBOL 0x100
#define REG_NOTEOL 0x200

#define REG_NOMATCH 1
#define REG_BADPAT 2
#define REG_ECOLLATE 3
#define REG_ECTYPE 4
#define REG_EESCAPE 5
#define REG_ESUBREG 6
#define REG_EBRACK 7
#define REG_EPAREN 8
#define REG_EBRACE 9
#define REG_BADBR 10
#define REG_ERANGE 11
#define REG_ESPACE 12
#define REG_BADRPT 13
#define REG_EMULTIBYTE 14
#define REG_EHATPOS 15
#define REG_EDOLLARPOS 16

#define RE_DUP_MAX 255
#define _REG_MAX_GROUPS 9

_QEL_BEGIN

typedef struct _Regex {
  size_t re_nsub;
  unsigned char* re_program;
  int re_cflags;
  size_t re_error_offset; /* where in the pattern regcomp failed */
  size_t re_length;       /* of the program */
  unsigned short re_min_weight, re_max_weight;
  /* The steps that open and close each group. Group 0 is the whole program. */
  const unsigned char *re_open[_REG_MAX_GROUPS + 1], *re_close[_REG_MAX_GROUPS + 1];
  unsigned char re_first_bytes[256]; /* zero where no match can begin with that byte */
  unsigned __unused;
} regex_t;

typedef long regoff_t;

/* Both offsets are -1 for a group that matched nothing, or the empty string. */
typedef struct _RegexMatch {
  regoff_t rm_so, rm_eo;
  unsigned short __unused[2];
} regmatch_t;

int regcomp(regex_t* __regex, const char* __pattern, int __flags);
int regexec(const regex_t* __regex, const char* __subject, size_t __count, regmatch_t* __matches,
            int __flags);
/* Gives the number of bytes stored, terminator included; with a size of 0, the number needed. */
size_t regerror(int __code, const regex_t* __regex, char* __buffer, size_t __size);
void regfree(regex_t* __regex);

_QEL_END

#endif
