/* A broad workload, during which the host refuses one allocation or write, or all from that one on. Every
 * call must then either do its job or say that it failed. The script `sweep` runs it for each choice. */
#include <locale.h>
#include <malloc.h>
#include <process.h>
#include <qel/runtime.h>
#include <qel/sys.h>
#include <regex.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <wchar.h>

#include "check.h"

/* Runs files, text and process on a heap of its own while chosen host requests fail, and checks
   after each stage that the heaps are still sound. The host services defined here stand in front
   of the real ones: they ask is_refused, which counts requests against REFUSE, and then fail or
   pass the call on through REAL. The heap draws its memory through the same HostAllocMem, so
   mallocs are counted too. WORKS ties the halves together, since a failure is accepted once
   refusals is above zero. */
static int requests, refusals;

/* Also called while the library starts, so it uses nothing that needs setting up. */
static int is_refused(void) {
  const char* setting;
  if (HostScanEnv("REFUSE", &setting)) return 0;
  /* The count is atomic because threads make requests too. REFUSE=3 refuses the third request
     alone, REFUSE=3+ the third and those after it; the plus sign sorts below the digits, so it
     ends the number. */
  int first = 0, request = __atomic_add_fetch(&requests, 1, __ATOMIC_SEQ_CST);
  while (*setting >= '0') first = first * 10 + (*setting++ - '0');
  if (*setting == '+' ? request < first : request != first) return 0;
  /* Counted before the message goes out, so a refusal met while writing it does not announce
     itself again. */
  if (refusals++ == 0) say("refused\n");
  return 1;
}

/* The services have the same names here, so a direct call would come back to the wrapper; the
   address is fetched from the host library instead. */
static void* real(const char* name) {
  HostModule host;
  void* address = NULL;
  HostLoadModule(NULL, 0, "libqelhost.so", &host);
  HostQueryProcAddr(host, 0, name, &address);
  return address;
}

#define REAL(service) ((__typeof__(&service))real(#service))

HostError HostAllocMem(void** base, unsigned size, unsigned flags) {
  return is_refused() ? HOST_ERROR_NO_MEMORY : REAL(HostAllocMem)(base, size, flags);
}

HostError HostSetMem(void* address, unsigned size, unsigned flags) {
  return is_refused() ? HOST_ERROR_NO_MEMORY : REAL(HostSetMem)(address, size, flags);
}

HostError HostCreateEventSem(HostEventSem* event, unsigned flags, int posted) {
  return is_refused() ? HOST_ERROR_NO_MEMORY : REAL(HostCreateEventSem)(event, flags, posted);
}

/* The disk fills up half way through. */
HostError HostWrite(HostHandle handle, const void* data, unsigned size, unsigned* count) {
  /* Handle 2 is neither counted nor cut. A refused write of 9 bytes passes on 4 and reports
     through count what was written, with no error code. */
  return REAL(HostWrite)(handle, data, handle != 2 && is_refused() ? size / 2 : size, count);
}

/* Never more than is asked for, so that nearly every malloc goes to the host. */
static void* get_exactly(_Heap heap, size_t* size, int* clean) {
  void* memory;
  (void)heap, (void)clean;
  /* Leaves *size as it was, so the heap gains no spare room to serve later requests from. */
  return HostAllocMem(&memory, *size, HOST_MEM_COMMIT | HOST_MEM_READ | HOST_MEM_WRITE) ? NULL : memory;
}

static void give_back(_Heap heap, void* memory, size_t size) { (void)heap, (void)size, HostFreeMem(memory); }

/* A call may fail, but only once the host has refused something. */
#define WORKS(condition) ((condition) || (CHECK(refusals > 0 && #condition), 0))

static void round_trip(FILE* stream) {
  enum { kLines = 900 };
  if (!WORKS(stream)) return;
  int written = 0;
  while (written < kLines && WORKS(fprintf(stream, "%2$d %1$.1f\n", written * 0.5, written) > 0)) ++written;
  int complete = written == kLines && WORKS(fflush(stream) == 0);
  if (!complete) CHECK(errno == ENOMEM || errno == ERT_HOSTERR || errno == ERT_STREAMERR);

  /* Whatever reached the file is a beginning of what was written. */
  rewind(stream);
  char line[32], expected[32];
  int read = 0;
  while (fgets(line, sizeof line, stream)) {
    sprintf(expected, "%d %.1f\n", read, read * 0.5);
    /* Compares as far as the line read goes, so a last line cut to "45" passes against "450
       225.0". A carriage return ends the comparison. */
    CHECK(strncmp(line, expected, strcspn(line, "\r")) == 0);
    ++read;
  }
  if (complete) CHECK_EQ(read, kLines);
  WORKS(fclose(stream) == 0);
}

static void files(void) {
  round_trip(fopen("disk.txt", "w+"));
  round_trip(fopen("in-memory", "w+b,type=memory"));
  round_trip(tmpfile());
  FILE* stream = fopen("first.txt", "w");
  if (WORKS(stream) && WORKS(stream = freopen("second.txt", "w", stream)))
    WORKS(fputws(L"left open\n", stream) >= 0);
  WORKS(tmpnam(NULL));
  char* path = _fullpath(NULL, "disk.txt", 0);
  WORKS(path);
  free(path);
}

static void text(void) {
  int point, sign;
  const char* digits = _ecvt(1.5, 3, &point, &sign);
  if (WORKS(digits)) CHECK_STR(digits, "150");
  const char* message = strerror(ERANGE);
  if (WORKS(message)) CHECK_STR(message, "Result out of range");
  const char* date = ctime(&(time_t){0});
  if (WORKS(date)) CHECK_STR(date, "Thu Jan  1 00:00:00 1970\n");

  static char subject[3000];
  regex_t regex;
  regmatch_t match;
  int code = regcomp(&regex, "(a|b)*[[:digit:]]?$", REG_EXTENDED);
  if (code == 0) {
    code = regexec(&regex, memset(subject, 'a', sizeof subject - 1), 1, &match, 0);
    /* The subject is 2999 letters and the zero that static storage leaves at the end, so the match
       has to span 2999. */
    if (code == 0) CHECK_EQ(match.rm_eo - match.rm_so, sizeof subject - 1);
    regfree(&regex);
  }
  if (!WORKS(code == 0)) CHECK_EQ(code, REG_ESPACE);

  if (WORKS(setlocale(LC_ALL, "xx_SB"))) CHECK_STR(localeconv()->decimal_point, ",");
  setlocale(LC_ALL, "C");
}

static void in_thread(void* unused) { (void)unused, WORKS(puts("from a thread") >= 0); }
static void do_nothing(void) {}

static void process(void) {
  static char settings[20][8];
  for (int i = 0; i < 20; ++i) {
    sprintf(settings[i], "V%d=1", i);
    if (!WORKS(_putenv(settings[i]) == 0)) CHECK_EQ(errno, ENOMEM);
  }
  /* The additions above, whether they worked or not, must leave the existing variables in place. */
  CHECK(getenv("PATH"));
  WORKS(atexit(do_nothing) == 0);
  _SignalHandler previous = signal(SIGUSR1, SIG_IGN);
  if (!WORKS(previous != SIG_ERR)) CHECK_EQ(errno, ENOMEM);
  CHECK(previous == SIG_ERR || previous == SIG_DFL);
  _SysWaitThread(_beginthread(in_thread, NULL, 0, NULL));
  int status = system("exit 3");
  if (WORKS(status != -1)) CHECK_EQ(status, 3);
  _tfree(_tmalloc(100000));
  free(realloc(calloc(10, 10), 5000));
}

TEST(workload) {
  static char control[_HEAP_MIN_SIZE] __attribute__((aligned(16)));
  _Heap heap = _ucreate(control, sizeof control, 1, _HEAP_REGULAR, get_exactly, give_back);
  if (!WORKS(heap)) return;
  /* From here on, this thread's plain malloc calls inside the stages use the heap under test. */
  _udefault(heap);
  void (*const stages[])(void) = {files, text, process};
  for (size_t i = 0; i < COUNT_OF(stages); ++i) {
    stages[i]();
    _heapmin();
    CHECK(_uheapchk(heap) <= _HEAPEMPTY && _uheapchk(_reg_heap) == _HEAPOK);
  }
}
