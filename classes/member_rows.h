// Row makers that keep each row of a member table on one line, and the
// compile-time checks on the tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plugin/class_definition.h"

namespace dorvane {

// A member function's address as it goes into a table slot. Only noexcept
// functions convert, so no function listed in a table can let an exception
// into the host. A function whose shape the slot does not list fails to
// compile: add the shape to FunctionSlot.
struct MemberFunction {
  FunctionSlot slot;

  constexpr MemberFunction(std::nullptr_t) noexcept : slot(nullptr) {}
  constexpr MemberFunction(FunctionSlot stored) noexcept : slot(stored) {}  // kStoredValue
  template <typename Result, typename... Parameters>
  constexpr MemberFunction(Result (*function)(Parameters...) noexcept) noexcept
      : slot(static_cast<Result (*)(Parameters...)>(function)) {}
};

// For the record's constructor and destructor fields.
constexpr FunctionSlot SlotOf(MemberFunction member) noexcept { return member.slot; }

// A property whose value the host itself reads and writes at `offset` of the
// instance data.
constexpr PropertyDefinition StoredProperty(const char* name, const char* type, std::uint32_t flags,
                                            std::int64_t offset) noexcept {
  return {.name = name, .type = type, .flags = flags, .getter = kStoredValue,
          .setter = kStoredValue, .param = offset};
}

// A property served by the plug-in; read-only without a setter.
constexpr PropertyDefinition Property(const char* name, const char* type, std::uint32_t flags,
                                      MemberFunction getter,
                                      MemberFunction setter = nullptr) noexcept {
  return {.name = name, .type = type, .flags = flags, .getter = getter.slot, .setter = setter.slot};
}

// A method, instance or shared.
constexpr MethodDefinition Method(const char* declaration, MemberFunction function,
                                  std::uint32_t flags = kFlagConsoleSafe) noexcept {
  return {.function = function.slot, .declaration = declaration, .flags = flags};
}

// A method that a project can also assign to; `setter` receives the value.
constexpr MethodDefinition AssignableMethod(const char* declaration, MemberFunction function,
                                            MemberFunction setter,
                                            std::uint32_t flags = kFlagConsoleSafe) noexcept {
  return {.function = function.slot, .setterFunction = setter.slot, .declaration = declaration,
          .flags = flags};
}

// A constant: name and value in one declaration.
constexpr ConstantDefinition Constant(const char* declaration) noexcept {
  return {.declaration = declaration};
}

// The number of rows of a table that name `word` in the text field `text`.
template <typename Row, std::size_t kCount>
constexpr std::size_t RowsNaming(const std::array<Row, kCount>& rows, const char* Row::*text,
                                 std::string_view word) noexcept {
  std::size_t naming = 0;
  for (const Row& row : rows) naming += std::string_view(row.*text).find(word) != std::string_view::npos ? 1 : 0;
  return naming;
}

// True when the last `newRows` rows of a table, and only they, name `word` in
// the text field `text`: the rows that a count trimmed by `newRows` drops are
// exactly the rows meant for newer hosts.
template <typename Row, std::size_t kCount>
constexpr bool RowsNamingStandLast(const std::array<Row, kCount>& rows, const char* Row::*text,
                                   std::size_t newRows, std::string_view word) noexcept {
  if (newRows > kCount) return false;
  for (std::size_t i = 0; i < kCount; ++i) {
    const bool names = std::string_view(rows[i].*text).find(word) != std::string_view::npos;
    if (names != (i >= kCount - newRows)) return false;
  }
  return true;
}

}  // namespace dorvane
