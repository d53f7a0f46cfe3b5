// The planned faults as the entries and the resolver throw them, with the
// texts the host's own runtime gives them, and their names in the trace.
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <typeinfo>

#include "hostsim/host_state.h"

namespace hostsim {

std::string FaultName(NativeFault fault) {
  switch (fault) {
    case NativeFault::kNone: return "nothing";
    case NativeFault::kBadAlloc: return "std::bad_alloc";
    case NativeFault::kBadArrayNewLength: return "std::bad_array_new_length";
    case NativeFault::kOutOfRange: return "std::out_of_range";
    case NativeFault::kRangeError: return "std::range_error";
    case NativeFault::kOverflowErrorEmpty: return "std::overflow_error";
    case NativeFault::kUnderflowError: return "std::underflow_error";
    case NativeFault::kBadCast: return "std::bad_cast";
    case NativeFault::kPlainException: return "std::exception";
    case NativeFault::kNonStandard: return "int";
    case NativeFault::kAccessViolation: return "an access violation";
  }
  return "nothing";
}

void ThrowFault(NativeFault fault) {
  switch (fault) {
    case NativeFault::kNone: break;
    case NativeFault::kBadAlloc: throw std::bad_alloc();
    case NativeFault::kBadArrayNewLength: {
      // With the text the host's own runtime gives it, not libstdc++'s.
      struct BadArrayNewLength : std::bad_array_new_length {
        const char* what() const noexcept override { return "bad array new length"; }
      };
      throw BadArrayNewLength();
    }
    case NativeFault::kOutOfRange: throw std::out_of_range("index");
    case NativeFault::kRangeError: throw std::range_error("range");
    case NativeFault::kOverflowErrorEmpty: throw std::overflow_error("");
    case NativeFault::kUnderflowError: throw std::underflow_error("underflow");
    case NativeFault::kBadCast: throw std::bad_cast();
    case NativeFault::kPlainException: {
      // libstdc++'s plain std::exception says "std::exception"; the host's runtime says this.
      struct UnknownException : std::exception {
        const char* what() const noexcept override { return "Unknown exception"; }
      };
      throw UnknownException();
    }
    case NativeFault::kNonStandard: throw 42;
    case NativeFault::kAccessViolation: {
      volatile int* volatile nowhere = nullptr;
      *nowhere = 1;
      std::abort();  // not reached: the fault ends the call
    }
  }
  throw std::logic_error("no fault to throw");
}

}  // namespace hostsim
