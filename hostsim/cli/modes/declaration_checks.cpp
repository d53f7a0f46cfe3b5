// Declaration checks that know the host's types and the registered classes.
#include "hostsim/cli/modes/declaration_checks.h"

#include <algorithm>
#include <optional>

#include "hostsim/declaration.h"
#include "hostsim/member_expression.h"
#include "hostsim/vocabulary.h"

namespace hostsim::cli {
namespace {

// The host's own type names: the value types (declaration.h), its value and
// exception classes (vocabulary.h), and Object and Variant, which take any object.
std::vector<std::string_view> HostTypeNames() {
  std::vector<std::string_view> names(kHostScalarTypes.begin(), kHostScalarTypes.end());
  names.insert(names.end(), kHostValueClasses.begin(), kHostValueClasses.end());
  names.insert(names.end(), kHostExceptionClasses.begin(), kHostExceptionClasses.end());
  names.insert(names.end(), {"Object", "Variant"});
  return names;
}

// Letters to change, add or drop to turn one name into the other, letter
// case aside.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

struct TypeNames {
  std::vector<std::string> classes;  // registered here or by other plug-ins

  bool Knows(std::string_view type) const {
    auto same = [&](std::string_view name) { return EqualsIgnoringCase(name, type); };
    std::vector<std::string_view> host = HostTypeNames();
    return std::any_of(host.begin(), host.end(), same) || std::any_of(classes.begin(), classes.end(), same);
  }

  // The host type a name is one or two letters away from: a slip of the
  // keyboard rather than a class of another plug-in. Short names need a
  // closer match, so that "Ptr" does not swallow every three-letter name.
  std::optional<std::string_view> NearMiss(std::string_view type) const {
    for (std::string_view name : HostTypeNames()) {
      std::size_t allowed = std::min(name.size(), type.size()) >= 6 ? 2 : 1;
      if (EditDistance(name, type) <= allowed) return name;
    }
    return std::nullopt;
  }
};

// The element type of an array type, "String" for "String()"; the type itself otherwise.
std::string_view ElementType(std::string_view type) {
  type = Trim(type);
  if (type.ends_with(")")) {
    std::size_t open = type.rfind('(');
    if (open != std::string_view::npos) type = Trim(type.substr(0, open));
  }
  return type;
}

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
  auto check = [&](const std::string& declared, const std::string& where) {
    std::string_view type = ElementType(declared);
    if (types.Knows(type)) return;
    if (std::optional<std::string_view> meant = types.NearMiss(type)) {
      lines.push_back("Error: " + member + ": the " + where + " type " + std::string(type) +
                      " is not a host type; did you mean " + std::string(*meant) + "? (host)");
      return;
    }
    // In the host the name resolves where another plug-in of the
    // application registers that class.
    lines.push_back("Warning: " + member + ": the " + where + " type " + std::string(type) +
                    " is no class this plug-in registers; if another plug-in registers it, say so with "
                    "--known-type " + std::string(type) + " (host)");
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
