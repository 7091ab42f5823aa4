#include "descriptor.h"

namespace {

pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
uint16_t free_entries[LDT_ENTRIES];
unsigned free_count, last_entry;  // entry 0 is never used

unsigned global_selector;  // of the system library's thread pointer
bool global_table_is_shared;
__thread unsigned own_selector __attribute__((tls_model("initial-exec")));

user_desc thread_descriptor() {
  constexpr unsigned kAllPages = 0xFFFFF;
  user_desc descriptor = {};
  descriptor.entry_number = global_selector >> 3;
  descriptor.base_addr = uintptr_t(__builtin_thread_pointer());
  descriptor.limit = kAllPages;
  descriptor.seg_32bit = descriptor.limit_in_pages = descriptor.useable = 1;
  return descriptor;
}

void load_gs(unsigned selector) { asm volatile("movl %0, %%gs" : : "r"(selector) : "memory"); }

}  // namespace

unsigned add_descriptor(user_desc descriptor) {
  constexpr int kWriteEntry = 1;
  SystemScope scope(&mutex);
  if (free_count == 0 && last_entry + 1 < LDT_ENTRIES) free_entries[free_count++] = ++last_entry;
  if (free_count == 0) return 0;
  descriptor.entry_number = free_entries[free_count - 1];
  if (system_call(SYS_modify_ldt, kWriteEntry, &descriptor, sizeof descriptor) < 0) return 0;
  return free_entries[--free_count] << 3 | kLocalUserSelector;
}

ThreadCreation::ThreadCreation() {
  if (!global_selector) {
    asm("movl %%gs, %0" : "=r"(global_selector));
    // Now, needed or not: the emulator shows the local table only to threads created after its first use.
    own_selector = add_descriptor(thread_descriptor());
  }
  if (global_table_is_shared) {
    user_desc descriptor = thread_descriptor();
    system_call(SYS_set_thread_area, &descriptor);
    load_gs(global_selector);
  }
}

ThreadCreation::~ThreadCreation() {
  user_desc descriptor = thread_descriptor();
  system_call(SYS_get_thread_area, &descriptor);
  global_table_is_shared |= descriptor.base_addr != uintptr_t(__builtin_thread_pointer());
  secure_thread_pointer();
}

void secure_thread_pointer() {
  if (global_table_is_shared && (own_selector || (own_selector = add_descriptor(thread_descriptor()))))
    load_gs(own_selector);
}

// GS keeps the base that it has loaded, and nothing reloads it from here on.
void release_thread_pointer() {
  SystemScope scope(&mutex);
  if (own_selector) free_entries[free_count++] = own_selector >> 3;
}
