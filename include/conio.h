/* The keyboard and the screen, without handles or streams in between. */
#ifndef _QEL_CONIO_H
#define _QEL_CONIO_H

#include <qel/base.h>

_QEL_BEGIN

/* A function key or a cursor key takes two calls: 0 or 0xE0, then its scan code. _getche echoes. */
int _getch(void);
int _getche(void);
int _ungetch(int __c);
int _kbhit(void);
/* Byte 0 is the most characters to take. Byte 1 receives their number, and the text follows it. */
char* _cgets(char* __buffer);
int _cscanf(const char* __format, ...);

int _putch(int __c);
int _cputs(const char* __text);
int _cprintf(const char* __format, ...);

_QEL_END

#endif
