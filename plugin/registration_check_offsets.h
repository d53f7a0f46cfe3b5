// Reports stored instance properties that do not fit in the instance data.
#pragma once

#include "plugin/class_definition.h"

namespace dorvane {

// Reads dataSize as stored, before the registration rounds it.
void CheckStoredOffsets(const ClassDefinition& record) noexcept;

}  // namespace dorvane
