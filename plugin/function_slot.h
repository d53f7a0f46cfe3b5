// An 8-byte slot that holds the address of a member function, null, or -1.
//
// The host reads these slots as plain addresses. They live in constinit
// records, and C++ cannot convert between function-pointer types in a
// constant expression, so the slot is a union of every function shape that
// the plug-in's tables hold: each row initialises the member of its own shape
// and the bytes are the function's address.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace dorvane {

template <typename... Shapes>
union FunctionSlotOf;

template <>
union FunctionSlotOf<> {
  std::intptr_t bits;
  constexpr FunctionSlotOf() noexcept : bits(0) {}
  constexpr FunctionSlotOf(std::nullptr_t) noexcept : bits(0) {}
  constexpr explicit FunctionSlotOf(std::intptr_t value) noexcept : bits(value) {}
};

template <typename Shape, typename... Rest>
union FunctionSlotOf<Shape, Rest...> {
  Shape function;
  FunctionSlotOf<Rest...> rest;

  constexpr FunctionSlotOf() noexcept : rest() {}
  constexpr FunctionSlotOf(Shape f) noexcept : function(f) {}
  template <typename Other>
    requires(!std::is_same_v<std::decay_t<Other>, Shape>)
  constexpr FunctionSlotOf(Other other) noexcept : rest(other) {}

  // The address as the host sees it: 0 for null, -1 for a stored value.
  std::intptr_t Bits() const noexcept { return std::bit_cast<std::intptr_t>(*this); }
  bool IsNull() const noexcept { return Bits() == 0; }
  bool IsStoredValue() const noexcept { return Bits() == -1; }
};

}  // namespace dorvane
