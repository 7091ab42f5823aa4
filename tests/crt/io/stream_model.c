/* Streams against a plain array of bytes: the file's. */
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "check.h"

/* Drives streams with random reads, writes and moves, does the same to an array of bytes, and
   compares the two. `run_model` picks a step, the step changes `model` and the stream alike, and
   `ftell` must then agree; at the end the closed file is read back as a whole. The model is one
   static object, so `start_empty` or `start_with_lines` must bring it in line with the file before
   a run. Two further tests leave the model out and check text translation against results worked
   out beforehand. */
enum { kCapacity = 40000, kLargestTransfer = 9000, kCtrlZ = 26 };

static const struct Buffering {
  int kind;
  size_t size;
} kBufferings[] = {{_IONBF, 0}, {_IOFBF, 1}, {_IOFBF, 2},    {_IOFBF, 3},
                   {_IOLBF, 7}, {_IOFBF, 0}, {_IOLBF, 4096}, {_IOFBF, 10000}};

/* A text stream reads CR LF as LF and writes LF as CR LF; its positions are offsets in `bytes` even so. */
static struct {
  /* A write starts at 40000 at the latest and brings up to 9000 bytes, which double if all are LF
     in a text stream: hence 40000 + 18000. */
  char bytes[kCapacity + 2 * kLargestTransfer], pushed[2];
  long size, position, pushed_count;
  int appends, text;
  enum { kFree, kReading, kWriting } direction;
} model;

static long random_size(void) { return 1 + random_below(random_below(8) ? 20 : kLargestTransfer); }

/* A Ctrl-Z would end a text file if it came last. */
static char random_byte(void) {
  if (!model.text) return random_below(16) ? random_below(256) : '\n';
  unsigned kind = random_below(16);
  return kind > 1 ? "abcdefghijklmnop"[kind] : "\n\r"[kind];
}

/* Bytes pushed back come first, the latest one foremost. Plain char must be unsigned here, or byte
   255 would look like EOF. */
static int model_byte(void) {
  if (model.pushed_count) return model.pushed[--model.pushed_count];
  if (model.position == model.size) return EOF;
  char byte = model.bytes[model.position++];
  if (model.text && byte == '\r' && model.position < model.size && model.bytes[model.position] == '\n')
    byte = model.bytes[model.position++];
  return byte;
}

static void model_write(const char* data, long size) {
  if (model.appends) model.position = model.size;
  for (long i = 0; i < size; ++i) {
    if (model.text && data[i] == '\n') model.bytes[model.position++] = '\r';
    model.bytes[model.position++] = data[i];
  }
  if (model.position > model.size) model.size = model.position;
}

/* A text stream moves by an offset only from the start, and not beyond the end. */
static int seek(FILE* stream) {
  long here = model.position - model.pushed_count;
  long target = random_below(4) ? random_below(model.size + 1) : random_below(kCapacity) / 4088 * 4088;
  int origin = random_below(3);
  if (model.text && origin == SEEK_CUR && !model.pushed_count)
    target = here;
  else if (model.text && origin == SEEK_END)
    target = model.size;
  else if (model.text)
    origin = SEEK_SET, target = target < model.size ? target : model.size;
  /* The offset from SEEK_END needs the size from before the seek: with 100 bytes and target 4088
     it is 3988, but it would be 0 once `size` had grown. */
  long offset = target - (origin == SEEK_CUR ? here : origin == SEEK_END ? model.size : 0);
  /* The gap needs no filling, as `start_empty` left zeros there. A text stream's target never
     exceeds the size. */
  if (target > model.size) model.size = target;
  model.position = target;
  return fseek(stream, offset, origin);
}

/* Makes the stream ready for either direction. A flush drops pushed-back bytes and keeps the
   position behind them, while fgetpos counts them as unread, so case 2 subtracts them; `seek` sets
   the position itself. */
static int reposition(FILE* stream) {
  int result;
  fpos_t place;
  switch (random_below(5)) {
    case 0: result = fflush(stream); break;
    case 1: result = fflush(NULL); break;
    case 2:
      result = fgetpos(stream, &place);
      rewind(stream);
      result |= fsetpos(stream, &place);
      model.position -= model.pushed_count;
      break;
    default: result = seek(stream);
  }
  model.pushed_count = 0;
  model.direction = kFree;
  return CHECK_EQ(result, 0);
}

static int write_something(FILE* stream) {
  static char data[kLargestTransfer];
  /* C allows a write straight after a read only if that read met the end of the file. No
     pushed-back byte can be left then, as ungetc clears the flag. */
  if (model.direction == kReading && !feof(stream)) return reposition(stream);
  /* Skipping the step counts as success; it keeps writes within `bytes`. */
  if ((model.appends ? model.size : model.position) > kCapacity) return 1;
  long size = random_below(2) ? 1 : random_size();
  for (long i = 0; i < size; ++i) data[i] = random_byte();
  model_write(data, size);
  model.direction = kWriting;
  if (size > 1) return CHECK_EQ(fwrite(data, 1, size, stream), size);
  return random_below(4) ? CHECK_EQ(fputc(*data, stream), *data) : CHECK_EQ(fputwc(*data, stream), *data);
}

static int wide_to_byte(wint_t wide) { return wide == WEOF ? EOF : (int)wide; }

static int read_something(FILE* stream) {
  static char expected[kLargestTransfer], actual[kLargestTransfer + 1];
  if (model.direction == kWriting) return reposition(stream);
  model.direction = kReading;
  clearerr(stream);
  int how = random_below(5);
  if (how == 0) return CHECK_EQ(fgetc(stream), model_byte());
  if (how == 1) return CHECK_EQ(wide_to_byte(fgetwc(stream)), model_byte());
  if (how == 2) {
    /* The model holds two bytes at most, and no more than lie before the position, or the expected
       `ftell` would fall below zero. */
    if (model.pushed_count == 2 || model.pushed_count == model.position) return 1;
    char byte = model.pushed[model.pushed_count++] = random_byte();
    return CHECK_EQ(ungetc(byte, stream), byte);
  }
  /* The loop asks for no byte beyond `size`, so `byte` ends as EOF only if the read ran into the
     end. Reading 5 bytes where exactly 5 are left must not set feof. */
  long size = random_size(), count = 0;
  int byte = 0, by_line = how == 3;
  while (count < size && !(by_line && byte == '\n') && (byte = model_byte()) != EOF) expected[count++] = byte;
  int done = by_line ? CHECK_EQ(!fgets(actual, size + 1, stream), !count) && CHECK(!count || !actual[count])
                     : CHECK_EQ(fread(actual, 1, size, stream), count);
  return done && CHECK(memcmp(actual, expected, count) == 0) && CHECK_EQ(!!feof(stream), byte == EOF);
}

/* The file holds what the model holds already. */
static void run_model(const char* name, const char* mode, const struct Buffering* buffering) {
  static char contents[sizeof model.bytes + 1];
  model.appends = *mode == 'a';
  model.position = model.appends ? model.size : 0;
  model.pushed_count = 0;
  model.direction = kFree;
  model.text = !strchr(mode, 'b');
  FILE* stream = fopen(name, mode);
  if (buffering) CHECK_EQ(setvbuf(stream, NULL, buffering->kind, buffering->size), 0);
  int steps = buffering && buffering->size < 10 && buffering->kind != _IONBF ? 400 : 3000;
  /* The first mismatch ends the run, since model and stream have parted and later steps would
     prove nothing. */
  for (int held = 1; held && steps--;) {
    int choice = random_below(7);
    held = (choice < 3   ? read_something
            : choice < 6 ? write_something
                         : reposition)(stream) &&
           CHECK_EQ(ftell(stream), model.position - model.pushed_count);
  }
  CHECK_EQ(fclose(stream), 0);
  stream = fopen(name, "rb");
  /* `contents` has one byte more than the model can hold, so even then a longer file gives a
     different count. */
  CHECK_EQ(fread(contents, 1, sizeof contents, stream), model.size);
  CHECK(memcmp(contents, model.bytes, model.size) == 0);
  fclose(stream);
}

/* What a binary stream seeks to beyond the end is zeros. */
static void start_empty(const char* name) {
  memset(model.bytes, 0, sizeof model.bytes);
  model.size = 0;
  if (*name) write_file(name, "", 0);
}

TEST(disk_streams_follow_the_model) {
  for (size_t i = 0; i < COUNT_OF(kBufferings); ++i) {
    start_empty("disk");
    run_model("disk", "w+b", &kBufferings[i]);
    /* Appending keeps what a file holds, so file and model must both be emptied again. */
    start_empty("disk");
    run_model("disk", "a+b", &kBufferings[i]);
  }
}

TEST(memory_streams_follow_the_model) {
  for (int round = 0; round < 4; ++round) {
    start_empty("");
    run_model("memory", "w+b,type=memory", NULL);
  }
  start_empty("");
  run_model("appended", "a+b,type=memory", NULL);
}

/* Lines of up to 60 bytes, ended by LF, by CR LF or by either; now and then a CR stands alone. */
static void start_with_lines(const char* name, const char* line_ends) {
  model.size = 0;
  while (model.size < kCapacity / 2) {
    for (unsigned length = random_below(60); length--;)
      model.bytes[model.size++] = random_below(30) ? 'a' + random_below(26) : '\r';
    /* Each letter is one chance: "nnr" gives LF two times in three, "nrr" CR LF two times in
       three. */
    const char* end = line_ends[random_below(strlen(line_ends))] == 'n' ? "\n" : "\r\n";
    memcpy(model.bytes + model.size, end, strlen(end));
    model.size += strlen(end);
  }
  write_file(name, model.bytes, model.size);
}

TEST(text_streams_follow_the_model) {
  for (size_t i = 0; i < COUNT_OF(kBufferings); ++i) {
    start_with_lines("text", "n");
    run_model("text", "r+", &kBufferings[i]);
    start_with_lines("text", "r");
    run_model("text", "r+", &kBufferings[i]);
    start_with_lines("text", "nnr");
    run_model("text", "r+", &kBufferings[i]);
    start_with_lines("text", "nrr");
    run_model("text", "a+", &kBufferings[i]);
    start_empty("text");
    run_model("text", "w+", &kBufferings[i]);
  }
}

/* Works out what a text stream should give. Only a Ctrl-Z in the last place is cut, and that comes
   first: CR LF Ctrl-Z becomes LF, while CR Ctrl-Z becomes a lone CR. */
static size_t translate(const char* raw, size_t size, char* text) {
  size_t length = 0;
  if (size && raw[size - 1] == kCtrlZ) --size;
  for (size_t i = 0; i < size; ++i)
    if (raw[i] != '\r' || i + 1 == size || raw[i + 1] != '\n') text[length++] = raw[i];
  return length;
}

/* By bytes, by pairs or by lines. */
static size_t read_all(FILE* stream, int how, char* text) {
  size_t length = 0, count;
  if (how == 0)
    for (int byte; (byte = fgetc(stream)) != EOF;) text[length++] = byte;
  if (how == 1)
    while ((count = fread(text + length, 1, 2, stream))) length += count;
  if (how == 2)
    while (fgets(text + length, 4, stream)) length += strlen(text + length);
  return length;
}

/* Every file of up to four of the bytes that matter, through buffers that put an edge after each. */
TEST(text_input_holds_on_every_buffer_edge) {
  for (size_t size = 0; size <= 4; ++size)
    for (unsigned pattern = 0; pattern < 1u << 2 * size; ++pattern) {
      char raw[4], expected[4], actual[16];
      /* Two bits choose each byte, the lowest pair the first: at size 3, pattern 36 is binary 10
         01 00 and gives CR LF Ctrl-Z. */
      for (size_t i = 0; i < size; ++i) raw[i] = "\r\n\32x"[pattern >> 2 * i & 3];
      write_file("text", raw, size);
      size_t length = translate(raw, size, expected);
      for (size_t i = 0; i < 5; ++i) {
        FILE* stream = fopen("text", "r");
        setvbuf(stream, NULL, kBufferings[i].kind, kBufferings[i].size);
        for (int how = 0; how < 3; ++how, rewind(stream))
          if (!CHECK_EQ(read_all(stream, how, actual), length) || !CHECK(!memcmp(actual, expected, length)) ||
              !CHECK(feof(stream) && !ferror(stream)))
            return;
        fclose(stream);
      }
    }
}

TEST(text_positions_are_offsets_in_the_file) {
  enum { kLength = 12000 };
  static char text[kLength], raw[2 * kLength];
  static long offsets[kLength + 1];
  for (int i = 0; i < kLength; ++i) {
    text[i] = "\n\n\rabc"[random_below(6)];
    offsets[i + 1] = offsets[i] + (text[i] == '\n' ? 2 : 1);
    /* The CR must be stored first: a byte of width one overwrites it, an LF leaves it in front.
       For "a\n" the offsets are 0, 1, 3 and the bytes a, CR, LF. */
    raw[offsets[i]] = '\r';
    raw[offsets[i + 1] - 1] = text[i];
  }
  for (size_t i = 0; i < COUNT_OF(kBufferings); ++i) {
    FILE* stream = fopen("text", "w+");
    setvbuf(stream, NULL, kBufferings[i].kind, kBufferings[i].size);
    CHECK_EQ(fwrite(text, 1, 100, stream), 100);
    CHECK_EQ(ftell(stream), offsets[100]);
    CHECK_EQ(fwrite(text + 100, 1, kLength - 100, stream), kLength - 100);
    for (int round = 0; round < 20; ++round) {
      int at = random_below(kLength - 20);
      CHECK_EQ(fseek(stream, offsets[at], SEEK_SET), 0);
      for (int end = at + 20; at < end; ++at) {
        if (!CHECK_EQ(fgetc(stream), text[at]) || !CHECK_EQ(ftell(stream), offsets[at + 1])) return;
        /* A seek by zero must neither lose nor repeat a byte, which the next turn would show. */
        if (random_below(3) == 0) CHECK_EQ(fseek(stream, 0, SEEK_CUR), 0);
      }
    }
    fclose(stream);
    size_t size;
    CHECK(memcmp(read_file("text", &size), raw, offsets[kLength]) == 0);
    CHECK_EQ(size, offsets[kLength]);
  }
}
