// Member declarations of the host language, taken apart the way the host's
// compiler reads them: "name", "name as Type", "name(p as T, q as U = 0) as Type".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hostsim {

// How a value of a declared type travels between the host and a member.
enum class ValueKind {
  kNone,     // no result
  kInteger,  // Integer: signed 64-bit
  kDouble,   // Double
  kBoolean,  // Boolean: one byte, non-zero true
  kString,   // String: a string handle, nil meaning the empty string
  kObject,   // a class name, Date, DateTime, Dictionary ...: an object handle
  kArray,    // "string()" and the like: an array handle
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

// The kind of a host type name; type names compare without regard to case.
ValueKind KindOfType(std::string_view type);

// The identifier a member is looked up by: the text before "(" or " as ".
std::string MemberName(std::string_view declaration);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// The blanks of the host language's text: space and tab.
bool IsBlank(char c);

// The text without its leading and trailing blanks.
std::string_view Trim(std::string_view text);

}  // namespace hostsim
