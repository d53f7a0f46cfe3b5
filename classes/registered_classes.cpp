// The classes that the plug-in registers, in the order the host gets them.
#include "classes/classes.h"

namespace dorvane {

namespace {

// The order the host has always been given the classes in.
constexpr const SequenceEntry* kRegistrationSequence[] = {
    &kCalendarRegistration,
    &kDateComponentsRegistration,
    &kTimeZoneRegistration,
};

}  // namespace

std::span<const SequenceEntry* const> RegistrationSequence() noexcept { return kRegistrationSequence; }

}  // namespace dorvane
