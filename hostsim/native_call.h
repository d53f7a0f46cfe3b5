// One native call into a plug-in's member function with the declared
// signature: the values as they travel in registers or on the stack.
#pragma once

#include <cstdint>
#include <vector>

#include "hostsim/declaration.h"

namespace hostsim {

union NativeValue {
  std::int64_t integer;  // every integer type, widened to 64 bits by its sign
  double real;
  float single;
  std::uint8_t flag;
  void* pointer;
};

struct NativeCall {
  std::vector<NativeType> types;
  std::vector<NativeValue> values;

  void Add(NativeType type, NativeValue value) {
    types.push_back(type);
    values.push_back(value);
  }
  void AddPointer(void* pointer) {
    Add({ValueKind::kObject, sizeof(void*)}, NativeValue{.pointer = pointer});
  }
  void AddInteger(std::int64_t integer) { Add({ValueKind::kInteger, 8}, NativeValue{.integer = integer}); }
};

// An integer of `type`'s size, from the low bytes of `value`, widened by its sign.
std::int64_t WidenedInteger(NativeType type, std::int64_t value);

// Calls `function` with the call's arguments and returns its result of
// `result`'s type (nothing for kNone); integers come back widened. Throws
// std::invalid_argument for a call it cannot make.
NativeValue Invoke(void* function, NativeType result, NativeCall& call);

}  // namespace hostsim
