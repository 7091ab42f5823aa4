/*
 * Tests catopen, catgets and catclose on catalogue files that are built in memory as structures
 * and written to disk. Most tests start from kFile, either whole, cut short or with one field
 * damaged, and first_text does one open, read and close for them. NLSPATH and LANG steer the
 * search; they belong to the whole process and outlast a test that does not reset them. The later
 * tests use threads, which report through shared counters and flags.
 */
#include <io.h>
#include <nl_types.h>
#include <process.h>
#include <qel/sys.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"

#define FAILURE ((nl_catd)-1)

struct Record {
  unsigned short number, length;
  unsigned offset;
};

/* The header takes 28 bytes and each set 4 + 2 * 8 = 20, so the texts begin at 28 + 40 = 68. That
   puts "one" at 68, "two" at 72 and "top" at 76. Message 0 of set 3 has length 0 and points at 71,
   the terminator of "one". */
static const struct File {
  unsigned magic;
  unsigned short set_count, highest_set;
  char unused[20];
  struct {
    unsigned short number, count;
    struct Record records[2];
  } sets[2];
  char texts[12];
} kFile = {
    505, 2, 3, "", {{1, 2, {{1, 3, 68}, {5, 3, 72}}}, {3, 2, {{65535, 3, 76}, {0, 0, 71}}}}, "one\0two\0top"};

static const char kDefault[] = "default";

TEST(texts_are_found_by_set_and_number) {
  /* Pairs of set and number: sets below, between and above those present, then numbers likewise.
     The last, 65536, would become 0 if cut to 16 bits and wrongly find the empty message 0 of set
     3. */
  static const int missing[][2] = {{0, 0}, {2, 1}, {4, 1}, {-1, 1},   {1, -1},
                                   {1, 0}, {1, 2}, {1, 6}, {3, 65536}};
  write_file("good.cat", &kFile, sizeof kFile);
  nl_catd catalogue = catopen("good.cat", 0);
  char* first = catgets(catalogue, 1, 1, kDefault);
  /* A second open of the same file gives the same descriptor, and its close must leave the first
     open usable. */
  CHECK(catopen("good.cat", 0) == catalogue && catclose(catalogue) == 0);
  /* Texts that have not been asked for yet must still be found after the program closes all its
     streams. */
  _fcloseall();
  CHECK_STR(catgets(catalogue, 1, 5, kDefault), "two");
  CHECK_STR(catgets(catalogue, 3, 65535, kDefault), "top");
  CHECK_STR(catgets(catalogue, 3, 0, kDefault), "");
  CHECK(catgets(catalogue, 1, 1, kDefault) == first && strcmp(first, "one") == 0);
  for (size_t i = 0; i < COUNT_OF(missing); ++i)
    CHECK_FAILS(catgets(catalogue, missing[i][0], missing[i][1], kDefault), kDefault, ERT_NOMSG);
  /* _flushall gives the number of open streams, so 3 means that only the standard ones are left. */
  CHECK(catclose(catalogue) == 0 && _flushall() == 3);
  CHECK_FAILS(catgets(FAILURE, 1, 1, kDefault), kDefault, ERT_BADHANDLE);
  CHECK_FAILS(catclose(NULL), -1, ERT_BADHANDLE);
}

/* The text of set 1's first message, or null when the catalogue does not open. */
static const char* first_text(const char* name, const void* file, size_t size) {
  static char text[16];
  if (file) write_file(name, file, size);
  nl_catd catalogue = catopen(name, 0);
  if (catalogue == FAILURE) return NULL;
  /* The text is copied before the close, after which the catalogue's own memory may no longer be
     used. */
  strcpy(text, catgets(catalogue, 1, 1, kDefault));
  catclose(catalogue);
  return text;
}

TEST(the_search) {
  _SysCreateDir("de");
  write_file("de/DE-850.app", &kFile, sizeof kFile);
  write_file("here", &kFile, sizeof kFile);
  _putenv("LANG=de_DE.850");
  /* With this LANG, %l is "de", %t is "DE" and %c is "850", so the last pattern turns "app" into
     de/DE-850.app. */
  _putenv("NLSPATH=here;missing/%N;%l/%t-%c.%N");
  CHECK(first_text("app", NULL, 0) && first_text("here", NULL, 0) && first_text("de\\DE-850.app", NULL, 0));
  /* The file `here` exists, yet the entry without %N must not serve it for every name. */
  CHECK_FAILS(catopen("other", 0), FAILURE, ENOENT);
  /* A name that has a directory in it is taken as a path and not searched for, though "app" alone
     is found. */
  CHECK_FAILS(catopen(".\\app", 0), FAILURE, ENOENT);

  /* This open gives a descriptor without texts: catgets returns the default and leaves errno
     alone, and the close succeeds. */
  nl_catd none = catopen("here", NL_CAT_LOCALE);
  CHECK_FAILS(catgets(none, 1, 1, kDefault), kDefault, 0);
  CHECK_EQ(catclose(none), 0);
}

TEST(damaged_files) {
  /* Each length from 0 to 67 cuts the header or the tables, so the file is refused. With three
     bytes of text it opens, but "one" lacks its terminator and the default comes back. */
  for (size_t size = 0; size < offsetof(struct File, texts); ++size) CHECK(!first_text("bad", &kFile, size));
  CHECK_STR(first_text("bad", &kFile, offsetof(struct File, texts) + 3), kDefault);

  struct File files[7];
  for (size_t i = 0; i < COUNT_OF(files); ++i) files[i] = kFile;
  /* The first four changes spoil the file as a whole: its magic, a highest set below set 3, a set
     number used twice, and more records than the file holds. The last three spoil one message, by
     a length that does not end at a terminator or an offset outside the file, so the catalogue
     opens and only that message falls back to the default. */
  files[0].magic = 506;
  files[1].highest_set = 2;
  files[2].sets[1].number = 1;
  files[3].sets[1].count = 65535;
  files[4].sets[0].records[0].length = 2;
  files[5].sets[0].records[0].offset = 1000;
  files[6].sets[0].records[0].offset = -1;
  CHECK_FAILS(first_text("bad", files, sizeof kFile), NULL, 0);
  for (size_t i = 1; i < 4; ++i) CHECK(!first_text("bad", files + i, sizeof kFile));
  for (size_t i = 4; i < 7; ++i) CHECK_STR(first_text("bad", files + i, sizeof kFile), kDefault);
  CHECK_EQ(_flushall(), 3);
}

static volatile int opened;
static void open_pipe(void* unused) {
  const char* text = first_text("pipe", NULL, 0);
  CHECK(text && strcmp(text, "one") == 0);
  opened = 1;
  (void)unused;
}

/* A pipe or a device is passed over for the next name: the open of a pipe waits for a writer, and a device
 * may never end. */
TEST(only_files_are_catalogues) {
  CHECK_EQ(make_fifo("pipe"), 0);
  _SysCreateDir("files");
  write_file("files/pipe", &kFile, sizeof kFile);
  write_file("files/zero", &kFile, sizeof kFile);
  _putenv("NLSPATH=%N;/dev/%N;files/%N");
  _beginthread(open_pipe, NULL, 65536, NULL);
  /* The wait is bounded, and the thread is not joined, because it would hang in the open if the
     pipe were not passed over. */
  for (int waited = 0; !opened && waited < 2000; waited += 10) _SysSleep(10);
  CHECK(opened);
  /* Lets a thread go that waits in the open of the pipe. */
  open_fifo_to_write("pipe");
  CHECK_STR(first_text("zero", NULL, 0), "one");
  CHECK_FAILS(catopen("\\dev\\zero", 0), FAILURE, ENOENT);
  _putenv("NLSPATH=");
}

enum { kThreads = 8 };
static volatile int wrong_texts;

static void open_and_close(void* name) {
  for (int i = 0; i < 5000; ++i) {
    nl_catd catalogue = catopen(name, 0);
    if (strcmp(catgets(catalogue, 1, 5, kDefault), "two") != 0 || catclose(catalogue) != 0)
      __atomic_add_fetch(&wrong_texts, 1, __ATOMIC_SEQ_CST);
  }
}

/* Each thread opens and closes a catalogue of its own, and every call changes the cache of them all. */
TEST(threads_open_and_close_catalogues) {
  static char names[kThreads][8];
  int threads[kThreads];
  struct File small = kFile; /* quick to load */
  small.sets[1].records[0].number = 1;
  for (int i = 0; i < kThreads; ++i) {
    sprintf(names[i], "own%d", i);
    write_file(names[i], &small, sizeof small);
  }
  _putenv("NLSPATH=%N");
  /* Each search of the cache then meets others' catalogues first. */
  write_file("held", &small, sizeof small);
  nl_catd held = catopen("held", 0);
  for (int i = 0; i < kThreads; ++i) threads[i] = _beginthread(open_and_close, NULL, 65536, names[i]);
  for (int i = 0; i < kThreads; ++i) _SysWaitThread(threads[i]);
  CHECK_EQ(wrong_texts, 0);
  CHECK_EQ(catclose(held), 0);
  _putenv("NLSPATH=");
}

enum { kMessages = 1000 };
static nl_catd shared;

static void read_all(void* start) {
  for (int i = 0; i < kMessages; ++i) {
    /* 7 and 1000 have no common factor, so each thread meets every number once; start 3 gives 3,
       10, 17 and so on. */
    int number = (i * 7 + (int)(size_t)start) % kMessages;
    char expected[8];
    sprintf(expected, "%05d", number);
    if (strcmp(catgets(shared, 1, number, kDefault), expected) != 0)
      __atomic_add_fetch(&wrong_texts, 1, __ATOMIC_SEQ_CST);
  }
}

/* Threads read the texts of one catalogue, each in another order, so that they read them from its file at the
 * same time. */
TEST(threads_read_one_catalogue) {
  /* The records begin at byte 32 and the texts at 32 + 8 * 1000 = 8032, six bytes apart, so text
     10 lies at 8092. */
  static struct {
    unsigned magic;
    unsigned short set_count, highest_set;
    char unused[20];
    unsigned short number, count;
    struct Record records[kMessages];
    char texts[kMessages][6];
  } file = {505, 1, 1, "", 1, kMessages};
  int threads[kThreads];
  for (int i = 0; i < kMessages; ++i) {
    file.records[i] = (struct Record){i, 5, offsetof(__typeof__(file), texts[i])};
    sprintf(file.texts[i], "%05d", i);
  }
  write_file("shared", &file, sizeof file);
  shared = catopen("shared", 0);
  wrong_texts = 0;
  for (int i = 0; i < kThreads; ++i) threads[i] = _beginthread(read_all, NULL, 65536, (void*)(size_t)i);
  for (int i = 0; i < kThreads; ++i) _SysWaitThread(threads[i]);
  CHECK_EQ(wrong_texts, 0);
  CHECK_EQ(catclose(shared), 0);
}

/* A path that is cut to fit names another file: the pattern or the locale that makes it is passed over. */
TEST(names_too_long_are_not_cut) {
  /* The name is 1016 characters of "./" and then "cut.cat", 1023 in all, and it names an existing
     file. Adding "app" or "x" makes it longer; cut back to 1023 characters, it would open cut.cat. */
  static char pattern[1100] = "NLSPATH=", locale[1100] = "LANG=";
  char name[1030] = "";
  while (strlen(name) < 1023 - strlen("cut.cat")) strcat(name, "./");
  strcat(name, "cut.cat");
  write_file("cut.cat", &kFile, sizeof kFile);

  _putenv(strcat(strcat(pattern, name), "%N"));
  CHECK_FAILS(catopen("app", 0), FAILURE, ENOENT);
  _putenv(strcat(strcat(locale, name), "x"));
  _putenv("NLSPATH=%L");
  CHECK_FAILS(catopen("app", 0), FAILURE, ENOENT);
  _putenv("NLSPATH=");
  _putenv("LANG=");
}
