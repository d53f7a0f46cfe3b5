// Declaration checks that know the host's types and the registered classes.
#include "hostsim/cli/declaration_checks.h"

#include <algorithm>
#include <optional>

#include "hostsim/declaration.h"
#include "hostsim/member_expression.h"
#include "hostsim/vocabulary.h"

namespace hostsim::cli {
namespace {

// The value types the host passes by value; the host's classes are in vocabulary.h.
constexpr std::string_view kHostValueTypes[] = {"Integer", "Double", "Boolean", "String"};

struct TypeNames {
  std::vector<std::string> classes;  // registered here or by other plug-ins

  bool Knows(std::string type) const {
    if (type.ends_with("()")) type.resize(type.size() - 2);  // an array of a known element type
    auto same = [&](std::string_view name) { return EqualsIgnoringCase(name, type); };
    return std::any_of(std::begin(kHostValueTypes), std::end(kHostValueTypes), same) ||
           std::any_of(kHostValueClasses.begin(), kHostValueClasses.end(), same) ||
           std::any_of(kHostExceptionClasses.begin(), kHostExceptionClasses.end(), same) ||
           std::any_of(classes.begin(), classes.end(), same);
  }
};

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// "name(integer,string)": what two members of one class may not share.
std::string Signature(const Declaration& declaration) {
  std::string signature = LowerCase(declaration.name) + "(";
  for (const Parameter& parameter : declaration.parameters) signature += LowerCase(parameter.type) + ",";
  return signature + ")";
}

void CheckTypes(std::vector<std::string>& lines, const std::string& member, const Declaration& declaration,
                const TypeNames& types) {
  auto check = [&](const std::string& type, const std::string& where) {
    if (types.Knows(type)) return;
    lines.push_back("Error: " + member + ": the " + where + " type " + type +
                    " is neither a host type nor a registered class (host)");
  };
  for (const Parameter& parameter : declaration.parameters) {
    check(parameter.type, "parameter " + parameter.name + "'s");
    if (parameter.defaultValue && !ParseLiteral(*parameter.defaultValue)) {
      lines.push_back("Error: " + member + ": the default " + *parameter.defaultValue + " of " + parameter.name +
                      " is not a literal (host)");
    }
  }
  if (!declaration.resultType.empty()) check(declaration.resultType, "result");
}

void CheckClass(std::vector<std::string>& lines, const RegisteredClass& registered, const TypeNames& types) {
  std::vector<std::string> signatures;
  auto checkDuplicate = [&](const std::string& member, const Declaration& declaration) {
    std::string signature = Signature(declaration);
    if (std::find(signatures.begin(), signatures.end(), signature) != signatures.end()) {
      lines.push_back("Error: " + member + " repeats the signature of an earlier member (host)");
    }
    signatures.push_back(signature);
  };
  for (const auto* properties : {&registered.properties, &registered.sharedProperties}) {
    for (const PropertyView& property : *properties) {
      std::string member = registered.name + "." + property.name + " as " + property.type;
      Declaration declaration{.name = property.name, .parameters = {}, .resultType = property.type};
      CheckTypes(lines, member, declaration, types);
      checkDuplicate(member, declaration);
    }
  }
  for (const auto* methods : {&registered.methods, &registered.sharedMethods}) {
    for (const MethodView& method : *methods) {
      std::optional<Declaration> declaration = ParseDeclaration(method.declaration);
      if (!declaration) continue;  // the record checks name a declaration that does not parse
      std::string member = registered.name + "." + method.declaration;
      CheckTypes(lines, member, *declaration, types);
      checkDuplicate(member, *declaration);
    }
  }
}

}  // namespace

std::vector<std::string> CheckDeclarations(const std::vector<RegisteredClass>& classes,
                                           const std::vector<std::string>& otherClasses) {
  TypeNames types{otherClasses};
  for (const RegisteredClass& registered : classes) types.classes.push_back(registered.name);
  std::vector<std::string> lines;
  for (const RegisteredClass& registered : classes) CheckClass(lines, registered, types);
  return lines;
}

}  // namespace hostsim::cli
