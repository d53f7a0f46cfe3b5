// Literal values and member-call expressions of the host language, as a person
// writes them for hostsim: NSCalendarZVK.dateFromComponents(nil),
// NSCalendarZVK.componentsInTimeZone#2(new NSTimeZoneZVK, nil),
// NSCalendarZVK.firstWeekday = 3.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hostsim/vocabulary.h"

namespace hostsim {

// `new ClassName`: an instance made for the call and released after it.
struct NewInstanceOf {
  std::string className;
};

using Literal = std::variant<Value, NewInstanceOf>;

// nil, True/False, integers, doubles (nan, inf and -inf included), "quoted
// strings" (a doubled quote stands for one quote), x"C3A9" (bytes in
// hexadecimal, a UTF-8 string), x"0041D800" as UTF-16 (bytes in another
// encoding, by its label), new ClassName. Blanks around the literal are
// ignored.
std::optional<Literal> ParseLiteral(std::string_view text);

struct CallExpressionParts {
  std::string className;
  std::string member;  // the name, with its "#N" suffix when written
  std::vector<Literal> arguments;
  std::optional<Literal> assignedValue;  // set for `Class.member = value`
};

// Takes an expression apart; on failure returns nullopt and says why in `error`.
std::optional<CallExpressionParts> ParseCallExpression(std::string_view text, std::string& error);

// A value written as the host language writes a literal: nil, True, 42, 0.5, "text".
std::string LiteralText(const Value& value);

}  // namespace hostsim
