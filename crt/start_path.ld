/* The code that every process runs as it starts and ends goes ahead of the rest, together, so that the kernel
   maps it in with one page fault where it lay scattered over the library and took five. It must stay within
   the first sixteen pages of the code, which is what one fault maps. */
SECTIONS {
  .text.start : {
    *(.text.__x86.get_pc_thunk.*)
    */core/startup.cpp.o(.text .text.startup) */core/sys.cpp.o(.text) */core/lock.cpp.o(.text)
    */core/local.cpp.o(.text) */core/exit.cpp.o(.text) */core/exception.cpp.o(.text)
    */memory/builtin_heaps.cpp.o(.text) */memory/chunk.cpp.o(.text) */memory/block.cpp.o(.text)
    */memory/free_tree.cpp.o(.text) */memory/malloc.cpp.o(.text) */memory/user_heap.cpp.o(.text)
    */memory/walk.cpp.o(.text) */memory/pool.cpp.o(.text)
    */locale/c_charmap.cpp.o(.text) */locale/c_ctype.cpp.o(.text) */locale/c_locale.cpp.o(.text)
    */locale/current.cpp.o(.text)
    */io/environment.cpp.o(.text) */io/handle_table.cpp.o(.text) */io/stream_standard.cpp.o(.text)
    */io/stream_buffer.cpp.o(.text) */io/stream_close.cpp.o(.text) */io/sys_handle.cpp.o(.text)
    */io/stream_wide.cpp.o(.text)
    */format/string_scan.cpp.o(.text) */format/copy.cpp.o(.text .text.startup) */time/zone.cpp.o(.text)
  }
} INSERT BEFORE .text;

/* The variables of the same code follow the data at once, on a page that the dynamic linker has written to
   already, where they had two faults of a page of their own. */
SECTIONS {
  .bss.start (NOLOAD) : {
    */core/anchor.cpp.o(.bss .bss.*) */core/startup.cpp.o(.bss .bss.*) */core/exit.cpp.o(.bss .bss.*)
    */memory/builtin_heaps.cpp.o(.bss .bss.*) */memory/malloc.cpp.o(.bss .bss.*) */memory/walk.cpp.o(.bss .bss.*)
    */locale/c_charmap.cpp.o(.bss .bss.*) */locale/c_ctype.cpp.o(.bss .bss.*) */locale/c_locale.cpp.o(.bss .bss.*)
    */locale/current.cpp.o(.bss .bss.*)
    */io/environment.cpp.o(.bss .bss.*) */io/handle_table.cpp.o(.bss .bss.*) */io/stream_standard.cpp.o(.bss .bss.*)
    */format/copy.cpp.o(.bss .bss.*) */time/zone.cpp.o(.bss .bss.*)
  }
} INSERT BEFORE .bss;
