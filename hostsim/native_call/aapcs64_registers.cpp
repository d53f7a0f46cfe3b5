// Member calls on Windows ARM64 through typed function pointers. libffi's
// call frames there carry no Windows unwind data, so an exception raised in
// a member (an access violation included) could not be dispatched past them
// to the host's handlers. The ARM64 calling convention gives integers and
// pointers x0-x7 and doubles d0-d7 (floats s0-s7, the low half of the same
// registers), each in order, whatever their mix, so one pointer type with
// eight of each reaches every signature the host uses; the callee reads the
// registers it declares, at the width it declares, and ignores the others.
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "hostsim/host_state.h"
#include "hostsim/native_call.h"

namespace hostsim {

namespace {

using Word = std::uint64_t;
constexpr std::size_t kRegisters = 8;

template <typename Result>
using Registers = Result (*)(Word, Word, Word, Word, Word, Word, Word, Word, double, double, double, double, double,
                             double, double, double);

template <typename Result>
Result CallWith(void* function, const Word (&x)[kRegisters], const double (&d)[kRegisters]) {
  auto typed = reinterpret_cast<Registers<Result>>(function);
  return typed(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
}

}  // namespace

NativeValue Invoke(void* function, NativeType resultType, NativeCall& call) {
  Word x[kRegisters] = {};
  double d[kRegisters] = {};
  std::size_t integers = 0, reals = 0;
  for (std::size_t i = 0; i < call.types.size(); ++i) {
    const NativeValue& value = call.values[i];
    ValueKind kind = call.types[i].kind;
    if (kind == ValueKind::kDouble || kind == ValueKind::kSingle) {
      if (reals == kRegisters) throw std::invalid_argument("more than 8 floating-point arguments");
      if (kind == ValueKind::kDouble) {
        d[reals++] = value.real;
      } else {  // a float is the low 32 bits of its register (s0-s7), the rest unused
        Word bits = 0;
        std::memcpy(&bits, &value.single, sizeof value.single);
        std::memcpy(&d[reals++], &bits, sizeof bits);
      }
    } else {
      if (integers == kRegisters) throw std::invalid_argument("more than 8 arguments besides floating-point ones");
      x[integers++] = kind == ValueKind::kBoolean ? Word{value.flag} : static_cast<Word>(value.integer);
    }
  }
  NativeValue result{.integer = 0};
  try {
    switch (resultType.kind) {
      case ValueKind::kNone: CallWith<void>(function, x, d); break;
      case ValueKind::kDouble: result.real = CallWith<double>(function, x, d); break;
      case ValueKind::kSingle: result.single = CallWith<float>(function, x, d); break;
      case ValueKind::kBoolean: result.flag = CallWith<std::uint8_t>(function, x, d); break;
      case ValueKind::kInteger:  // the callee leaves the bits above the type's size unspecified
        result.integer = WidenedInteger(resultType, static_cast<std::int64_t>(CallWith<Word>(function, x, d)));
        break;
      default: result.integer = static_cast<std::int64_t>(CallWith<Word>(function, x, d)); break;
    }
  } catch (...) {
    RethrowAsEscaped();
  }
  return result;
}

}  // namespace hostsim
