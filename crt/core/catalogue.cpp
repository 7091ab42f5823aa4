// Message catalogues. The file is a header, then for each set a head and its message records, then the
// texts, each with a terminator. Texts are read when they are first asked for. Nothing in it is trusted.
#include <langinfo.h>
#include <locale.h>
#include <nl_types.h>
#include <process.h>
#include <qel/sys.h>
#include <stdlib.h>
#include <string.h>

#include "core/catalogue.h"
#include "core/guard.h"
#include "core/nls_path.h"
#include "io/stream.h"

namespace {

constexpr uint32_t kMagic = 505;
constexpr int kNoCatalogue = -1;  // as a reference count: every text is the default one
constexpr char kDefaultPattern[] = ".\\%N";

struct Header {
  uint32_t magic;
  uint16_t set_count, highest_set;
  char unused[20];
};

struct SetHead {
  uint16_t number, record_count;
};

struct MessageRecord {
  uint16_t number, length;
  uint32_t offset;  // 0 where the set has no such message
};

// Both tables are indexed by message number.
struct Set {
  unsigned message_count;
  MessageRecord* records;
  char** texts;
};

}  // namespace

struct _Catalogue {
  char* name;
  FILE* stream;
  Header header;
  Set* sets;
  int references;
  int process;
};

namespace {

const nl_catd kFailure = reinterpret_cast<nl_catd>(-1);

// The catalogues that catopen hands out again. Filled from the front. The lock guards it, the reference
// counts and the reading of texts: threads may open, read and close catalogues at the same time.
nl_catd cache[10];
size_t cached_count;
_CrtSem cache_lock;

// ---- Finding the file ----

// Only a file can be a catalogue, since its texts are read at their offsets. The open of a pipe would wait
// for a writer, and a device such as a terminal would be read; a test-only open touches neither.
bool is_pipe_or_device(const char* path) {
  HostHandle handle;
  unsigned taken, type;
  if (_SysOpenFile(HOST_OPEN_IF_EXISTS, HOST_ACCESS_READ | HOST_DENY_NONE | HOST_TEST_ONLY, HOST_NO_INHERIT,
                   path, &handle, &taken))
    return false;
  bool other = _SysQueryHType(handle, &type) == HOST_OK && type != HOST_TYPE_FILE;
  _SysCloseFile(handle);
  return other;
}

FILE* open_file(const char* path) { return is_pipe_or_device(path) ? nullptr : fopen(path, "rb"); }

FILE* open_by_patterns(const char* list, const NlsNames& names) {
  while (list) {
    Text pattern = next_nls_pattern(list);
    char path[1024];
    // A path cut to fit would name another file.
    auto [length, names_file] =
        expand_nls_pattern(pattern.length ? pattern : Text{"%N", 2}, names, path, sizeof path);
    if (!names_file || length >= sizeof path) continue;
    if (FILE* stream = open_file(path)) return stream;
  }
  return nullptr;
}

// Without a locale it goes by LANG.
FILE* search(const char* name, const char* locale) {
  NlsNames names(name, locale ?: getenv("LANG") ?: "");
  if (const char* codeset = locale && !names.codeset.length ? nl_langinfo(CODESET) : nullptr)
    names.codeset = {codeset, strlen(codeset)};
  const char* list = getenv("NLSPATH");
  FILE* stream = list && *list ? open_by_patterns(list, names) : nullptr;
  return stream ?: open_by_patterns(kDefaultPattern, names);
}

// ---- Reading it ----

template <class T>
bool read_items(FILE* stream, T* items, size_t count = 1) {
  return fread(items, sizeof(T), count, stream) == count;
}

template <class T>
bool allocate(T*& table, size_t count) {
  table = static_cast<T*>(calloc(count, sizeof(T)));
  return table || fail(ERT_NOMEM, false);
}

bool index_records(Set& set, const MessageRecord* records, size_t count) {
  unsigned highest = 0;
  for (size_t i = 0; i < count; ++i) highest = max<unsigned>(highest, records[i].number);
  if (!allocate(set.records, highest + 1) || !allocate(set.texts, highest + 1)) return false;
  set.message_count = highest + 1;
  for (size_t i = 0; i < count; ++i) set.records[records[i].number] = records[i];
  return true;
}

bool load_set(_Catalogue& catalogue) {
  SetHead head;
  if (!read_items(catalogue.stream, &head)) return false;
  if (head.number > catalogue.header.highest_set || catalogue.sets[head.number].records)
    return fail(ERT_INVAL, false);
  if (head.record_count == 0) return true;
  MessageRecord* records;
  bool loaded = allocate(records, head.record_count) &&
                read_items(catalogue.stream, records, head.record_count) &&
                index_records(catalogue.sets[head.number], records, head.record_count);
  free(records);
  return loaded;
}

// A file that is no catalogue at all leaves errno at `old_errno`.
bool load(_Catalogue& catalogue, int old_errno) {
  bool is_catalogue = read_items(catalogue.stream, &catalogue.header) && catalogue.header.magic == kMagic;
  errno = old_errno;
  if (!is_catalogue || !allocate(catalogue.sets, catalogue.header.highest_set + 1)) return false;
  for (unsigned i = 0; i < catalogue.header.set_count; ++i)
    if (!load_set(catalogue)) return false;
  return true;
}

char* read_text(FILE* stream, const MessageRecord& record) {
  auto* text = static_cast<char*>(malloc(record.length + 1));
  clearerr(stream);
  if (text && fseek(stream, record.offset, SEEK_SET) == 0 && read_items(stream, text, record.length + 1) &&
      text[record.length] == '\0')
    return text;
  free(text);
  return nullptr;
}

// The stream is positioned and then read: with the cache's lock, so that threads reading texts of one
// catalogue do not move it for each other, nor read one text twice. A text once read is there to take.
char* find_text(_Catalogue& catalogue, unsigned set_number, unsigned number) {
  if (set_number > catalogue.header.highest_set) return nullptr;
  Set& set = catalogue.sets[set_number];
  if (number >= set.message_count || set.records[number].offset == 0) return nullptr;
  char*& text = set.texts[number];
  if (char* cached = __atomic_load_n(&text, __ATOMIC_ACQUIRE)) return cached;
  GuardedLock lock(cache_lock, "catgets");
  if (lock && !text)
    __atomic_store_n(&text, read_text(catalogue.stream, set.records[number]), __ATOMIC_RELEASE);
  return text;
}

// ---- Descriptors ----

bool open(_Catalogue& catalogue, const char* name, int flag) {
  int old_errno = errno;
  catalogue.name = strdup(name);
  if (!catalogue.name) return fail(ERT_NOMEM, false);
  catalogue.process = _getpid();

  bool is_path = strchr(name, '\\');
  const char* locale = flag == NL_CAT_LOCALE && !is_path ? setlocale(LC_MESSAGES, nullptr) : nullptr;
  if (locale && strcmp(locale, "C") == 0) {
    catalogue.references = kNoCatalogue;
    return true;
  }
  catalogue.references = 1;
  catalogue.stream = is_path ? open_file(name) : search(name, locale);
  if (!catalogue.stream) return fail(errno == ERT_NOMEM ? ERT_NOMEM : ERT_NOENT, false);
  catalogue.stream->flags |= kLibraryStream;
  return load(catalogue, old_errno);
}

// A catalogue of this name that this process has opened, with one reference more; or null.
nl_catd take_cached(const char* name) {
  GuardedLock lock(cache_lock, "catopen");
  if (!lock) return nullptr;
  for (size_t i = 0; i < cached_count; ++i) {
    if (strcmp(cache[i]->name, name) != 0 || cache[i]->process != _getpid()) continue;
    ++cache[i]->references;
    return cache[i];
  }
  return nullptr;
}

void enter_in_cache(nl_catd catalogue) {
  GuardedLock lock(cache_lock, "catopen");
  if (lock && cached_count < count_of(cache)) cache[cached_count++] = catalogue;
}

// Drops a reference. The last one takes the catalogue out of the cache; true then.
bool is_last_reference(nl_catd catalogue) {
  GuardedLock lock(cache_lock, "catclose");
  lock.require(__LINE__);
  if (--catalogue->references > 0) return false;
  size_t kept = 0;
  for (size_t i = 0; i < cached_count; ++i)
    if (cache[i] != catalogue) cache[kept++] = cache[i];
  cached_count = kept;
  return true;
}

// Frees a catalogue that is in no cache.
void release(nl_catd catalogue) {
  for (unsigned i = 0; catalogue->sets && i <= catalogue->header.highest_set; ++i) {
    Set& set = catalogue->sets[i];
    for (unsigned number = 0; number < set.message_count; ++number) free(set.texts[number]);
    free(set.texts);
    free(set.records);
  }
  if (catalogue->stream) fclose(catalogue->stream);
  free(catalogue->sets);
  free(catalogue->name);
  free(catalogue);
}

bool is_open(nl_catd catalogue) { return catalogue && catalogue != kFailure && catalogue->references != 0; }

}  // namespace

void catalogues_init() { _SemCreate(&cache_lock, 1); }
void catalogues_term() { _SemClose(&cache_lock); }

extern "C" nl_catd catopen(const char* name, int flag) {
  Guard guard;
  if (!name) return fail(ERT_NOENT, kFailure);
  if (nl_catd cached = take_cached(name)) return cached;

  nl_catd catalogue;
  if (!allocate(catalogue, 1)) return kFailure;
  if (!open(*catalogue, name, flag)) {
    release(catalogue);
    return kFailure;
  }
  if (catalogue->stream) enter_in_cache(catalogue);
  return catalogue;
}

extern "C" char* catgets(nl_catd catalogue, int set, int number, const char* default_text) {
  Guard guard;
  char* fallback = const_cast<char*>(default_text);
  if (!is_open(catalogue)) return fail(ERT_BADHANDLE, fallback);
  if (catalogue->references == kNoCatalogue) return fallback;
  if (catalogue->process != _getpid()) catalogue = catopen(catalogue->name, 0);
  char* text = catalogue != kFailure ? find_text(*catalogue, set, number) : nullptr;
  return text ?: fail(ERT_NOMSG, fallback);
}

extern "C" int catclose(nl_catd catalogue) {
  Guard guard;
  if (!is_open(catalogue)) return fail(ERT_BADHANDLE, -1);
  if (catalogue->references == kNoCatalogue || is_last_reference(catalogue)) release(catalogue);
  return 0;
}
