/* What streams refuse, how they buffer, devices, and wide characters. */
#include <fcntl.h>
#include <io.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <wchar.h>

#include "check.h"

static char buffer[64];

/* Closes the streams of earlier steps before the file is rewritten, so a pointer from a previous
   call is dead afterwards. */
static FILE* holding(const char* text, const char* mode) {
  _fcloseall();
  write_file("file", text, strlen(text));
  return fopen("file", mode);
}

/* Gives whether the error indicator was set. */
static int cleared(FILE* stream) {
  int error = ferror(stream);
  clearerr(stream);
  return error;
}

TEST(direction) {
  FILE* stream = holding("ab", "r");
  CHECK_FAILS(fwrite("x", 1, 1, stream), 0, ERT_NOTWRITE);
  CHECK_FAILS(fputs("x", stream), EOF, ERT_NOTWRITE);
  CHECK(fgetc(stream) == 'a' && !ferror(stream));
  /* The refusals before the first read left the indicator clear. After a read the same write sets
     it, and reading and seeking then fail until it is cleared. */
  CHECK_FAILS(fputc('x', stream), EOF, ERT_NOTWRITE);
  CHECK_FAILS(fgetc(stream), EOF, ERT_STREAMERR);
  CHECK_FAILS(fseek(stream, 0, SEEK_SET), 1, ERT_STREAMERR);

  stream = holding("abc", "rb");
  fgetc(stream);
  CHECK(CHECK_FAILS(fputc('x', stream), EOF, ERT_NOTWRITE) && cleared(stream));
  CHECK_STR(fgets(buffer, sizeof buffer, stream), "bc");

  stream = holding("", "w");
  fputc('x', stream);
  CHECK(CHECK_FAILS(fread(buffer, 1, 1, stream), 0, ERT_NOTREAD) && cleared(stream));
  CHECK(CHECK_FAILS(ungetc('x', stream), EOF, ERT_UNGETWRITE) && cleared(stream));
  CHECK_FAILS(fgetc(stream), EOF, ERT_WRITETHENREAD);
  /* With x still waiting and the indicator set, the close fails and the stream stays open. The
     rewind clears the indicator and gets the x into the file. */
  CHECK_FAILS(fclose(stream), EOF, ERT_STREAMERR);
  rewind(stream);
  CHECK_STR(read_file("file", NULL), "x");

  stream = holding("a", "r+");
  fgetc(stream);
  CHECK(CHECK_FAILS(fputc('x', stream), EOF, ERT_READTHENWRITE) && cleared(stream));
  /* A read that meets the end of the file lets a write follow without a seek, so b lands behind a. */
  CHECK_FAILS(fgetc(stream), EOF, ERT_READEOF);
  CHECK(fputc('b', stream) == 'b' && fflush(NULL) == 0);
  CHECK_STR(read_file("file", NULL), "ab");
}

TEST(push_back) {
  FILE* stream = holding("a", "r");
  CHECK_FAILS(ungetc(EOF, stream), EOF, ERT_UNGETEOF);
  /* There are two places for pushed-back characters. Nothing has been read yet, so with both in
     use the position would be 0 - 2 = -2, which ftell and fseek refuse. The characters come back
     in reverse order. */
  CHECK(ungetc('\n', stream) == '\n' && ungetc(0xFF, stream) == 0xFF);
  CHECK_FAILS(ungetc('3', stream), EOF, ERT_UNGETFULL);
  CHECK_FAILS(ftell(stream), -1, ERT_BADPOS);
  CHECK_FAILS(fseek(stream, 0, SEEK_CUR), 1, ERT_SEEKRANGE);
  CHECK_STR(fgets(buffer, sizeof buffer, stream), "\xFF\n");
  CHECK_STR(fgets(buffer, 1, stream), "");
  CHECK(!fgets(buffer, 0, stream) && cleared(stream));
}

TEST(sizes_and_positions_do_not_wrap) {
  FILE* stream = holding("abc", "r+b");
  /* In 32 bits 0x80000001 * 2 wraps to 2, so an unchecked product would pass as a request for two
     bytes. */
  CHECK_FAILS(fread(buffer, 0x80000001, 2, stream), 0, EINVAL);
  CHECK_FAILS(fwrite(buffer, 0x80000001, 2, stream), 0, EINVAL);
  CHECK_EQ(fread(buffer, 2, 2, stream), 1);
  CHECK(CHECK_FAILS(fseek(stream, LONG_MAX, SEEK_END), 1, ERT_SEEKRANGE) && cleared(stream));
  /* Three bytes less four is -1, before the start. Both range failures set the indicator, while
     the unknown origin 3 is refused without touching it. */
  CHECK(CHECK_FAILS(fseek(stream, -4, SEEK_END), 1, ERT_SEEKRANGE) && cleared(stream));
  CHECK(CHECK_FAILS(fseek(stream, 0, 3), 1, ERT_SEEKRANGE) && !cleared(stream));
}

/* The count of a text above 2 GiB does not fit the result, which still says success. */
TEST(a_text_longer_than_an_int_counts_as_written) {
  /* The longer length has to come first, because the terminator written at 0x7FFFFFFF would cut a
     longer text short. */
  size_t lengths[] = {0x80000000, 0x7FFFFFFF};
  char* text = malloc(lengths[0] + 1);
  if (!text) skip("no room for the text");
  memset(text, 'x', lengths[0]);
  FILE* sink = fopen("/dev/null", "wb");
  int saved = _dup(1);
  _dup2(_fileno(sink), 1);
  setvbuf(sink, NULL, _IONBF, 0);
  setvbuf(stdout, NULL, _IONBF, 0);
  for (size_t i = 0; i < COUNT_OF(lengths); ++i) {
    text[lengths[i]] = '\0';
    CHECK_EQ(fputs(text, sink), INT_MAX);
    /* In the second pass the text is exactly INT_MAX long, but the line feed that puts adds makes
       0x80000000, so the result is held at INT_MAX. */
    CHECK_EQ(puts(text), INT_MAX);
  }
  _dup2(saved, 1);
  _close(saved);
  fclose(sink);
  free(text);
}

TEST(a_failed_seek_has_flushed) {
  FILE* stream = holding("", "w");
  fputs("abc", stream);
  CHECK(fseek(stream, 4, SEEK_SET) && ferror(stream));
  /* The seek wrote abc out before it failed, so nothing waits and the close succeeds although the
     indicator is still set. */
  CHECK_EQ(fclose(stream), 0);
  CHECK_STR(read_file("file", NULL), "abc");
}

TEST(only_a_binary_writer_grows_its_file) {
  FILE* stream = holding("abc", "r+");
  CHECK(CHECK_FAILS(fseek(stream, -1, SEEK_END), 1, ERT_SEEKRANGE) && !cleared(stream));
  CHECK(CHECK_FAILS(fseek(stream, 4, SEEK_SET), 1, ERT_SEEKRANGE) && cleared(stream));
  stream = holding("abc", "rb");
  CHECK(fseek(stream, 4, SEEK_SET) == 0 && fgetc(stream) == EOF && _filelength(_fileno(stream)) == 3);
}

/* A file can grow past the largest position. A stream still reaches every position that there is, but not the
 * end of such a file. */
TEST(a_file_beyond_the_largest_position) {
  int handle = _open("huge", O_RDWR | O_CREAT | O_TRUNC | O_BINARY, S_IREAD | S_IWRITE);
  _write(handle, "head", 4);
  /* tail starts at the last position a 32-bit long can hold and ends at 0x80000003, beyond it. */
  _lseek(handle, 0x7FFFFFFF, SEEK_SET);
  int grown = _write(handle, "tail", 4) == 4;
  _close(handle);
  if (!grown) skip("the file system holds no file this large");
  static const char* const kModes[] = {"rb", "r+b", "r"};
  for (size_t i = 0; i < COUNT_OF(kModes); ++i) {
    FILE* stream = fopen("huge", kModes[i]);
    CHECK(fgetc(stream) == 'h' && fseek(stream, 2, SEEK_SET) == 0 && fgetc(stream) == 'a');
    CHECK(fseek(stream, 0x7FFFFFFF, SEEK_SET) == 0 && fgets(buffer, 5, stream) &&
          strcmp(buffer, "tail") == 0);
    CHECK(fseek(stream, 3, SEEK_SET) == 0 && fseek(stream, 0, SEEK_CUR) == 0 && fgetc(stream) == 'd');
    /* Only the binary modes have a second letter. After d the position is 4, and 4 - 3 = 1 is the
       e. */
    if (kModes[i][1]) CHECK(fseek(stream, -3, SEEK_CUR) == 0 && fgetc(stream) == 'e' && ftell(stream) == 2);
    CHECK(CHECK_FAILS(fseek(stream, 0, SEEK_END), 1, ERT_HOSTERR) && cleared(stream));
    fclose(stream);
  }
  remove("huge");
}

TEST(text_with_bare_line_feeds_can_be_read_again) {
  /* Four bare line feeds follow the a. Counting each as a two-byte line end would put the position
     after the a at 5 - 8 = -3. */
  FILE* stream = holding("a\n\n\n\n", "r");
  CHECK(fgetc(stream) == 'a' && fseek(stream, 0, SEEK_SET) == 0 && fgetc(stream) == 'a');
  CHECK(fseek(stream, 0, SEEK_END) == 0 && ftell(stream) == 5);
}

TEST(buffering) {
  char own[8];
  FILE* stream = holding("", "wb");
  CHECK_FAILS(setvbuf(stream, NULL, 0, 1), 1, ERT_BUFMODE);
  CHECK_FAILS(setvbuf(stream, own, _IOFBF, 0), 1, ERT_BUFSIZE);
  CHECK_FAILS(setvbuf(stream, NULL, _IOFBF, -1), 1, ERT_NOMEM);
  CHECK_EQ(setvbuf(stream, own, _IOLBF, sizeof own), 0);
  fputs("a\nb\nc", stream);
  CHECK_STR(read_file("file", NULL), "a\nb\n");
  /* Line buffering wrote through the last line feed and kept the rest, which now starts at the
     front of the caller's array. */
  CHECK_EQ(*own, 'c');
  fputc('\n', stream);
  CHECK_STR(read_file("file", NULL), "a\nb\nc\n");
  CHECK_FAILS(setvbuf(stream, NULL, _IONBF, 0), 1, ERT_BUFLATE);
  /* Close before own leaves scope, or the next _fcloseall would work on a stream whose buffer is
     gone. */
  fclose(stream);
}

/* A text stream over the read end of a new pipe; `ends[1]` is its write end. */
static FILE* reading_a_pipe(int ends[2], int buffered) {
  FILE* stream;
  make_pipe(ends);
  stream = _fdopen(ends[0], "r");
  if (!buffered) setbuf(stream, NULL);
  return stream;
}

TEST(a_pipe_ends_at_its_first_ctrl_z_and_has_no_position) {
  for (int buffered = 0; buffered < 2; ++buffered) {
    int ends[2];
    FILE* stream = reading_a_pipe(ends, buffered);
    /* The CR before Ctrl-Z (octal 32) is kept, since no LF follows it. The write end stays open,
       so the end of input comes from Ctrl-Z, and clearerr does not bring out the c. */
    _write(ends[1], "a\r\nb\r\32c", 7);
    CHECK_STR(fgets(buffer, sizeof buffer, stream), "a\n");
    CHECK_FAILS(ftell(stream), -1, ERT_NOSEEK);
    CHECK_STR(fgets(buffer, sizeof buffer, stream), "b\r");
    clearerr(stream);
    CHECK_FAILS(fgetc(stream), EOF, ERT_READEOF);
    fclose(stream);
    _close(ends[1]);
  }
}

TEST(a_read_loop_that_flushes_every_stream_takes_each_line_once) {
  FILE* stream = holding("one\ntwo\r\nthree\n", "r");
  /* The limit of 5 ends the loop if a flush makes lines come again. The three lines take 4 + 5 + 6
     = 15 bytes. */
  int lines = 0;
  while (lines < 5 && fgets(buffer, sizeof buffer, stream) && fflush(NULL) == 0) ++lines;
  CHECK_EQ(lines, 3);
  CHECK_EQ(ftell(stream), 15);
}

/* A program flushes every stream to push its output out; what a pipe has sent must not be lost by that. */
TEST(flushing_every_stream_keeps_what_a_pipe_has_sent) {
  for (int buffered = 0; buffered < 2; ++buffered) {
    int ends[2];
    FILE* stream = reading_a_pipe(ends, buffered);
    _write(ends[1], "ab\r\ncd", 6);
    _close(ends[1]);
    CHECK(fgetc(stream) == 'a' && ungetc('x', stream) == 'x');
    CHECK(fflush(NULL) == 0 && fgetc(stream) == 'x' && fgetc(stream) == 'b');
    CHECK(fflush(NULL) == 0 && fgetc(stream) == '\n');
    CHECK_EQ(fflush(stream), 0);
    /* A flush of this stream by name drops what was read ahead. The buffered stream loses cd and
       meets the closed pipe; the unbuffered one had left the c in the pipe. */
    CHECK_EQ(fgetc(stream), buffered ? EOF : 'c');
    fclose(stream);
  }
}

TEST(wide_characters_of_one_byte) {
  wchar_t line[8];
  FILE* stream = holding("", "w+");
  CHECK(fwide(stream, 0) == 0 && fputws(L"a\x81\nb", stream) == 4 && fwide(stream, -1) == 1);
  CHECK_FAILS(fputwc(0x8141, stream), WEOF, EILSEQ);
  rewind(stream);
  CHECK(fgetws(line, 8, stream) && wcscmp(line, L"a\x81\n") == 0);
  CHECK(ungetwc(0x8141, stream) == WEOF && ungetwc('c', stream) == 'c');
  CHECK(fgetws(line, 8, stream) && wcscmp(line, L"cb") == 0 && !fgetws(line, 8, stream));
}

SCENARIO(wide_characters_of_two_bytes) {
  extern int _mb_cur_max;
  wchar_t line[8];
  FILE* stream = holding("", "w+,type=memory");
  CHECK_EQ(fputws(L"\x8141z", stream), 2);
  /* A lead byte alone, a pair with a zero trail byte, and a pair whose first byte is no lead byte. */
  for (const wchar_t* bad = L"\x81\x8100\x4141"; *bad; ++bad) CHECK_FAILS(fputwc(*bad, stream), WEOF, EILSEQ);
  fwrite("\x81\0y\x81", 1, 4, stream);
  rewind(stream);
  CHECK_EQ(fgetwc(stream), 0x8141);
  _mb_cur_max = 2;
  CHECK(ungetwc(0x81, stream) == WEOF && ungetwc(0x8242, stream) == 0x8242 && fgetwc(stream) == 0x8242);
  ungetwc('q', stream);
  /* A double-byte character needs both push-back places, and q holds one. */
  CHECK_FAILS(ungetwc(0x8242, stream), WEOF, ERT_UNGETFULL);
  CHECK_EQ(fgetwc(stream), 'q');
  /* This line starts with z and then meets 81 00. The whole pair is used up, so the next call
     starts at y, and the lone lead byte at the end of the file raises no error. */
  CHECK_FAILS(fgetws(line, 8, stream), NULL, EILSEQ);
  CHECK(fgetws(line, 8, stream) && wcscmp(line, L"y") == 0 && !ferror(stream));
}

/* The buffer takes 4096 bytes at a time: the lead byte at 4095 comes a fill before its trail byte, and the CR
 * at 8191 a fill before its LF. */
SCENARIO(double_byte_characters_across_fills) {
  enum { kFill = 4096 };
  static char text[2 * kFill + 3];
  static wchar_t line[kFill];
  memset(text, 'a', sizeof text);
  memcpy(text + kFill - 1, "\x82\xA0", 2);
  memcpy(text + 2 * kFill - 3, "\x88\x9F\r\n\x81\x40", 6);
  write_file("file", text, sizeof text);
  FILE* stream = fopen("file", "r");
  CHECK(fgetws(line, kFill, stream) && wcslen(line) == kFill - 1 && line[kFill - 2] == 'a');
  CHECK(fgetwc(stream) == 0x82A0 && ftell(stream) == kFill + 1);
  CHECK(fgetws(line, kFill, stream) && wcslen(line) == kFill - 2);
  /* From 4097 through 8188 there are 4092 letters, so 0x889F has index 4092 and the line feed
     4093. */
  CHECK(line[kFill - 4] == 0x889F && wcscmp(line + kFill - 3, L"\n") == 0);
  CHECK(fgetwc(stream) == 0x8140 && fgetwc(stream) == WEOF && ftell(stream) == sizeof text);
}
