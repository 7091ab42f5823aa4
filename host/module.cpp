// Modules are ELF shared objects; a handle is the address of the dynamic linker's record.
#include "module.h"

#include <dlfcn.h>
#include <link.h>
#include <qel/cxx.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include "path.h"
#include "thread.h"

namespace {

constexpr int kLoadFailureExitCode = 127;

struct Library {
  Library* older;
  HostLibraryEntry* entry;
  HostModule module;
};

// Changed only by ELF constructors and destructors, which the dynamic linker serialises.
Library* newest_library;

// Records for the libraries that a program starts with (QELCRT, QELCPP and a module or two), so that starting
// needs no allocator of the system's.
Library first_records[4];
bool first_record_taken[sizeof first_records / sizeof *first_records];

Library* new_library() {
  for (bool& taken : first_record_taken)
    if (!taken) {
      taken = true;
      return &first_records[&taken - first_record_taken];
    }
  return static_cast<Library*>(malloc(sizeof(Library)));
}

void delete_library(Library* library) {
  uintptr_t offset = uintptr_t(library) - uintptr_t(first_records);
  if (offset < sizeof first_records)
    first_record_taken[offset / sizeof(Library)] = false;
  else
    free(library);
}

// The threads inside the dynamic linker, each counted once, and how deep the calling thread is in it. The
// linker holds a lock of its own meanwhile.
unsigned threads_in_linker;
__thread unsigned linker_depth __attribute__((tls_model("initial-exec")));

class LinkerScope {
 public:
  LinkerScope() {
    if (!linker_depth++) __atomic_add_fetch(&threads_in_linker, 1, __ATOMIC_SEQ_CST);
  }
  LinkerScope(const LinkerScope&) = delete;
  ~LinkerScope() {
    if (!--linker_depth) __atomic_sub_fetch(&threads_in_linker, 1, __ATOMIC_SEQ_CST);
  }
};

// The end of the process stops a thread that stays too long in a module's start or end where it is, and may
// leave it there: then the linker's lock is never given back, and whoever asks for it waits for ever.
bool linker_is_abandoned() {
  return termination_urgency() == kAllStopped &&
         __atomic_load_n(&threads_in_linker, __ATOMIC_SEQ_CST) > (linker_depth ? 1u : 0u);
}

// A C++ exception that leaves a module's start or end, its static constructors or its destructors, is for no
// clause beyond the dynamic linker, which would keep its lock for ever: the raise returns to the thrower, and
// the thrower ends the process as an exception that nobody catches does.
class CxxBarrier : public HostExceptionRegistration {
 public:
  CxxBarrier() {
    handler = stop;
    HostSetExceptionHandler(this);
  }
  CxxBarrier(const CxxBarrier&) = delete;
  ~CxxBarrier() { HostUnsetExceptionHandler(this); }

 private:
  static int stop(HostExceptionReport* report, HostExceptionRegistration*, HostContext*, void*) {
    bool searching = !(report->flags & HOST_REPORT_UNWINDING);
    return searching && report->number == __CppExceptionNumber ? HOST_CONTINUE_EXECUTION
                                                               : HOST_CONTINUE_SEARCH;
  }
};

// Where a refusal is reported while HostLoadModule runs on this thread.
__thread HostError* load_result __attribute__((tls_model("initial-exec")));

link_map* module_at(const void* address) {
  dl_find_object found;
  return _dl_find_object(const_cast<void*>(address), &found) == 0 ? found.dlfo_link_map : nullptr;
}

// Other threads' loads and frees change the dynamic linker's list as it is read, unless the linker holds it
// still, as it does while dl_iterate_phdr calls back.
link_map* loaded_module(HostModule module) {
  struct Search {
    HostModule module;
    link_map* found;
  } search = {module, nullptr};
  dl_iterate_phdr(
      [](dl_phdr_info*, size_t, void* data) {
        auto& search = *static_cast<Search*>(data);
        link_map* map = _r_debug.r_map;
        while (map && HostModule(map) != search.module) map = map->l_next;
        search.found = map;
        return 1;  // the whole list has been read at the first call
      },
      &search);
  return search.found;
}

HostError locate(const char* name, LinuxPath& path) {
  if (name && is_bare_name(name) && find_beside_libraries(name, path)) return HOST_OK;
  if (HostError error = path.resolve(name)) return error;
  // The dynamic linker would search its own directories for a name without a slash.
  if (!strchr(path.text, '/')) {
    size_t length = strlen(path.text);
    if (length > NAME_MAX) return HOST_ERROR_NAME_TOO_LONG;
    memmove(path.text + strlen("./"), path.text, length + 1);
    memcpy(path.text, "./", strlen("./"));
  }
  return access(path.text, F_OK) ? HOST_ERROR_FILE_NOT_FOUND : HOST_OK;
}

HostError load_module(const char* name, HostModule* module) {
  LinuxPath path;
  if (HostError error = locate(name, path)) return error;
  HostError result = HOST_OK;
  if (linker_is_abandoned()) return HOST_ERROR_NOT_READY;
  LinkerScope linker;
  CxxBarrier barrier;
  HostError* outer = load_result;
  load_result = &result;
  void* handle = dlopen(path.text, RTLD_NOW);
  load_result = outer;
  if (!handle) return HOST_ERROR_BAD_FORMAT;
  if (result)
    dlclose(handle);
  else
    *module = HostModule(handle);
  return result;
}

// The working directory may have changed since a module was loaded by a relative name.
bool find_file_of(link_map* map, LinuxPath& path) {
  const char* name = map->l_name;
  if (!*name || *name == '/') return realpath(*name ? name : program_file, path.text);
  char loaded[PATH_MAX + NAME_MAX + 1];
  if (dlinfo(map, RTLD_DI_ORIGIN, loaded)) return false;
  size_t length = strlen(loaded);
  snprintf(loaded + length, sizeof loaded - length, "/%s", basename(name));
  return realpath(loaded, path.text);
}

}  // namespace

// The emulator disguises /proc/self/exe as the program, but not /proc/thread-self/exe, which names the
// emulator itself. The answer is kept, since a process's first reading of the links costs tens of
// microseconds.
bool is_emulated() {
  enum { kNotAsked, kNative, kEmulated };
  static int answer = kNotAsked;
  if (int known = __atomic_load_n(&answer, __ATOMIC_RELAXED)) return known == kEmulated;
  char shown[PATH_MAX] = "", actual[PATH_MAX] = "";
  bool emulated = readlink("/proc/self/exe", shown, sizeof shown - 1) > 0 &&
                  readlink("/proc/thread-self/exe", actual, sizeof actual - 1) > 0 &&
                  strcmp(shown, actual) != 0;
  __atomic_store_n(&answer, emulated ? kEmulated : kNative, __ATOMIC_RELAXED);
  return emulated;
}

void detach_libraries() {
  CxxBarrier barrier;
  while (Library* library = newest_library) {
    newest_library = library->older;
    library->entry(library->module, HOST_DETACH);
  }
}

void HostAttachLibrary(HostLibraryEntry* entry) {
  Library* library;
  link_map* map;
  {
    SystemScope scope;
    map = module_at(reinterpret_cast<void*>(entry));
    library = new_library();
  }
  bool attached = library && entry(HostModule(map), HOST_ATTACH);

  SystemScope scope;
  if (attached) {
    *library = {newest_library, entry, HostModule(map)};
    newest_library = library;
  } else if (load_result) {
    delete_library(library);
    *load_result = HOST_ERROR_INIT_FAILED;
  } else {
    dprintf(2, "%s: the library could not be started\n", map->l_name);
    _exit(kLoadFailureExitCode);
  }
}

void HostDetachLibrary(HostLibraryEntry* entry) {
  SystemScope scope;
  for (Library** link = &newest_library; Library* library = *link; link = &library->older) {
    if (library->entry != entry) continue;
    *link = library->older;
    entry(library->module, HOST_DETACH);
    return delete_library(library);
  }
}

HostError HostLoadModule(char* failed, unsigned failed_size, const char* name, HostModule* module) {
  SystemScope scope;
  HostError error = load_module(name, module);
  snprintf(failed, failed_size, "%s", error && name ? name : "");
  return error;
}

HostError HostFreeModule(HostModule module) {
  SystemScope scope;
  link_map* map = loaded_module(module);
  if (!map) return HOST_ERROR_BAD_HANDLE;
  // Once the other threads have stopped, the modules that are left are detached with the libraries and stay
  // mapped: freeing one then would run its destructors a second time, and might wait for ever for the lock
  // of the dynamic linker.
  if (termination_urgency() == kAllStopped) return HOST_OK;
  LinkerScope linker;
  CxxBarrier barrier;
  return dlclose(map) == 0 ? HOST_OK : HOST_ERROR_BAD_HANDLE;
}

HostError HostQueryProcAddr(HostModule module, unsigned ordinal, const char* name, void** address) {
  SystemScope scope;
  link_map* map = loaded_module(module);
  if (!map) return HOST_ERROR_BAD_HANDLE;
  char numbered[sizeof "__ordinal_4294967295"];
  snprintf(numbered, sizeof numbered, "__ordinal_%u", ordinal);
  if (ordinal) name = numbered;
  if (linker_is_abandoned()) return HOST_ERROR_NOT_READY;
  LinkerScope linker;
  // The dynamic linker also searches the libraries that the module needs.
  void* found = name ? dlsym(map, name) : nullptr;
  if (!found || module_at(found) != map) return HOST_ERROR_ENTRY_NOT_FOUND;
  *address = found;
  return HOST_OK;
}

HostError HostQueryModuleFromAddress(const void* address, char* name, unsigned size, unsigned* offset) {
  SystemScope scope;
  dl_find_object found;
  if (_dl_find_object(const_cast<void*>(address), &found)) return HOST_ERROR_BAD_ADDRESS;
  // The code that the kernel maps into every process, to which signal handlers return, has no file; and the
  // dynamic linker, asked for the folder of its record, faults.
  if (found.dlfo_map_start == reinterpret_cast<void*>(getauxval(AT_SYSINFO_EHDR)))
    return HOST_ERROR_FILE_NOT_FOUND;
  link_map* map = found.dlfo_link_map;
  LinuxPath path;
  if (!find_file_of(map, path)) return HOST_ERROR_FILE_NOT_FOUND;
  // The reader opens the name as any other: on the current drive, with a backslash as a separator, and
  // without regard to case when it is not there as it stands. So the name is given on drive C, and there is
  // no symbol file unless it is there exactly and no backslash is in its path: else another file is read.
  // Nor is a pipe or a device one: the open of a pipe would wait for a writer in the middle of a report.
  char symbols[PATH_MAX];
  struct stat status;
  if (strchr(path.text, '\\') ||
      unsigned(snprintf(symbols, sizeof symbols, "%s.sym.EXE", path.text)) >= sizeof symbols ||
      stat(symbols, &status) || !S_ISREG(status.st_mode))
    return HOST_ERROR_FILE_NOT_FOUND;
  // Without the ".sym", a search for the program "x" could end at its symbol file.
  if (unsigned(snprintf(name, size, "C:%s.sym", path.text)) >= size) return HOST_ERROR_BUFFER_OVERFLOW;
  *offset = uintptr_t(address) - map->l_addr;
  return HOST_OK;
}
