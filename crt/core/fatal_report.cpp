// The report of a fault that nobody handles. It allocates nothing: the heap may be what is broken.
#include "core/anchor.h"
#include "core/exception.h"
#include "core/message.h"
#include "format/strings.h"

namespace {

enum Message {
  kNested = 114,
  kClosing = 115,
  kRegisterHeading = 116,
  kEaxToEdx = 117,
  kEbpToEsp = 118,
  kCsAndDs = 119,
  kEsAndFs = 120,
  kGsAndSs = 121,
  kFloatHeading = 124,
  kControlWord = 125,
  kStatusWord = 126,
  kStackHeading = 127,
  kStackRegister = 128,
  kStackEmpty = 130,
};

// An insert of `width` hexadecimal digits, or as many question marks.
class Hex {
 public:
  // The width can be 8 at most, since text_ also has to hold the null.
  Hex(int width, unsigned value, bool known = true) {
    *put_hex(text_, width, value) = '\0';
    if (!known) fill_bytes(text_, '?', width);
  }
  // The pointer lives as long as the object. A temporary in a print_message argument lasts until
  // that call has returned.
  operator const char*() const { return text_; }

 private:
  char text_[9];
};

// 0 for an invalid selector.
Hex limit_of(unsigned selector) {
  // LSL leaves its destination alone when the selector is invalid, so this zero is what gets
  // printed. The "+r" constraint tells the compiler that the starting value matters.
  unsigned limit = 0;
  asm("lsll %1, %0" : "+r"(limit) : "r"(selector) : "cc");
  return Hex(8, limit);
}

void print_registers(const HostContext& c) {
  // The context's flags say which register groups it holds, and a register of a group that is
  // absent prints as question marks. EBP, ESP, CS and SS go with the control group.
  bool integer = c.flags & HOST_CONTEXT_INTEGER, control = c.flags & HOST_CONTEXT_CONTROL;
  bool segments = c.flags & HOST_CONTEXT_SEGMENTS;
  // Limits are looked up for the selectors loaded now, in this function, so they can be printed
  // even when the context has no segments.
  unsigned cs, ds, es, fs, gs, ss;
  asm("movl %%cs, %0; movl %%ds, %1; movl %%es, %2" : "=r"(cs), "=r"(ds), "=r"(es));
  asm("movl %%fs, %0; movl %%gs, %1; movl %%ss, %2" : "=r"(fs), "=r"(gs), "=r"(ss));

  print_message(kRegisterHeading);
  print_message(kEaxToEdx, Hex(8, c.eax, integer), Hex(8, c.ebx, integer), Hex(8, c.ecx, integer),
                Hex(8, c.edx, integer));
  print_message(kEbpToEsp, Hex(8, c.ebp, control), Hex(8, c.edi, integer), Hex(8, c.esi, integer),
                Hex(8, c.esp, control));
  print_message(kCsAndDs, Hex(4, c.cs, control), limit_of(cs), Hex(4, c.ds, segments), limit_of(ds));
  print_message(kEsAndFs, Hex(4, c.es, segments), limit_of(es), Hex(4, c.fs, segments), limit_of(fs));
  print_message(kGsAndSs, Hex(4, c.gs, segments), limit_of(gs), Hex(4, c.ss, control), limit_of(ss), "");
}

void print_float_state(const HostFloatState& fpu) {
  constexpr unsigned kEmptyTag = 3, kAllEmpty = 0xFFFF, kSignBit = 0x8000;
  print_message(kFloatHeading);
  print_message(kControlWord, Hex(4, fpu.control), Hex(4, fpu.tags), Hex(8, fpu.instruction),
                Hex(4, fpu.instruction_selector));
  // The upper half of the instruction selector's doubleword holds the last opcode in the x87
  // layout.
  print_message(kStatusWord, Hex(4, fpu.status), Hex(4, fpu.instruction_selector >> 16), Hex(8, fpu.operand),
                Hex(4, fpu.operand_selector));
  print_message(kStackHeading);
  if ((fpu.tags & kAllEmpty) == kAllEmpty) return print_message(kStackEmpty);

  // Tags are numbered by physical register, but `registers` counts from the top of the stack. With
  // a status of 0x3000, top is 6, and entry 3 is physical register (6 + 3) % 8 = 1, whose tag is
  // in bits 2 and 3. The status bits above the top field drop out in the % 8.
  unsigned top = fpu.status >> 11;
  for (unsigned i = 0; i < count_of(fpu.registers); ++i) {
    if ((fpu.tags >> (top + i) % 8 * 2 & kEmptyTag) == kEmptyTag) continue;
    // Five words, lowest first: four of significand, then the sign and exponent. A words[4] of
    // 0xC000 prints as "-" and 4000.
    const unsigned short* words = fpu.registers[i];
    print_message(kStackRegister, Hex(1, i), words[4] & kSignBit ? "-" : "+", Hex(4, words[4] & ~kSignBit),
                  Hex(8, words[3] << 16 | words[2]), Hex(8, words[1] << 16 | words[0]));
  }
}

}  // namespace

// The noncontinuable flag doubles as the mark of a record already reported, so one that arrives
// with it set gets no report.
void _xcpt_report(HostExceptionReport& report, const HostContext& context, int message) {
  constexpr long kLockWaitMs = 30'000;
  if (report.flags & HOST_REPORT_NONCONTINUABLE) return;
  // Comes before any printing, so that _Exception passes on a nested fault that the printing
  // itself causes.
  mark_ending();
  // After 30 seconds the report goes ahead without the lock, at the risk of mixed output, and then
  // must not release it.
  bool locked = _SemRequest(&anchor.report_lock, kLockWaitMs) == _SEM_OK;

  print_message(message, Hex(8, uintptr_t(report.address)), Hex(4, HostThread.id));
  report.flags |= HOST_REPORT_NONCONTINUABLE;  // older _Exception frames see the same record
  print_registers(context);
  if (context.flags & HOST_CONTEXT_FLOAT) print_float_state(context.fpu);
  if (report.flags & HOST_REPORT_NESTED) print_message(kNested);
  print_message(kClosing);

  if (locked) _SemRelease(&anchor.report_lock);
}
