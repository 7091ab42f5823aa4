/*
 * Times stdio by the byte, by the block and by the line. Each writing workload leaves the file
 * that the reading one after it opens, so the order in main matters. Opening and closing are in
 * the time, and with them the last flush.
 */
#include <stdio.h>

#include "bench.h"

enum { kBytes = 4000000, kRecords = 200000, kRecordSize = 100, kLines = 200000 };

static void put_bytes(void) {
  FILE* stream = fopen("bytes", "wb");
  /* fputc keeps the low byte, so 255 is written as well; fgetc gives it back as 255, not as EOF,
     and the reading loop goes on to the end. */
  for (int i = 0; i < kBytes; ++i) fputc(i, stream);
  fclose(stream);
}

static void get_bytes(void) {
  FILE* stream = fopen("bytes", "rb");
  while (fgetc(stream) != EOF) continue;
  fclose(stream);
}

static void write_records(void) {
  static char record[kRecordSize];
  FILE* stream = fopen("records", "wb");
  for (int i = 0; i < kRecords; ++i) fwrite(record, sizeof record, 1, stream);
  fclose(stream);
}

static void read_records(void) {
  static char record[kRecordSize];
  FILE* stream = fopen("records", "rb");
  while (fread(record, sizeof record, 1, stream)) continue;
  fclose(stream);
}

static void put_lines(void) {
  static const char line[] = "A line of text, about as long as the lines of a program or of a letter are.\n";
  FILE* stream = fopen("lines", "w");
  /* Starting up to 49 characters in gives lines of 76 down to 27 characters, each still ending in
     the newline. */
  for (int i = 0; i < kLines; ++i) fputs(line + i % 50, stream);
  fclose(stream);
}

static void get_lines(void) {
  char line[256];
  FILE* stream = fopen("lines", "r");
  while (fgets(line, sizeof line, stream)) continue;
  fclose(stream);
}

int main(void) {
  bench_writing("byte I/O: fputc", "bytes", put_bytes);
  bench("byte I/O: fgetc", get_bytes);
  bench_writing("block I/O: fwrite of 100 bytes", "records", write_records);
  bench("block I/O: fread of 100 bytes", read_records);
  bench_writing("+text I/O: fputs", "lines", put_lines);
  bench("+text I/O: fgets", get_lines);
  return 0;
}
