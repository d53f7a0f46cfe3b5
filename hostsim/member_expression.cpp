// Parser for the literals and member-call expressions that hostsim accepts.
#include "hostsim/member_expression.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "hostsim/declaration.h"
#include "hostsim/encodings.h"

namespace hostsim {
namespace {

bool IsIdentifier(std::string_view text) {
  if (text.empty() || std::isdigit(static_cast<unsigned char>(text.front())) != 0) return false;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') return false;
  }
  return true;
}

std::optional<std::string> ParseQuoted(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
  std::string bytes;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == '"') {
      if (i + 2 >= text.size() || text[i + 1] != '"') return std::nullopt;  // a lone quote inside
      ++i;
    }
    bytes += text[i];
  }
  return bytes;
}

// The whole text as a double, in from_chars' general form. Where the C++
// library has no floating-point from_chars (libc++ 16), strtod reads it, after
// the forms from_chars refuses (spaces, hexadecimal) are refused first.
bool ParseReal(const char* first, const char* last, double& real) {
#if defined(__cpp_lib_to_chars)
  auto [end, error] = std::from_chars(first, last, real);
  return error == std::errc() && end == last;
#else
  std::string text(first, last);
  if (text.empty() || text.find_first_of(" \t\n\v\f\rxX") != std::string::npos || text[0] == '+') return false;
  char* end = nullptr;
  errno = 0;
  real = std::strtod(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size();
#endif
}

// x"C3A9": bytes in hexadecimal, for text that no quoted string can carry.
std::optional<std::string> ParseHexBytes(std::string_view text) {
  if (text.size() < 3 || (text[0] != 'x' && text[0] != 'X') || text[1] != '"' || text.back() != '"') {
    return std::nullopt;
  }
  std::string_view digits = text.substr(2, text.size() - 3);
  if (digits.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(digits.data() + i, digits.data() + i + 2, value, 16);
    if (error != std::errc() || end != digits.data() + i + 2) return std::nullopt;
    bytes += static_cast<char>(value);
  }
  return bytes;
}

// x"0041D800" as UTF-16: bytes in a chosen encoding, valid there or not.
std::optional<EncodedText> ParseEncodedBytes(std::string_view text) {
  std::size_t close = text.find('"', 2);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = Trim(text.substr(close + 1));
  if (rest.size() < 4 || !EqualsIgnoringCase(rest.substr(0, 2), "as") || !IsBlank(rest[2])) return std::nullopt;
  std::optional<std::string> bytes = ParseHexBytes(text.substr(0, close + 1));
  std::optional<std::uint32_t> encoding = EncodingCode(Trim(rest.substr(3)));
  if (!bytes || !encoding) return std::nullopt;
  return EncodedText{std::move(*bytes), *encoding};
}

// The doubles that no digits write, as LiteralText writes them.
std::optional<double> ParseNonFinite(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  double value = 0;
  if (EqualsIgnoringCase(text, "nan")) {
    value = std::numeric_limits<double>::quiet_NaN();  // std::nan("") has its sign set in Wine's ARM64 C runtime
  } else if (EqualsIgnoringCase(text, "inf") || EqualsIgnoringCase(text, "infinity")) {
    value = std::numeric_limits<double>::infinity();
  } else {
    return std::nullopt;
  }
  return std::copysign(value, negative ? -1.0 : 1.0);
}

std::optional<Value> ParseNumber(std::string_view text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  std::int64_t integer = 0;
  auto [integerEnd, integerError] = std::from_chars(first, last, integer);
  if (integerError == std::errc() && integerEnd == last) return Value{integer};
  double real = 0;
  if (ParseReal(first, last, real) && std::isfinite(real)) return Value{real};
  return std::nullopt;
}

// Splits at the commas outside quotes; nullopt when a quote stays open.
std::optional<std::vector<std::string_view>> SplitArguments(std::string_view list) {
  std::vector<std::string_view> parts;
  if (Trim(list).empty()) return parts;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == '"') quoted = !quoted;
    if (!quoted && list[i] == ',') {
      parts.push_back(list.substr(start, i - start));
      start = i + 1;
    }
  }
  if (quoted) return std::nullopt;
  parts.push_back(list.substr(start));
  return parts;
}

// The index of the first character outside quotes for which `match` holds.
template <typename Match>
std::size_t FindOutsideQuotes(std::string_view text, Match match) {
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (!quoted && match(text[i])) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<Literal> ParseLiteral(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  if (EqualsIgnoringCase(text, "nil")) return Literal{Value{Nil{}}};
  if (EqualsIgnoringCase(text, "True")) return Literal{Value{true}};
  if (EqualsIgnoringCase(text, "False")) return Literal{Value{false}};
  if (text.front() == '"') {
    std::optional<std::string> bytes = ParseQuoted(text);
    if (!bytes) return std::nullopt;
    return Literal{Value{std::move(*bytes)}};
  }
  if (std::optional<std::string> bytes = ParseHexBytes(text)) return Literal{Value{std::move(*bytes)}};
  if (std::optional<EncodedText> encoded = ParseEncodedBytes(text)) return Literal{Value{std::move(*encoded)}};
  if (std::optional<double> real = ParseNonFinite(text)) return Literal{Value{*real}};
  if (text.size() > 4 && EqualsIgnoringCase(text.substr(0, 3), "new") && IsBlank(text[3])) {
    std::string_view className = Trim(text.substr(4));
    if (!IsIdentifier(className)) return std::nullopt;
    return Literal{NewInstanceOf{std::string(className)}};
  }
  std::optional<Value> number = ParseNumber(text);
  if (!number) return std::nullopt;
  return Literal{std::move(*number)};
}

std::optional<CallExpressionParts> ParseCallExpression(std::string_view text, std::string& error) {
  text = Trim(text);
  CallExpressionParts parts;

  std::size_t equals = FindOutsideQuotes(text, [](char c) { return c == '='; });
  if (equals != std::string_view::npos) {
    std::optional<Literal> value = ParseLiteral(text.substr(equals + 1));
    if (!value) {
      error = "the value after \"=\" is not a literal (nil, True, False, a number, a quoted string, new Class)";
      return std::nullopt;
    }
    parts.assignedValue = std::move(*value);
    text = Trim(text.substr(0, equals));
  }

  std::size_t dot = text.find('.');
  if (dot == std::string_view::npos || !IsIdentifier(Trim(text.substr(0, dot)))) {
    error = "expected Class.member or Class.member(arguments)";
    return std::nullopt;
  }
  parts.className = std::string(Trim(text.substr(0, dot)));
  std::string_view rest = Trim(text.substr(dot + 1));

  std::size_t open = rest.find('(');
  std::string_view member = Trim(rest.substr(0, open));
  std::string_view name = member.substr(0, member.find('#'));
  bool indexValid = true;
  if (name.size() < member.size()) {
    std::string_view index = member.substr(name.size() + 1);
    indexValid = !index.empty() && index.find_first_not_of("0123456789") == std::string_view::npos;
  }
  if (!IsIdentifier(Trim(name)) || !indexValid) {
    error = "expected a member name after \"" + parts.className + ".\" (optionally with #N to pick an overload)";
    return std::nullopt;
  }
  parts.member = std::string(member);

  if (open != std::string_view::npos) {
    std::string_view list = rest.substr(open + 1);
    std::size_t close = FindOutsideQuotes(list, [](char c) { return c == ')'; });
    if (close == std::string_view::npos || !Trim(list.substr(close + 1)).empty()) {
      error = "the argument list is not closed by \")\" at the end";
      return std::nullopt;
    }
    std::optional<std::vector<std::string_view>> arguments = SplitArguments(list.substr(0, close));
    if (!arguments) {
      error = "a quoted string is not closed";
      return std::nullopt;
    }
    for (std::size_t i = 0; i < arguments->size(); ++i) {
      std::optional<Literal> argument = ParseLiteral((*arguments)[i]);
      if (!argument) {
        error = "argument " + std::to_string(i + 1) + " (" + std::string(Trim((*arguments)[i])) +
                ") is not a literal (nil, True, False, a number, a quoted string, new Class)";
        return std::nullopt;
      }
      parts.arguments.push_back(std::move(*argument));
    }
  }
  if (parts.assignedValue && !parts.arguments.empty()) {
    error = "an assignment takes no argument list";
    return std::nullopt;
  }
  return parts;
}

std::string LiteralText(const Value& value) {
  struct Writer {
    std::string operator()(Nil) const { return "nil"; }
    std::string operator()(std::int64_t integer) const { return std::to_string(integer); }
    std::string operator()(double real) const {
      // Written here, not by the C++ library, which writes them its own way ("-nan(ind)" in libc++ on Windows).
      if (std::isnan(real)) return std::signbit(real) ? "-nan" : "nan";
      if (std::isinf(real)) return real < 0 ? "-inf" : "inf";
      char buffer[64];
      auto [end, code] = std::to_chars(buffer, buffer + sizeof buffer, real);
      std::string text(buffer, code == std::errc() ? end : buffer);
      if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // still reads as a Double
      return text;
    }
    std::string operator()(bool flag) const { return flag ? "True" : "False"; }
    std::string operator()(const std::string& bytes) const {
      std::string text = "\"";
      for (char c : bytes) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"') {
          text += "\"\"";
        } else if (byte < 0x20 || byte == 0x7F) {
          static constexpr char kHex[] = "0123456789ABCDEF";
          text += "\\x";
          text += kHex[byte >> 4];
          text += kHex[byte & 0xF];
        } else {
          text += c;
        }
      }
      return text + "\"";
    }
    std::string operator()(ObjectRef object) const {
      return object.handle == nullptr ? "nil" : "object";
    }
    std::string operator()(const EncodedText& text) const {
      static constexpr char kHex[] = "0123456789ABCDEF";
      std::string written = "x\"";
      for (char c : text.bytes) {
        written += kHex[static_cast<unsigned char>(c) >> 4];
        written += kHex[static_cast<unsigned char>(c) & 0xF];
      }
      return written + "\" as " + EncodingLabel(text.encoding);
    }
  };
  return std::visit(Writer{}, value);
}

}  // namespace hostsim
