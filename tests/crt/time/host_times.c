/* File times, and a clock that the test sets. */
#include <fcntl.h>
#include <io.h>
#include <qel/host.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/timeb.h>
#include <sys/utime.h>

#include "check.h"

static HostDateTime host_clock = {12, 0, 0, 25, 29, 2, 2000};

HostError HostGetDateTime(HostDateTime* now) {
  *now = host_clock;
  return HOST_OK;
}

static long linux_modification_time(const char* name) {
  enum { kStat64 = 195, kModificationTime = 18 };
  long status[24];
  linux_call(kStat64, (long)name, (long)status, 0);
  return status[kModificationTime];
}

TEST(no_record_means_now) {
  write_file("file", "x", 1);
  CHECK_EQ(_utime("file", NULL), 0);
  CHECK_EQ(linux_modification_time("file"), 951825600);
}

TEST(a_file_gets_the_true_time_in_every_zone) {
  static const char* const zones[] = {"TZ=UTC", "TZ=EST5EDT,4,1,0,7200,10,-1,0,7200,3600", "TZ=IST-5:30"};
  write_file("file", "x", 1);
  for (size_t i = 0; i < COUNT_OF(zones); ++i) {
    _putenv(zones[i]);
    _tzset();
    struct utimbuf times = {946746000 + 2 * i, 962467200 + 2 * i};
    struct stat status;
    CHECK_EQ(_utime("file", &times), 0);
    CHECK_EQ(linux_modification_time("file"), times.modtime);
    CHECK(_stat("file", &status) == 0 && status.st_atime == times.actime && status.st_mtime == times.modtime);
  }
  CHECK_STR(read_file("file", NULL), "x");
}

TEST(a_file_above_2_gib_gets_its_times) {
  int handle = _open("huge", O_WRONLY | O_CREAT | O_BINARY, S_IREAD | S_IWRITE);
  _lseek(handle, 0x7FFFFFFF, SEEK_SET);
  int grown = _write(handle, "xy", 2) == 2;
  _close(handle);
  if (!grown) skip("the file system holds no file this large");
  CHECK_EQ(_utime("huge", &(struct utimbuf){946746000, 962467200}), 0);
  CHECK_EQ(linux_modification_time("huge"), 962467200);
  remove("huge");
}

TEST(failures) {
  CHECK_FAILS(_utime("missing", NULL), -1, ERT_NOENT);
  write_file("file", "x", 1);
  CHECK_FAILS(_utime("file", &(struct utimbuf){0, 962467200}), -1, ERT_ACCESS);
  CHECK_EQ(_doserrno, HOST_ERROR_BAD_PARAMETER);
  _chmod("file", S_IREAD);
  CHECK_FAILS(_utime("file", NULL), -1, ERT_ACCESS);
  CHECK_EQ(_doserrno, HOST_ERROR_ACCESS_DENIED);
}

TEST(only_the_double_forms_go_on_after_2038) {
  _putenv("TZ=UTC");
  _tzset();
  host_clock.year = 2040;
  struct timeb now;
  CHECK(__time(NULL) == 2214129600.0 && time(NULL) == -1);
  CHECK(_ftime(&now)->time == -1 && now.millitm == 250);
}
