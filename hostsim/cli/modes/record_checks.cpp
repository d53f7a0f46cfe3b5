// Host-side checks of registered records.
#include "hostsim/cli/modes/record_checks.h"

#include "hostsim/declaration.h"

namespace hostsim::cli {
namespace {

void CheckTables(std::vector<std::string>& lines, const RegisteredClass& registered) {
  for (const TableView& table : registered.tables) {
    if (table.null && table.count != 0) {
      lines.push_back("Error: " + registered.name + " hands over no " + table.table + " table but a count of " +
                      std::to_string(table.count) + " (host)");
    }
  }
}

void CheckMethods(std::vector<std::string>& lines, const RegisteredClass& registered,
                  const std::vector<MethodView>& methods) {
  for (const MethodView& method : methods) {
    std::string member = registered.name + "." + method.declaration;
    if (!ParseDeclaration(method.declaration)) {
      lines.push_back("Error: " + registered.name + " declares \"" + method.declaration +
                      "\", which the host cannot read (host)");
    }
    if (method.function == nullptr) lines.push_back("Error: " + member + " has no function to call (host)");
  }
}

void CheckProperties(std::vector<std::string>& lines, const RegisteredClass& registered,
                     const std::vector<PropertyView>& properties, bool shared) {
  for (const PropertyView& property : properties) {
    std::string member = registered.name + "." + property.name;
    bool stored = property.getter == kStoredValueAccessor || property.setter == kStoredValueAccessor;
    if (property.getter == nullptr) lines.push_back("Error: " + member + " has no getter (host)");
    if (!stored) continue;
    if (KindOfType(property.type) == ValueKind::kDouble) {
      lines.push_back("Error: " + member + " is a stored Double, which the host only serves through functions (host)");
    }
    std::size_t size = NativeTypeOf(property.type).bytes;  // the C type's: 1 for Boolean, 8 for Integer
    if (shared) {
      lines.push_back("Error: " + member + " is a shared property stored in instance data (host)");
    } else if (property.param < 0 || static_cast<std::uint64_t>(property.param) + size > registered.dataSize) {
      lines.push_back("Error: " + member + " is stored at offset " + std::to_string(property.param) +
                      ", outside the " + std::to_string(registered.dataSize) + " bytes of instance data (host)");
    }
  }
}

}  // namespace

std::vector<std::string> CheckRegisteredClass(const RegisteredClass& registered) {
  std::vector<std::string> lines;
  CheckTables(lines, registered);
  CheckProperties(lines, registered, registered.properties, false);
  CheckMethods(lines, registered, registered.methods);
  CheckProperties(lines, registered, registered.sharedProperties, true);
  CheckMethods(lines, registered, registered.sharedMethods);
  return lines;
}

}  // namespace hostsim::cli
