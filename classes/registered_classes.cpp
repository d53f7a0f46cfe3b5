// The classes that the plug-in registers, in the order the host gets them.
#include <iterator>

#include "classes/classes.h"
#include "plugin/plugin_state.h"
#include "plugin/registration.h"

namespace dorvane {

namespace {

// The order the host has always been given the classes in. Hosts older than
// kHostDateTimeMembers know no DateTime type and are offered the two tables
// that declare it without their DateTime rows, which stand last.
constexpr SequenceEntry kRegistrationSequence[] = {
    {.record = &gCalendarClass,
     .trimmedCount = &ClassDefinition::methodCount,
     .fullCount = kCalendarMethodCount,
     .rowsNewSince = kCalendarDateTimeMethodCount,
     .newSince = kHostDateTimeMembers},
    {.record = &gDateComponentsClass,
     .trimmedCount = &ClassDefinition::propertyCount,
     .fullCount = kDateComponentsPropertyCount,
     .rowsNewSince = kDateComponentsDateTimePropertyCount,
     .newSince = kHostDateTimeMembers},
    {.record = &gTimeZoneClass},  // the same members on every host
};

}  // namespace

std::span<const SequenceEntry> RegistrationSequence() noexcept { return kRegistrationSequence; }

}  // namespace dorvane
