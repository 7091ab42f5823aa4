/* The variables of a page or more go after all the others, so that the small ones, which start-up writes, share
   the page that the dynamic linker has written already. Of the large ones start-up touches only the first bytes
   of the event table and of the room for the program's name, command line and environment, which come first in
   this order, and the page table where the first mappings lie. The page table starts on a page: the kernel puts
   a process's mappings within a few megabytes of one another, whose entries then share one page of the table
   where, across a page boundary of it, they took two. Sections are named after the variables, mangled. */
SECTIONS {
  .bss.large (NOLOAD) : {
    *(.bss.*private_eventsE) *(.bss.*block_roomE)
  }
  .bss.tables (NOLOAD) : ALIGN(4096) {
    *(.bss.*pagesE) *(.bss.*mutexesE .bss.*free_entriesE .bss.*tile_of_entryE)
    *(.bss.*code_selectorE .bss.*data_selectorE) *(.bss.*long_program_fileE)
  }
} INSERT AFTER .bss;
