// How an exported function runs its kernel and finds out about errors.
//
// Nothing here waits for a trap, which an emulator may never deliver. The kernel runs with every exception
// masked, and the sticky flags then tell what would have trapped.
#pragma once

#include "math/error.h"
#include "math/x87.h"

// Gives a scope the control word that kernels expect, and leaves the caller's control word and no flag at
// all, or, in a function whose flags its caller may look at, the flags of the computation.
//
// Clearing the flags costs far more than the rest of a frame while one is set, and the precision flag nearly
// always is, so a frame clears them only where it must. Reading them costs a little, so it does not look for
// an error flag that an earlier computation left: where flags are judged, attempt_afresh tells such a one
// apart.
class MathFrame {
 public:
  enum Exit { kClearFlags, kKeepFlags };

  explicit MathFrame(unsigned precision = PC_64, Exit exit = kClearFlags)
      : caller_(read_control_word()), own_((CW_DEFAULT & ~MCW_PC) | precision), exit_(exit) {
    // A flag that the caller's word unmasks is pending, and would trap at the next instruction that waits.
    if (unmasked() && read_status_word() & (kErrorFlags | kPending)) clear_exception_flags();
    if (caller_ != own_) write_control_word(own_);
  }

  MathFrame(const MathFrame&) = delete;

  // A kept flag that the caller's word unmasks would trap at its next instruction.
  ~MathFrame() {
    if (exit_ == kClearFlags || (unmasked() && read_status_word() & unmasked())) clear_exception_flags();
    if (caller_ != own_) write_control_word(caller_);
  }

  static constexpr unsigned kErrorFlags = EM_INVALID | EM_ZERODIVIDE | EM_OVERFLOW | EM_UNDERFLOW;

 private:
  static constexpr unsigned kPending = 0x0080;  // the status word's summary of unmasked flags

  unsigned unmasked() const { return ~caller_ & MCW_EM; }

  unsigned caller_, own_;
  Exit exit_;
};

// A double argument as callers pass it, aligned to 4 bytes. A parameter declared so is read where it lies. A
// plain double wants 8, so wherever its address is taken it would first be copied in two halves, and loading
// that copy whole waits until both stores have reached the cache.
typedef double PassedDouble __attribute__((aligned(4)));

// The compiler moves arithmetic across a change of the control word as it likes, and keeps excess precision.
// Every value therefore enters and leaves a frame through these. Loading a signaling NaN is invalid, and a
// subnormal number is a denormal operand. The load is an instruction of its own, since a volatile read of an
// argument whose address stays inside the function may be made on entry.
template <class T>
Real enter(const T& argument) {
  Real value;
  asm volatile("fld%Z1 %1" : "=t"(value) : "m"(argument));
  return value;
}

template <class T>
void leave(Real value, T& result) {
  result = value;
  asm volatile("" : "+m"(result) : : "memory");
}

inline int enter(const int& argument) { return argument; }

template <class T>
T* enter(T* const& argument) {
  return argument;
}

template <class T>
constexpr T kSmallestNormal = sizeof(T) == sizeof(float)    ? FLT_MIN
                              : sizeof(T) == sizeof(double) ? DBL_MIN
                                                            : LDBL_MIN;

// Of several flags, the one that can have led to the others.
inline ErrorKind error_of(unsigned flags) {
  if (!flags) return kNoError;
  if (flags & EM_INVALID) return kInvalid;
  if (flags & EM_ZERODIVIDE) return kZeroDivide;
  return flags & EM_UNDERFLOW ? kUnderflow : kOverflow;
}

struct Checks {
  // A result that overflows or underflows its own type is an error. Otherwise only an overflow of the 80-bit
  // range is.
  bool range = false;
  unsigned flags = MathFrame::kErrorFlags;  // those that count
  unsigned precision = PC_64;
  MathFrame::Exit exit = MathFrame::kClearFlags;
};

constexpr Checks kCheckRange = {.range = true};
// The caller's flags stay, and only those of the computation are judged.
constexpr Checks kCheckFlags = {.exit = MathFrame::kKeepFlags};

// Runs the kernel, and judges the flags that are set then.
template <auto kernel, class T, class... Second>
[[gnu::always_inline]] inline ErrorKind attempt(Checks checks, T& result, const T& first,
                                                const Second&... second) {
  Outcome outcome = kernel(enter(first), enter(second)...);
  asm volatile("" : "+t"(outcome.value));  // its flags are raised before they are read
  unsigned flags = checks.range ? 0 : read_status_word() & ~EM_UNDERFLOW;
  leave(outcome.value, result);
  if (checks.range) {
    flags = read_status_word();
    // Masked, the x87 does not count a tiny result that is exact.
    if (is_less(magnitude(result), kSmallestNormal<T>) && result != 0) flags |= EM_UNDERFLOW;
  }
  ErrorKind error = outcome.error ?: error_of(flags & checks.flags);
  asm volatile("" : "+r"(error), "+m"(result));
  return error;
}

// An error flag that was set before the kernel ran looks like one that it raised. Running it again without
// any tells them apart.
template <auto kernel, class T, class... Second>
[[gnu::noinline, gnu::cold]] ErrorKind attempt_afresh(Checks checks, T& result, const T& first,
                                                      const Second&... second) {
  clear_exception_flags();
  return attempt<kernel>(checks, result, first, second...);
}

// Puts a result where it is returned. A subnormal one is a denormal operand when it is loaded, which would
// trap under a caller's word that unmasks that exception, so it is loaded under the frame's word, and stays
// on the stack while the caller's word comes back.
template <class T>
[[gnu::always_inline]] inline T returned(const T& result) {
  T value;
  asm volatile("fld%Z1 %1" : "=t"(value) : "m"(result));
  return value;
}

// The body of an exported function with one or two arguments.
template <auto kernel, class T, class... Second>
[[gnu::always_inline]] inline T evaluate(MathFunction function, Checks checks, const T& first,
                                         const Second&... second) {
  T result, value;
  ErrorKind error;
  {
    MathFrame frame(checks.precision, checks.exit);
    error = attempt<kernel>(checks, result, first, second...);
    if (error) [[unlikely]]
      error = attempt_afresh<kernel>(checks, result, first, second...);
    value = returned(result);
  }
  if (error) [[unlikely]]
    return __math_error(function, error, first, &second...);
  return value;
}
