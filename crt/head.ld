/* The library's data starts with the debug entries, and the anchor follows at once: see <qel/debugger.h>. */
SECTIONS {
  .qel.head : { KEEP(*(.head.entries)) *(.head.anchor) }
} INSERT BEFORE .data;
