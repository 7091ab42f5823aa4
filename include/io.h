/* Input and output through handles. A handle is in text mode unless opened with O_BINARY. */
#ifndef _QEL_IO_H
#define _QEL_IO_H

#include <qel/base.h>

#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2

/* The bits of _get_handle_flags. */
#define HF_NOSEEK 0x01 /* a device or a pipe */
#define HF_TEXT 0x02
#define HF_APPEND 0x04
#define HF_CTRLZ_SEEN 0x08 /* a Ctrl-Z has ended the text from a device */
#define HF_CTRLZ_CUT 0x10  /* opening removed a final Ctrl-Z from the file */
#define HF_EOF_HIDDEN 0x20 /* a read dropped the final Ctrl-Z; the position is behind it */

_QEL_BEGIN

int _open(const char* __name, int __flags, ...);
int _sopen(const char* __name, int __flags, int __share, ...);
int _creat(const char* __name, int __permissions);
int _close(int __handle);
int _dup(int __handle);
int _dup2(int __handle, int __target);

int _read(int __handle, void* __buffer, unsigned __size);
int _write(int __handle, const void* __data, unsigned __size);

long _lseek(int __handle, long __offset, int __origin);
long _tell(int __handle);
int __eof(int __handle);
long _filelength(int __handle);
int _chsize(int __handle, long __size);

int _setmode(int __handle, int __mode);
int _isatty(int __handle);
unsigned _get_handle_flags(int __handle);

/* `mode` is 0 for "exists", 2 for writing, 4 for reading, or 6. */
int _access(const char* __path, int __mode);
/* These two take S_IREAD, S_IWRITE or both. */
int _chmod(const char* __path, int __permissions);
int _umask(int __mask);
int _unlink(const char* __path);

_QEL_END

#endif
