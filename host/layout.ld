/* The variables of a page or more go after all the others, so that the small ones, which start-up writes, share
   the page that the dynamic linker has written already. Of the large ones start-up touches only the first bytes
   of the event table and of the room for the program's name, command line and environment, which come first in
   this order; the page table is touched where the first mappings lie, wherever it is. Sections are named after
   the variables, mangled. */
SECTIONS {
  .bss.large (NOLOAD) : {
    *(.bss.*private_eventsE) *(.bss.*block_roomE)
    *(.bss.*pagesE .bss.*mutexesE .bss.*free_entriesE .bss.*tile_of_entryE)
    *(.bss.*code_selectorE .bss.*data_selectorE) *(.bss.*long_program_fileE)
  }
} INSERT AFTER .bss;
