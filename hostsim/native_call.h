// A call of a C function whose signature is known only at run time, as a
// member's declaration gives it, made through libffi.
#pragma once

#include <ffi.h>

#include <cstdint>
#include <vector>

#include "hostsim/declaration.h"

namespace hostsim {

// How a value of a declared kind is passed and returned.
ffi_type* FfiTypeOf(ValueKind kind);

// A value as it travels in a register or on the stack.
union NativeValue {
  std::int64_t integer;
  double real;
  std::uint8_t flag;
  void* pointer;
};

// The arguments of one call, in order.
struct NativeCall {
  std::vector<ffi_type*> types;
  std::vector<NativeValue> values;

  void Add(ffi_type* type, NativeValue value) {
    types.push_back(type);
    values.push_back(value);
  }
  void AddPointer(void* pointer) { Add(&ffi_type_pointer, NativeValue{.pointer = pointer}); }
  void AddInteger(std::int64_t integer) { Add(&ffi_type_sint64, NativeValue{.integer = integer}); }
};

// Calls `function` with the arguments and returns its result as `resultKind`
// (zero for none). Throws std::invalid_argument when libffi cannot make the call.
NativeValue Invoke(void* function, ValueKind resultKind, NativeCall& call);

}  // namespace hostsim
