/*
 * Opens, runs and closes converters found along LOCPATH, and looks up code-set identifiers, using
 * folders, lists, tables and linked modules that the tests create themselves. The search test
 * makes the folders and sets LOCPATH, and the tests after it depend on both and rewrite single
 * files as needed, so their order matters. Tables turn bytes straight into bytes, while two code
 * sets with shifts meet through UCS-2, one module decoding to it and another encoding from it. The
 * scenario at the end sets up its own folders and path.
 */
#include <iconv.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"

#define NONE ((iconv_t)-1)
/* The text must be a literal or an array, since sizeof a pointer would give the wrong length. Zero
   bytes inside it are written, the final one is not. */
#define WRITE_TEXT(name, text) write_file(name, text, sizeof text - 1)
/* The table of code-set identifiers, with `count` records: those by name, then those by identifier. */
#define CCSID_TABLE(count)   \
  struct {                   \
    char unused[24];         \
    unsigned by_name, by_id; \
    struct {                 \
      char name[12];         \
      int id;                \
    } records[count];        \
  }

static void make_folder(const char* name) {
  enum { kMakeDirectory = 39 };
  linux_call(kMakeDirectory, (long)name, 0777, 0);
}

static void link_module(const char* module, const char* name) {
  enum { kLink = 83 };
  char path[4096];
  sprintf(path, "%s/crt/locale/converters/%s", getenv("TEST_BUILD"), module);
  CHECK_EQ(linux_call(kLink, (long)path, (long)name, 0), 0);
}

/* Upper-cases; 0x80 maps to 0xFF, and "_" to 0x1A. */
static void write_table(const char* name, const char* options, size_t size) {
  /* The six option bytes come first and the map starts at 32, so a whole table takes 32 + 256 =
     288 bytes. A smaller size writes a table that is cut short. */
  char table[288] = "";
  memcpy(table, options, 6);
  for (int c = 0; c < 256; ++c)
    table[32 + c] = c >= 'a' && c <= 'z' ? c - 32 : c == 0x80 ? 0xFF : c == '_' ? 0x1A : c;
  write_file(name, table, size);
}

static int opens(const char* to, const char* from) {
  /* A successful open and close must leave errno alone, which shows as EDOM still being there at
     the end. */
  errno = EDOM;
  iconv_t converter = iconv_open(to, from);
  return converter != NONE && CHECK_EQ(iconv_close(converter), 0) && CHECK_EQ(errno, EDOM);
}

TEST(nothing_to_be_found) {
  static char long_path[300] = "LOCPATH=";
  CHECK_FAILS(iconv_open("UCS-2", "UCS-2"), NONE, ERT_INVAL);
  CHECK_FAILS(iconv_open("a", "b"), NONE, ERT_INVAL);
  CHECK_FAILS(iconv(NULL, NULL, NULL, NULL, NULL), (size_t)-1, ERT_BADHANDLE);
  CHECK_FAILS(iconv_close(NONE), -1, ERT_BADHANDLE);
  CHECK_FAILS(iconv_open(memset(calloc(5000, 1), 'x', 4999), "b"), NONE, ERT_NAMELEN);
  /* The name starts after the 8 characters of "LOCPATH=", and the rest of the array stays zero and
     ends the string. */
  memset(long_path + 8, 'x', 250);
  _putenv(long_path);
  CHECK_FAILS(iconv_open("a", "b"), NONE, ERT_NAMELEN);
  CHECK(cstoccsid("a") == 0 && !ccsidtocs(1));
}

/* The later tests use these files. */
TEST(the_search) {
  /* Parents stand before the folders inside them, because each call makes a single level. */
  static const char* const folders[] = {"iconv",      "iconvTab",      "uconvTab",    "more",
                                        "more/iconv", "more/iconvTab", "iconvTab/A_B"};
  for (size_t i = 0; i < COUNT_OF(folders); ++i) make_folder(folders[i]);
  /* The first folder does not exist and the empty entry stands for the current one, so the search
     must pass over a failure and still reach "more". */
  _putenv("LOCPATH=missing;;more");
  link_module("decode-0E", "iconv/SO_UCS-2");
  link_module("decode-0F", "more/iconv/SI_UCS-2.dll");
  link_module("encode", "iconv/encoder");
  /* A direct module is asked before the way through UCS-2. This one rejects the pair because
     neither name is empty, and that ends the search: SO to REFUSED fails, although SI to REFUSED,
     with no direct module, succeeds. */
  link_module("encode", "iconv/SO_REFUSED");
  WRITE_TEXT("uconvTab/ucs.als", "# UTF\r\nUNICODE  ISO10646 #SO\r\n\x1A");
  /* The entry after "#" must stay hidden, a tab separates as well as a space, and the entry after
     the line "; x" must not be found. */
  WRITE_TEXT(
      "iconv/iconv.lst",
      "LONELY\nUCS-2_SO encoder # UCS-2_HIDDEN encoder\r\nUCS-2_REFUSED\tencoder\n; x\nUCS-2_LATE encoder");
  WRITE_TEXT("iconvTab/iconv.lst", "A_LISTED table\nA_OUTSIDE ../outside\nA_NOTHING #table\n");
  write_table("iconvTab/table", "s\0\0\0\0", 288);
  /* The file exists and is well formed, so OUTSIDE can fail only because its entry leads out of
     the folder. */
  write_table("outside", "s\0\0\0\0", 288);
  write_table("iconvTab/A_B/C", "s\0\0\0\0", 288);
  /* One byte short of a whole table. */
  write_table("iconvTab/A_SHORT", "s\0\0\0\0", 287);
  write_table("iconvTab/A_KIND", "t\0\0\0\0", 288);
  write_table("iconvTab/A_LATER", "t\0\0\0\0", 288);
  /* The table of this name in the first folder has an unknown kind, and unlike a module that
     refuses, it does not stop the search, so this one is used. */
  write_table("more/iconvTab/A_LATER", "s\0\0\0\0", 288);

  /* Each pair is the target and then the source. Names match in either case, but the modifier does
     not: "@fine" opens and "@FINE" fails. */
  static const char* const found[][2] = {{"ucs-2", "so"}, {"unicode-1", "SI"}, {"UCS-2@fine", "SO"},
                                         {"SO", "UCS-2"}, {"SO", "si"},        {"listed", "a"},
                                         {"later", "a"},  {"REFUSED", "SI"}};
  static const char* const missing[][2] = {
      {"UTF", "SO"},     {"UCS-2@FINE", "SO"}, {"SO@x", "UCS-2"},
      {"listed@x", "A"}, {"HIDDEN", "UCS-2"},  {"LATE", "UCS-2"},
      {"REFUSED", "SO"}, {"SI", "SO"},         {"OUTSIDE", "A"},
      {"NOTHING", "A"},  {"SHORT", "A"},       {"KIND", "A"},
      {"B/C", "A"},      {"B\\C", "A"},        {"LATER", "../more/iconvTab/A"},
      {"SO", "UNICODE:"}};
  for (size_t i = 0; i < COUNT_OF(found); ++i)
    if (!CHECK(opens(found[i][0], found[i][1]))) say(found[i][0]);
  for (size_t i = 0; i < COUNT_OF(missing); ++i)
    if (!CHECK_FAILS(iconv_open(missing[i][0], missing[i][1]), NONE, ERT_INVAL)) say(missing[i][0]);
}

TEST(tables) {
  static const struct {
    const char *options, *input;
    size_t room;
    const char* output;
    int result, error;
  } cases[] = {
      {"s\1\xFF\1?\x1A", "a\x80_", 9, "A\xFF\x1A", 0, 0},
      {"s\0\0\0\0", "abcdefghij", 4, "ABCD", -1, ERT_OUTFULL},
      {"2\1\xFF\0\0",
       "a\x80"
       "b",
       9, "A", -1, EILSEQ},
      {"2\1\xFF\0\0", "a\x80", 1, "A", -1, EILSEQ},
      {"2\1\xFF\0\0", "ab\x80", 1, "A", -1, ERT_OUTFULL},
      {"2\0\xFF\1?\x1A", "_\x80_", 3, "?\xFF?", 2, 0},
  };
  /* With room for one byte, "a\x80" reports the bad second byte rather than the full output, while
     "ab\x80" reports the full output, as b itself is valid. In the last case both "_" become 0x1A
     and then "?", so the result is 2, the number of substitutions. */
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    write_table("iconvTab/A_T", cases[i].options, 288);
    iconv_t converter = iconv_open("t", "a");
    char text[10] = "", *input = (char*)cases[i].input, *output = text;
    /* Every byte stored stands for one byte read, so the length of the expected output also tells
       how far the input must have moved, even after an error. */
    size_t left = strlen(input), room = cases[i].room, done = strlen(cases[i].output);
    CHECK_FAILS(iconv(converter, &input, &left, &output, &room), (size_t)cases[i].result, cases[i].error);
    CHECK_STR(text, cases[i].output);
    CHECK(input == cases[i].input + done && left == strlen(input) && output == text + done &&
          room == cases[i].room - done);
    CHECK_EQ(iconv(converter, NULL, NULL, NULL, NULL), 0);
    iconv_close(converter);
  }
}

/* The same text in both code sets with shifts. It ends unshifted. */
static size_t make_text(char* so, char* si, size_t letters) {
  size_t size = 0;
  for (int shifted = 0; letters--; ++size) {
    /* The count has already been lowered here, so 0 means the last letter, which gets a shift only
       to return to the unshifted state. A letter adds at most two bytes, so 4000 letters fit in
       8000. */
    if (letters == 0 ? shifted : random_below(4) == 0) {
      shifted = !shifted;
      so[size] = shifted ? 0x0E : 0x0F;
      si[size] = so[size] ^ 1;
      ++size;
    }
    so[size] = si[size] = 'a' + random_below(26);
  }
  return size;
}

TEST(the_pivot_in_pieces) {
  static char so[8000], si[8000], result[8000];
  for (int round = 0; round < 200; ++round) {
    int whole = round < 2;
    size_t size = make_text(so, si, whole ? 4000 : 60);
    iconv_t converter = iconv_open("SO", round % 2 ? "SI" : "SO");
    char *input = round % 2 ? si : so, *end = input + size, *output = result;
    while (input < end) {
      /* Both limits may be 0, so a call may make no progress. Running out of room is the one error
         allowed, and the loop goes on from wherever the pointers were left. */
      size_t left = whole ? size : random_below(end - input + 1), room = whole ? size : random_below(8);
      if (iconv(converter, &input, &left, &output, &room) && !CHECK_EQ(errno, ERT_OUTFULL)) return;
    }
    /* The encoder writes a shift just before the letter that needs it, as make_text does, so the
       bytes must agree exactly and not merely in meaning. */
    CHECK((size_t)(output - result) == size && !memcmp(result, so, size));
    iconv_close(converter);
  }
}

TEST(the_pivot_stops_and_resets) {
  char text[20] = "",
       *input =
           "a\x0F"
           "b\x80",
       *output = text;
  size_t left = 4, room = sizeof text, none = 0;
  iconv_t converter = iconv_open("SO", "SI");
  CHECK_FAILS(iconv(converter, &input, &left, &output, &room), (size_t)-1, EILSEQ);
  CHECK(left == 1 && *input == '\x80');
  /* The output is still shifted after b. Without room for the closing shift the reset must fail
     and keep that state, so that the next call can write 0x0F. */
  CHECK_FAILS(iconv(converter, NULL, NULL, &output, &none), (size_t)-1, ERT_OUTFULL);
  CHECK_EQ(iconv(converter, NULL, NULL, &output, &room), 0);
  /* The count is still 1 from the call that stopped at 0x80, which is just right for this one
     letter. */
  input = "c";
  CHECK_EQ(iconv(converter, &input, &left, &output, &room), 0);
  CHECK_STR(text,
            "a\x0E"
            "b\x0F"
            "c");
  iconv_close(converter);

  /* This encoder knows only row 0, so it is the one that finds the fault. */
  write_table("iconvTab/UCS-2_ROW0", "2\1\4\0\0", 288);
  converter = iconv_open("ROW0", "SI");
  input =
      "a\x0F"
      "bc";
  left = 4;
  /* The letter b becomes 0x400 + 'b', and its row byte 4 is the value the table's options mark as
     a fault. The input must point at b although the decoder had already read it. */
  CHECK_FAILS(iconv(converter, &input, &left, &output, &room), (size_t)-1, EILSEQ);
  CHECK_STR(input, "bc");
  iconv_close(converter);
}

TEST(damaged_lists) {
  /* The zero written out in the literal is among the bytes drawn; the one that ends the literal is
     left out by the - 1 below. */
  static const char bytes[] = "AA_X #;\n\n\0";
  char list[600];
  for (int round = 0; round < 40; ++round) {
    for (size_t i = 0; i < sizeof list; ++i)
      list[i] = round % 4 ? bytes[random_below(sizeof bytes - 1)] : 'x';
    memcpy(list + random_below(8), "\nA_X ", 5);
    /* The cut may fall anywhere, even at 0, so entries end halfway and files may be empty. */
    write_file("iconvTab/iconv.lst", list, random_below(sizeof list));
    CHECK_FAILS(iconv_open("X", "A"), NONE, ERT_INVAL);
  }
}

TEST(identifiers) {
  CCSID_TABLE(6)
  file = {"",
          3,
          3,
          {{"zed", -2000000000},
           {"Alpha", 0x0A0D},
           {"unterminated", 2000000000},
           {"Alpha", 0x0A0D},
           {"unterminated", 2000000000},
           {"zed", -2000000000}}};
  /* Each count would pass a careless check: 4 + 3 is one more than the six records, 0x10000003 *
     16 wraps to 48 in 32 bits, the size of three records, and -3 + 3 wraps to 0. */
  static const unsigned false_counts[] = {4, 0x10000003, -3};
  /* The header alone takes 32 bytes, so this file is too short and the search must go on to the
     one under "more". */
  write_file("iconv/ccsid.tbl", &file, 31);
  for (size_t i = 0; i < COUNT_OF(false_counts); ++i) {
    file.by_name = false_counts[i];
    write_file("more/iconv/ccsid.tbl", &file, sizeof file);
    CHECK(cstoccsid("Alpha") == 0 && !ccsidtocs(0x0A0D));
  }
  file.by_name = 3;
  write_file("more/iconv/ccsid.tbl", &file, sizeof file);
  CHECK(cstoccsid("ALPHA") == 0x0A0D && cstoccsid("Zed") == -2000000000 && cstoccsid("beta") == 0 &&
        !ccsidtocs(1));
  CHECK_STR(ccsidtocs(-2000000000), "zed");
  /* The name fills all 12 bytes and leaves no room for a terminator, so it comes back cut to 11. */
  CHECK_STR(ccsidtocs(2000000000), "unterminate");
}

/* The alias text and the identifiers stay with the process, which may destroy the heap that was the default
 * at their first use. */
SCENARIO(tables_outlive_the_default_heap) {
  static _Alignas(16) char memory[1 << 16];
  CCSID_TABLE(2) file = {"", 1, 1, {{"Alpha", 0x0A0D}, {"Alpha", 0x0A0D}}};
  make_folder("iconv");
  make_folder("uconvTab");
  _putenv("LOCPATH=.");
  link_module("decode-0E", "iconv/SO_UCS-2");
  WRITE_TEXT("uconvTab/ucs.als", "UNICODE");
  write_file("iconv/ccsid.tbl", &file, sizeof file);
  /* The first lookups below must run while this heap is the default, or the test would prove
     nothing. */
  _Heap own = _ucreate(memory, sizeof memory, 1, _HEAP_REGULAR, NULL, NULL), outer = _udefault(own);
  CHECK(opens("unicode", "so") && cstoccsid("alpha") == 0x0A0D);
  _udefault(outer);
  CHECK_EQ(_udestroy(own, 1), 0);
  /* Overwriting the old heap makes a pointer left into it show up as wrong names in the checks
     that follow. */
  memset(memory, 0x5A, sizeof memory);
  CHECK(opens("unicode", "so") && cstoccsid("alpha") == 0x0A0D);
  CHECK_STR(ccsidtocs(0x0A0D), "Alpha");
  printf("written before the end\n");
}
