/* A library's read-only data goes ahead of its code, with the headers and the dynamic tables, so that the
   dynamic linker maps three segments, not four, and still nothing but code is executable. */
SECTIONS {
  .rodata : { *(.rodata .rodata.* .gnu.linkonce.r.*) }
  .eh_frame_hdr : { *(.eh_frame_hdr) }
  .eh_frame : ONLY_IF_RO { KEEP(*(.eh_frame)) *(.eh_frame.*) }
} INSERT BEFORE .init;
