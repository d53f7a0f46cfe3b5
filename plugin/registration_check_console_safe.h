// Reports console-safe members of a class that is not plain console-safe.
#pragma once

#include "plugin/class_definition.h"

namespace dorvane {

// Examines only classes whose flags hold some bit other than kFlagConsoleSafe.
void CheckConsoleSafeMembers(const ClassDefinition& record) noexcept;

}  // namespace dorvane
