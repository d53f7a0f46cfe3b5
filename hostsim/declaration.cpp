// Parser for member declarations of the host language.
#include "hostsim/declaration.h"

#include <cctype>

namespace hostsim {
namespace {

bool IsIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Reads an identifier at the front of `text`, leaving the rest.
std::string_view TakeIdentifier(std::string_view& text) {
  std::size_t length = 0;
  while (length < text.size() && IsIdentifierChar(text[length])) ++length;
  std::string_view identifier = text.substr(0, length);
  text.remove_prefix(length);
  return identifier;
}

// Consumes the keyword (any letter case) followed by a blank or the end.
bool TakeKeyword(std::string_view& text, std::string_view keyword) {
  text = Trim(text);
  if (text.size() < keyword.size() || !EqualsIgnoringCase(text.substr(0, keyword.size()), keyword)) {
    return false;
  }
  if (text.size() > keyword.size() && !IsBlank(text[keyword.size()])) return false;
  text.remove_prefix(keyword.size());
  return true;
}

// A type name: identifiers joined by dots, optionally followed by "()".
std::optional<std::string> TakeType(std::string_view& text) {
  text = Trim(text);
  std::string type;
  for (;;) {
    std::string_view part = TakeIdentifier(text);
    if (part.empty()) return std::nullopt;
    type += part;
    if (text.empty() || text.front() != '.') break;
    type += '.';
    text.remove_prefix(1);
  }
  std::string_view rest = Trim(text);
  if (rest.size() >= 2 && rest[0] == '(' && Trim(rest.substr(1)).starts_with(")")) {
    rest = Trim(rest.substr(1)).substr(1);
    type += "()";
    text = rest;
  }
  return type;
}

// Splits a parameter list at the commas that stand outside quotes and parentheses.
std::optional<std::vector<std::string_view>> SplitParameters(std::string_view list) {
  std::vector<std::string_view> parts;
  if (Trim(list).empty()) return parts;
  int depth = 0;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    char c = list[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) return std::nullopt;
    if (c == ',' && depth == 0) {
      parts.push_back(list.substr(start, i - start));
      start = i + 1;
    }
  }
  if (quoted || depth != 0) return std::nullopt;
  parts.push_back(list.substr(start));
  return parts;
}

std::optional<Parameter> ParseParameter(std::string_view text) {
  text = Trim(text);
  for (std::string_view modifier : {"ByRef", "ByVal", "Optional", "ParamArray"}) {
    TakeKeyword(text, modifier);
  }
  text = Trim(text);
  Parameter parameter;
  parameter.name = std::string(TakeIdentifier(text));
  if (parameter.name.empty()) return std::nullopt;
  std::string_view rest = Trim(text);
  bool arrayParameter = rest.starts_with("()");  // "names() as String"
  if (arrayParameter) text = rest.substr(2);
  if (!TakeKeyword(text, "as")) return std::nullopt;
  std::optional<std::string> type = TakeType(text);
  if (!type) return std::nullopt;
  parameter.type = *type + (arrayParameter ? "()" : "");
  text = Trim(text);
  if (!text.empty()) {
    if (text.front() != '=') return std::nullopt;
    std::string_view value = Trim(text.substr(1));
    if (value.empty()) return std::nullopt;
    parameter.defaultValue = std::string(value);
  }
  return parameter;
}

}  // namespace

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::size_t Declaration::RequiredCount() const {
  std::size_t count = 0;
  for (const Parameter& parameter : parameters) {
    if (!parameter.defaultValue) ++count;
  }
  return count;
}

std::optional<Declaration> ParseDeclaration(std::string_view text) {
  text = Trim(text);
  Declaration declaration;
  declaration.name = std::string(TakeIdentifier(text));
  if (declaration.name.empty()) return std::nullopt;
  text = Trim(text);
  if (!text.empty() && text.front() == '(') {
    std::size_t close = std::string_view::npos;
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '"') quoted = !quoted;
      if (quoted) continue;
      if (text[i] == '(') ++depth;
      if (text[i] == ')' && --depth == 0) {
        close = i;
        break;
      }
    }
    if (close == std::string_view::npos) return std::nullopt;
    std::optional<std::vector<std::string_view>> parts = SplitParameters(text.substr(1, close - 1));
    if (!parts) return std::nullopt;
    for (std::string_view part : *parts) {
      std::optional<Parameter> parameter = ParseParameter(part);
      if (!parameter) return std::nullopt;
      declaration.parameters.push_back(std::move(*parameter));
    }
    text = text.substr(close + 1);
  }
  text = Trim(text);
  if (text.empty()) return declaration;
  if (!TakeKeyword(text, "as")) return std::nullopt;
  std::optional<std::string> type = TakeType(text);
  if (!type || !Trim(text).empty()) return std::nullopt;
  declaration.resultType = std::move(*type);
  return declaration;
}

NativeType NativeTypeOf(std::string_view type) {
  type = Trim(type);
  constexpr std::uint8_t kPointerBytes = sizeof(void*);
  struct Named {
    std::string_view name;
    NativeType native;
  };
  static constexpr Named kTypes[] = {
      {"Integer", {ValueKind::kInteger, 8}},
      {"Int8", {ValueKind::kInteger, 1}},
      {"Int16", {ValueKind::kInteger, 2}},
      {"Int32", {ValueKind::kInteger, 4}},
      {"Int64", {ValueKind::kInteger, 8}},
      {"UInt8", {ValueKind::kInteger, 1, false}},
      {"UInt16", {ValueKind::kInteger, 2, false}},
      {"UInt32", {ValueKind::kInteger, 4, false}},
      {"UInt64", {ValueKind::kInteger, 8, false}},
      {"Color", {ValueKind::kInteger, 4, false}},
      {"Currency", {ValueKind::kInteger, 8, true, true}},
      {"Double", {ValueKind::kDouble, 8}},
      {"Single", {ValueKind::kSingle, 4}},
      {"Boolean", {ValueKind::kBoolean, 1, false}},
      {"String", {ValueKind::kString, kPointerBytes}},
      {"Ptr", {ValueKind::kPointer, kPointerBytes, false}},
      {"CString", {ValueKind::kPointer, kPointerBytes, false, false, PointedText::kNarrow}},
      {"WString", {ValueKind::kPointer, kPointerBytes, false, false, PointedText::kWide}},
  };
  if (type.empty()) return {};
  if (type.ends_with(")")) return {ValueKind::kArray, kPointerBytes};
  for (const Named& named : kTypes) {
    if (EqualsIgnoringCase(type, named.name)) return named.native;
  }
  return {ValueKind::kObject, kPointerBytes};
}

std::string MemberName(std::string_view declaration) {
  std::string_view text = Trim(declaration);
  return std::string(TakeIdentifier(text));
}

}  // namespace hostsim
