#include <fcntl.h>
#include <fstream.h>
#include <io.h>
#include <new.h>
#include <process.h>
#include <qel/host.h>
#include <qel/sys.h>
#include <stdio.h>
#include <stdiostream.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "check.h"

static unsigned disk_space = ~0u;

HostError HostWrite(HostHandle handle, const void* data, unsigned size, unsigned* count) {
  enum { kWrite = 4 };
  if (handle > 2) {
    if (size > disk_space) size = disk_space;
    disk_space -= size;
  }
  *count = linux_call(kWrite, handle, (long)data, size);
  return HOST_OK;
}

TEST(open_modes) {
  static const struct {
    int mode;
    const char *of_absent, *of_present;  // after writing "x"; null when opening fails
  } cases[] = {{ios::out, "x", "x"},
               {ios::app, "x", "oldx"},
               {ios::out | ios::ate, "x", "oldx"},
               {ios::in | ios::out, "x", "xld"},
               {ios::in | ios::out | ios::trunc, "x", "x"},
               {ios::in | ios::trunc, 0, "old"},
               {ios::out | ios::mustexist, 0, "x"},
               {ios::out | ios::exclusive, "x", 0},
               {ios::out | ios::mustexist | ios::exclusive, 0, 0},
               {ios::binary, 0, 0}};
  char name[] = "a";
  for (const auto& test : cases)
    for (int present = 0; present < 2; ++present, ++*name) {
      if (present) write_file(name, "old", 3);
      const char* expected = present ? test.of_present : test.of_absent;
      fstream file(name, test.mode);
      CHECK_EQ(file.good(), expected != 0);
      file << 'x';
      file.close();
      if (expected) CHECK_STR(read_file(name, 0), expected);
    }
}

TEST(agrees_with_an_array) {
  static const int buffer_sizes[] = {-1, 0, 1, 2, 9, 50};
  for (int buffer_size : buffer_sizes)
    for (int binary = 0; binary < 2; ++binary) {
      static char model[4096];
      char area[50], block[80];
      int size = 0, position = 0;
      fstream file;
      if (buffer_size >= 0) file.setbuf(area, buffer_size);
      file.open("model", ios::in | ios::out | ios::trunc | (binary ? ios::binary : 0));
      for (int step = 0; step < 600; ++step) {
        int n = 1 + random_below(buffer_size < 0 ? sizeof block : 12), target = random_below(size + 1);
        switch (random_below(6)) {
          case 0:
          case 1:
            if (position + n > int(sizeof model)) break;
            for (int i = 0; i < n; ++i)
              model[position + i] = binary ? random_below(256) : 'a' + random_below(26);
            file.write(model + position, n);
            if ((position += n) > size) size = position;
            break;
          case 2:
            file.read(block, n);
            CHECK_EQ(file.gcount(), n < size - position ? n : size - position);
            CHECK(memcmp(block, model + position, file.gcount()) == 0);
            position += file.gcount();
            file.clear();
            break;
          case 3:
            n % 2 ? file.seekg(target - position, ios::cur) : file.seekg(target - size, ios::end);
            position = target;
            break;
          case 4: file.seekp(position = target); break;
          case 5: CHECK_EQ(file.tellg(), position);
        }
        if (!CHECK(file.good())) return;
      }
      file.close();
      size_t stored;
      CHECK(memcmp(read_file("model", &stored), model, size) == 0 && int(stored) == size);
    }
}

// Appended output goes to the end whatever the position was when it was written.
TEST(position_after_appending) {
  write_file("append", "old", 3);
  fstream file("append", ios::in | ios::app | ios::binary);
  CHECK(file.seekg(1) && file.get() == 'l');
  file << "xy";
  CHECK_EQ(file.tellp(), 5);
  file.close();
  CHECK_STR(read_file("append", 0), "oldxy");
}

TEST(text_positions_with_either_line_end) {
  static char bytes[3000];
  static int positions[sizeof bytes];
  int size = 0, count = 0;
  for (; size < 2900; ++count) {
    positions[count] = size;
    static const char* const pieces[] = {"x", "\n", "\r\n"};
    const char* piece = pieces[random_below(3)];
    size += strlen(strcpy(bytes + size, piece));
  }
  bytes[size++] = '\x1A';
  write_file("text", bytes, size);

  ifstream in("text");
  for (int i = 0; i < count; ++i) {
    if (i % 7 == 1 && !CHECK_EQ(in.tellg(), positions[i])) return;
    /* Telling gives the input back to the file: telling again must find the same place. */
    if (i % 11 == 2 && !(CHECK_EQ(in.tellg(), positions[i]) && CHECK_EQ(in.tellg(), positions[i]))) return;
    CHECK_EQ(in.get(), bytes[positions[i]] == 'x' ? 'x' : '\n');
  }
  CHECK_EQ(in.tellg(), size - 1); /* before the final Ctrl-Z, which reading hid */
  CHECK_EQ(in.get(), EOF);
}

// A program's own buffer takes part in each move, also in the one that telling the position makes.
TEST(derived_buffer_syncs_before_telling) {
  struct Counted : filebuf {
    int sync() override { return ++syncs, filebuf::sync(); }
    int syncs = 0;
  };
  write_file("counted", "ab\r\ncd\r\n", 8);
  Counted buffer;
  istream in(buffer.open("counted", ios::in));
  CHECK(in.get() == 'a' && in.tellg() == 1 && buffer.syncs == 1);
  CHECK(in.get() == 'b' && in.get() == '\n' && in.tellg() == 4 && buffer.syncs == 2 && in.get() == 'c');
}

TEST(full_disk) {
  for (unsigned space = 0; space < 7; ++space) {
    ofstream out("full");
    disk_space = space;
    CHECK_FAILS((out << "ab\ncd\n" << flush).rdstate(), ios::badbit, ERT_NOSPACE);
    disk_space = ~0u;
    out.close();
    CHECK(out.good());
    CHECK_STR(read_file("full", 0), "ab\r\ncd\r\n");
  }

  ofstream out("full", ios::binary);
  int handle = out.rdbuf()->fd();
  out << "abc";
  disk_space = 1;
  out.close();
  disk_space = ~0u;
  CHECK(out.fail() && !out.is_open() && !_is_fd_open(handle));
}

// A static object's destructor may still write to a file stream that was destroyed before it. The stream
// then has no buffer and refuses the output, as any stream without one does.
TEST(destroyed_stream_refuses_output) {
  alignas(ofstream) static unsigned char storage[sizeof(ofstream)];
  ofstream* out = new (storage) ofstream("destroyed");
  *out << "kept";
  out->~ofstream();
  *out << "lost" << 42 << 'x' << endl;
  CHECK(out->fail());
  CHECK_STR(read_file("destroyed", 0), "kept");
}

TEST(handles) {
  ofstream first("handle");
  errno = EDOM;
  first << "one ";
  int handle = first.detach();
  CHECK_EQ(errno, EDOM);
  ofstream(handle) << "two";
  CHECK_STR(read_file("handle", 0), "one two");
  CHECK(ifstream(handle).fail());
}

// A pipe cannot take back what was read ahead: a write after reading drops it, as the C library does.
TEST(writing_after_reading_a_pipe) {
  int ends[2];
  make_pipe(ends);
  _write(ends[1], "12 34\n", 6);
  char name[32];
  sprintf(name, "/proc/self/fd/%d", ends[0]);
  fstream both(name, ios::in | ios::out);
  int number;
  CHECK(both >> number && number == 12);
  CHECK(both << "ok" << flush);
  _write(ends[1], "!", 1);
  char back[8] = "";
  CHECK_EQ(_read(ends[0], back, sizeof back), 3);
  CHECK_STR(back, "ok!");
  _close(ends[0]);
  _close(ends[1]);
}

TEST(over_a_c_stream) {
  write_file("c", "012345", 6);
  FILE* file = fopen("c", "r+b");
  {
    stdiostream base(file);
    iostream stream(base.rdbuf());
    stream << "xy";
    CHECK(stream.get() == '2' && stream.peek() == '3' && stream.tellg() == 3);
    CHECK(stream.peek() == '3' && stream.putback('2').get() == '2' && stream.get() == '3');
    stream.peek();
    stream << 'z';
  }
  CHECK_STR(read_file("c", 0), "xy23z5");
  fclose(file);
}

// The C stream's positions are offsets in the file whatever its line ends, so input is never read twice.
TEST(over_a_c_text_stream_with_bare_line_feeds) {
  write_file("lf", "one\ntwo\r\nthree\nfour", 19);
  FILE* file = fopen("lf", "r");
  {
    stdiostream base(file);
    iostream stream(base.rdbuf());
    char word[8];
    CHECK(stream >> word && stream.tellg() == 3 && stream.tellg() == ftell(file));
    CHECK(stream >> word && strcmp(word, "two") == 0 && stream.sync() == 0 && ftell(file) == 8);
    CHECK(stream.seekg(2, ios::cur) && stream >> word && strcmp(word, "hree") == 0);
    CHECK(stream >> word && strcmp(word, "four") == 0);
  }
  fclose(file);
}

// A thread writes numbered lines to cout, flushing each or not, while the program ends.
SCENARIO(writer_at_the_end) {
  _dup2(_open("written", O_WRONLY | O_CREAT | O_TRUNC | O_TEXT, S_IREAD | S_IWRITE), 1);
  static volatile bool started;
  auto write_lines = [](void* flushing) {
    for (long line = 0;; ++line) {
      cout << line;
      flushing ? cout << endl : cout << '\n';
      started = true;
    }
  };
  _beginthread(write_lines, nullptr, 65536, strcmp(test_arguments[2], "endl") == 0 ? &disk_space : nullptr);
  while (!started) _SysSleep(1);
  _SysSleep(5);
  exit(0);
}

// The end of the process may stop the writer anywhere, but what reached the file must not go out again.
TEST(exit_while_a_thread_writes) {
  static const char* const flushings[] = {"endl", "newline"};
  for (const char* flushing : flushings)
    for (int round = 0; round < 4; ++round) {
      if (!CHECK_EQ(
              _spawnl(P_WAIT, test_arguments[0], test_arguments[0], "writer_at_the_end", flushing, NULL), 0))
        return;
      const char* text = read_file("written", 0);
      long line = 0;
      for (char* end; *text; text = end + 2, ++line)
        if (strtol(text, &end, 10) != line || strncmp(end, "\r\n", 2) != 0) break;
      // Only the last line may be cut short.
      if (!CHECK(!strchr(text, '\n'))) CHECK_EQ(strtol(text, nullptr, 10), line);
    }
}
