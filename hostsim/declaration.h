// Member declarations of the host language, taken apart the way the host's
// compiler reads them: "name", "name as Type", "name(p as T, q as U = 0) as Type".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hostsim {

// How a value of a declared type travels between the host and a member.
enum class ValueKind {
  kNone,     // no result
  kInteger,  // Integer, the sized integers, Currency, Color: an integer of the type's size
  kDouble,   // Double
  kBoolean,  // Boolean: one byte, non-zero true
  kString,   // String: a string handle, nil meaning the empty string
  kObject,   // a class name, Date, DateTime, Dictionary ...: an object handle
  kArray,    // "string()" and the like: an array handle
  kSingle,   // Single: a 32-bit float
  kPointer,  // Ptr, CString, WString: a plain pointer
};

// What a pointer type points at.
enum class PointedText : std::uint8_t {
  kNone,    // Ptr: an address, given and shown as a number
  kNarrow,  // CString: zero-terminated bytes, UTF-8 as hostsim gives them
  kWide,    // WString: zero-terminated wchar_t (UTF-16 on Windows, UTF-32 elsewhere)
};

// The C type a declared type passes as.
struct NativeType {
  ValueKind kind = ValueKind::kNone;
  std::uint8_t bytes = 0;  // the C type's size; 0 for kNone
  bool isSigned = true;    // integers
  bool currency = false;   // Currency: a 64-bit count of ten-thousandths
  PointedText text = PointedText::kNone;
  bool operator==(const NativeType&) const = default;
};

// The host language's scalar types, by their own spelling.
inline constexpr std::array<std::string_view, 18> kHostScalarTypes = {
    "Integer", "Double", "Boolean", "String", "Int8",  "Int16",    "Int32", "Int64",   "UInt8",
    "UInt16",  "UInt32", "UInt64",  "Single", "Color", "Currency", "Ptr",   "CString", "WString",
};

struct Parameter {
  std::string name;
  std::string type;
  std::optional<std::string> defaultValue;  // the literal after "=", as written
};

struct Declaration {
  std::string name;
  std::vector<Parameter> parameters;
  std::string resultType;  // "" for none

  std::size_t RequiredCount() const;  // parameters without a default
};

// Parses one declaration. Returns nullopt for text the host would not accept:
// no name, unbalanced parentheses, a parameter without "as Type".
std::optional<Declaration> ParseDeclaration(std::string_view text);

// The C type of a host type name; type names compare without regard to case.
NativeType NativeTypeOf(std::string_view type);
inline ValueKind KindOfType(std::string_view type) { return NativeTypeOf(type).kind; }

// The identifier a member is looked up by: the text before "(" or " as ".
std::string MemberName(std::string_view declaration);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// The blanks of the host language's text: space and tab.
bool IsBlank(char c);

// The text without its leading and trailing blanks.
std::string_view Trim(std::string_view text);

}  // namespace hostsim
