// Examination of a class-definition record before the host sees it. Every
// finding is one line on the diagnostic log; the record is never changed and
// the registration always goes on.
#pragma once

#include "plugin/class_definition.h"

namespace dorvane {

void CheckClassDefinition(const ClassDefinition& record) noexcept;

}  // namespace dorvane
