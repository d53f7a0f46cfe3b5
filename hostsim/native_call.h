// One native call into a plug-in's member function with the declared
// signature: the values as they travel in registers or on the stack.
#pragma once

#include <cstdint>
#include <vector>

#include "hostsim/declaration.h"

namespace hostsim {

union NativeValue {
  std::int64_t integer;
  double real;
  std::uint8_t flag;
  void* pointer;
};

struct NativeCall {
  std::vector<ValueKind> kinds;
  std::vector<NativeValue> values;

  void Add(ValueKind kind, NativeValue value) {
    kinds.push_back(kind);
    values.push_back(value);
  }
  void AddPointer(void* pointer) { Add(ValueKind::kObject, NativeValue{.pointer = pointer}); }
  void AddInteger(std::int64_t integer) { Add(ValueKind::kInteger, NativeValue{.integer = integer}); }
};

// Calls `function` with the call's arguments and returns its result of
// `resultKind` (nothing for kNone). Throws std::invalid_argument for a call
// it cannot make.
NativeValue Invoke(void* function, ValueKind resultKind, NativeCall& call);

}  // namespace hostsim
