// Registration checks of class-definition records.
#include "plugin/registration_checks.h"

namespace dorvane {

void CheckClassDefinition(const ClassDefinition&) noexcept {}

}  // namespace dorvane
