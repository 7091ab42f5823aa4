#include <assert.h>
#include <fcntl.h>
#include <malloc.h>
#include <process.h>
#include <qel/runtime.h>
#include <qel/sys.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "check.h"

static void write_text(const char* name, const char* text) { write_file(name, text, strlen(text)); }

TEST(error_texts) {
  CHECK_STR(strerror(ERT_NOENT), "No such file or directory");
  CHECK_STR(strerror(5), "");
  errno = ERT_HOSTERR, _doserrno = 32;
  CHECK_STR(strerror(errno), "Host error 32");
  CHECK_STR(_strerror("open"), "open: Host error 32\n");
  char prefix[101] = {0};
  CHECK_STR(_strerror(memset(prefix, 'x', 100)) + 93, "x: Host error 32\n");
}

static void* refuse(_Heap heap, size_t size) { return (void)heap, (void)size, NULL; }

/* On a thread that has not asked for an error text before, so that it has no buffer for one yet. */
static void ask_without_memory(void* unused) {
  void* (*allocate)(_Heap, size_t) = _umalloc_ptr;
  errno = ERT_NOENT;
  _umalloc_ptr = refuse;
  const char* text = strerror(ERANGE);
  const char* line = _strerror("open");
  _umalloc_ptr = allocate;
  CHECK_STR(text, "Result out of range");
  CHECK_STR(line, "open: No such file or directory\n");
  (void)unused;
}

TEST(error_texts_need_no_memory) { _SysWaitThread(_beginthread(ask_without_memory, NULL, 0, NULL)); }

/* A message about memory is due when there is none: not for the run-time, nor for the system's library, on
 * which the host does its work. */
SCENARIO(messages_are_read_without_memory) {
  starve_system_library();
  const char* text = strerror(ERANGE);
  feed_system_library();
  CHECK_STR(text, "Result out of range");
}

TEST(nlspath_is_searched_in_order) {
  static const char* const cases[][2] = {{"NLSPATH=%l_%t.%c-%q%N", "by parts"},
                                         {"NLSPATH=missing\\%N;%L.msg;100%%", "by name"},
                                         {"NLSPATH=100%%", "appended"},
                                         {"NLSPATH=;%L.msg", "Result out of range"},
                                         {"NLSPATH=missing/", "Result out of range"},
                                         {"NLSPATH=%", "Result out of range"}};
  write_text("de_DE.850-qelmsg40.msg", "5002 by parts\n");
  write_text("de_DE.850.msg", "# comment\r\n50021 other\r\n5002 by name\r\n");
  write_text("100%qelmsg40.msg", "5002 appended");
  _putenv("LANG=de_DE.850");
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    _putenv(cases[i][0]);
    CHECK_STR(strerror(ERANGE), cases[i][1]);
  }
  static char too_long[2000] = "NLSPATH=";
  strcpy((char*)memset(too_long + 8, 'x', 1900) + 1900, ";%L.msg");
  _putenv(too_long);
  CHECK_STR(strerror(ERANGE), "by name");
  _putenv("NLSPATH");
}

static volatile int fetched[3];
static void fetch(void* done) {
  CHECK_STR(strerror(ERANGE), "Result out of range");
  *(volatile int*)done = 1;
}

/* Only a file is a message file: the open of a pipe waits for a writer, and a device may never end. Each is
 * passed over for the next name. */
TEST(message_files_are_files) {
  static const char* const kLocales[COUNT_OF(fetched)] = {"LANG=pipe", "LANG=/dev/zero", "LANG=folder"};
  CHECK_EQ(make_fifo("pipe"), 0);
  _SysCreateDir("folder");
  _putenv("NLSPATH=%L");
  for (size_t i = 0; i < COUNT_OF(kLocales); ++i) {
    _putenv(kLocales[i]);
    _beginthread(fetch, NULL, 65536, (void*)&fetched[i]);
    for (int waited = 0; !fetched[i] && waited < 2000; waited += 10) _SysSleep(10);
    CHECK(fetched[i]);
    /* Lets a thread go that waits in the open of the pipe. */
    open_fifo_to_write("pipe");
  }
  _putenv("NLSPATH");
  _putenv("LANG");
}

TEST(messages_go_to_the_message_handle) {
  int handle = _open("log", O_WRONLY | O_CREAT, S_IWRITE);
  CHECK_EQ(_set_crt_msg_handle(999), 2);
  CHECK_EQ(_set_crt_msg_handle(handle), handle);
  _PrintErrMsg(ERT_NOMEM, NULL, 0);
  _PrintErrMsg(4000, NULL, 0);
  CHECK_STR(read_file("log", NULL), "Not enough memory\r\n\r\n");
  _set_crt_msg_handle(2);
}

TEST(a_buffer_grows_until_the_message_fits) {
  char insert[600] = {0}, *buffer;
  const char* inserts[] = {memset(insert, 'i', 599)};
  unsigned size = 0, length;
  write_text("own.msg", "7 <%1>%%\n");
  CHECK_EQ(_SysGetMessage(inserts, 1, &buffer, &size, 7, "own.msg", &length), 0);
  CHECK(size == 768 && length == 602);
  CHECK_STR(buffer + 599, "i>%");
}

TEST(a_message_file_is_read_in_pieces) {
  // A comment as long as a piece, a message longer than one, and one after it.
  static char text[12000] = "#";
  memset(text + 1, 'c', 4094);
  text[4095] = '\n';
  memcpy(text + 4096, "9 ", 2);
  memset(text + 4098, 'm', 5000);
  strcpy(text + 9098, "\n10 after\n");
  write_text("long.msg", text);
  char* buffer;
  unsigned size = 0, length;
  CHECK_EQ(_SysGetMessage(NULL, 0, &buffer, &size, 9, "long.msg", &length), 0);
  CHECK(length == 5000 && buffer[0] == 'm' && buffer[4999] == 'm');
  free(buffer), size = 0;
  CHECK_EQ(_SysGetMessage(NULL, 0, &buffer, &size, 10, "long.msg", &length), 0);
  CHECK_STR(buffer, "after");
}

SCENARIO(assertion) { assert(1 + 1 == 3); }

SCENARIO(oversized_message) {
  char insert[300] = {0};
  _PrintErrMsg(ERT_HOSTERR, (const char*[]){memset(insert, 'i', 299)}, 1);
}
