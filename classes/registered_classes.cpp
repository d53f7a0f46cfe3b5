// The classes that the plug-in registers, in the order the host gets them.
#include "plugin/registration.h"

namespace dorvane {

std::span<const SequenceEntry> RegistrationSequence() noexcept { return {}; }

}  // namespace dorvane
