#include "fault.h"

#include <stddef.h>
#include <string.h>

#include "thread.h"

namespace {

constexpr struct {
  int index;
  unsigned HostContext::*field;
  unsigned mask = ~0u;
} kRegisters[] = {
    {REG_GS, &HostContext::gs, 0xFFFF}, {REG_FS, &HostContext::fs, 0xFFFF},
    {REG_ES, &HostContext::es, 0xFFFF}, {REG_DS, &HostContext::ds, 0xFFFF},
    {REG_CS, &HostContext::cs, 0xFFFF}, {REG_SS, &HostContext::ss, 0xFFFF},
    {REG_EDI, &HostContext::edi},       {REG_ESI, &HostContext::esi},
    {REG_EAX, &HostContext::eax},       {REG_EBX, &HostContext::ebx},
    {REG_ECX, &HostContext::ecx},       {REG_EDX, &HostContext::edx},
    {REG_EBP, &HostContext::ebp},       {REG_EIP, &HostContext::eip},
    {REG_EFL, &HostContext::eflags},    {REG_ESP, &HostContext::esp},
};

const uint8_t* instruction_at(const HostContext& context) {
  constexpr unsigned kLocalSelector = 4;
  if (context.cs & kLocalSelector)
    return static_cast<uint8_t*>(HostSelectorToFlat(context.cs << 16 | (context.eip & 0xFFFF)));
  return reinterpret_cast<uint8_t*>(context.eip);
}

unsigned float_exception(const HostFloatState& fpu) {
  constexpr unsigned kInvalid = 0x01, kStackFault = 0x40;
  constexpr unsigned kByFlag[] = {HOST_EXC_FLOAT_INVALID,  HOST_EXC_FLOAT_DENORMAL,  HOST_EXC_FLOAT_DIVIDE,
                                  HOST_EXC_FLOAT_OVERFLOW, HOST_EXC_FLOAT_UNDERFLOW, HOST_EXC_FLOAT_INEXACT};
  unsigned unmasked = fpu.status & ~fpu.control & 0x3F;
  if (unmasked & kInvalid && fpu.status & kStackFault) return HOST_EXC_FLOAT_STACK;
  return unmasked ? kByFlag[__builtin_ctz(unmasked)] : HOST_EXC_FLOAT_INVALID;
}

bool is_privileged(const uint8_t* code) {
  constexpr char kPrefixes[] = "\x66\x67\xF2\xF3";
  constexpr char kOneByte[] =
      "\x6C\x6D\x6E\x6F\xE4\xE5\xE6\xE7\xEC\xED\xEE\xEF\xF4\xFA\xFB";  // I/O, hlt, cli, sti
  constexpr char kTwoByte[] =
      "\x00\x01\x06\x08\x09\x20\x21\x22\x23\x30\x32\x33";  // system tables and registers
  auto among = [](auto& set, uint8_t byte) { return memchr(set, byte, sizeof set - 1); };
  while (among(kPrefixes, *code)) ++code;
  return *code == 0x0F ? among(kTwoByte, code[1]) : among(kOneByte, *code);
}

// Linux reports all of these alike, and the trap number is not to be had everywhere.
unsigned protection_exception(const HostContext& context) {
  constexpr uint8_t kBound = 0x62, kInto = 0xCE;
  constexpr unsigned kOverflowFlag = 0x800;
  const uint8_t* code = instruction_at(context);
  if (context.eflags & kOverflowFlag && code[-1] == kInto) return HOST_EXC_INTEGER_OVERFLOW;
  if (*code == kBound) return HOST_EXC_ARRAY_BOUNDS;
  return is_privileged(code) ? HOST_EXC_PRIVILEGED_INSTRUCTION : HOST_EXC_ACCESS_VIOLATION;
}

bool is_stack_overflow(uintptr_t address, const HostContext& context) {
  constexpr unsigned kLargestFrame = 64 << 20;
  if (address == context.eip || address >= thread_state.stack_high) return false;
  // A stack without a floor ends where it meets other memory: at the stack pointer, or in the frame above it.
  uintptr_t below_top = context.esp - HOST_PAGE_SIZE;
  if (thread_state.stack_unbounded && address >= below_top &&
      address - below_top < HOST_PAGE_SIZE + kLargestFrame)
    return true;
  uintptr_t low = thread_state.stack_low;
  if (address >= low - kStackGuardSize) return true;
  // One large frame can carry the stack pointer right across the guard.
  return context.esp < low && low - context.esp < kLargestFrame && address >= context.esp - HOST_PAGE_SIZE &&
         context.ebp >= low && context.ebp < thread_state.stack_high;
}

unsigned exception_number(const siginfo_t& info, const HostContext& context) {
  constexpr uint8_t kLockPrefix = 0xF0;
  switch (info.si_signo) {
    case SIGFPE:
      if (info.si_code == FPE_INTDIV) return HOST_EXC_INTEGER_DIVIDE;
      return info.si_code == FPE_INTOVF ? HOST_EXC_INTEGER_OVERFLOW : float_exception(context.fpu);
    case SIGILL:
      return *instruction_at(context) == kLockPrefix ? HOST_EXC_INVALID_LOCK_SEQUENCE
                                                     : HOST_EXC_ILLEGAL_INSTRUCTION;
    case SIGBUS: return info.si_code == BUS_ADRALN ? HOST_EXC_MISALIGNMENT : HOST_EXC_IN_PAGE_ERROR;
    case SIGTRAP: return HOST_EXC_BREAKPOINT;
    default:
      if (info.si_code == SI_KERNEL) return protection_exception(context);
      return is_stack_overflow(uintptr_t(info.si_addr), context) ? HOST_EXC_STACK_OVERFLOW
                                                                 : HOST_EXC_ACCESS_VIOLATION;
  }
}

// A signal frame holds the x87 state twice when the processor has the extended save image too, which
// follows the plain one. Linux takes the state back from the plain image, where the context's goes; the
// emulator from the extended one, which it fills after resetting the unit, so that every signal handled
// there would otherwise leave the interrupted code an empty x87 stack, control word 0x037F and no flags.
struct ExtendedFloatState {
  uint16_t control, status;
  uint8_t tags, reserved;  // a bit for each register that is not empty
  uint16_t opcode;
  uint32_t instruction, instruction_selector, operand, operand_selector;
  uint32_t mxcsr, mxcsr_mask;
  uint16_t registers[8][8];  // top of stack first, each in the first 10 bytes of its 16
};
static_assert(offsetof(ExtendedFloatState, registers) == 32);

void write_extended(const HostFloatState& fpu, _libc_fpstate& frame) {
  constexpr unsigned kExtendedFollows = 0, kEmpty = 3;
  if (frame.status >> 16 != kExtendedFollows) return;
  auto& extended = *reinterpret_cast<ExtendedFloatState*>(&frame + 1);
  extended.control = fpu.control;
  extended.status = fpu.status;
  extended.tags = 0;
  for (unsigned i = 0; i < 8; ++i)
    if ((fpu.tags >> 2 * i & 3) != kEmpty) extended.tags |= 1 << i;
  extended.opcode = fpu.instruction_selector >> 16;
  extended.instruction = fpu.instruction;
  extended.instruction_selector = fpu.instruction_selector & 0xFFFF;
  extended.operand = fpu.operand;
  extended.operand_selector = fpu.operand_selector & 0xFFFF;
  for (unsigned i = 0; i < 8; ++i) memcpy(extended.registers[i], fpu.registers[i], sizeof fpu.registers[i]);
}

}  // namespace

HostContext capture_context(const mcontext_t& machine) {
  HostContext context = {};
  context.flags = HOST_CONTEXT_CONTROL | HOST_CONTEXT_INTEGER | HOST_CONTEXT_SEGMENTS;
  for (auto [index, field, mask] : kRegisters) context.*field = machine.gregs[index] & mask;
  if (machine.fpregs) {
    context.flags |= HOST_CONTEXT_FLOAT;
    memcpy(&context.fpu, machine.fpregs, sizeof context.fpu);
  }
  return context;
}

void restore_context(const HostContext& context, mcontext_t& machine) {
  for (auto [index, field, mask] : kRegisters) machine.gregs[index] = context.*field & mask;
  if (machine.fpregs) {
    memcpy(machine.fpregs, &context.fpu, sizeof context.fpu);
    write_extended(context.fpu, *machine.fpregs);
  }
}

HostExceptionReport describe_fault(const siginfo_t& info, const HostContext& context) {
  HostExceptionReport report = {};
  report.number = exception_number(info, context);
  if (report.number == HOST_EXC_ACCESS_VIOLATION) {
    report.parameter_count = 1;
    report.parameters[0] = uintptr_t(info.si_addr);
  }
  return report;
}
