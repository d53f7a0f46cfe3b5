// The class records that the plug-in registers, and the shape of the tables
// that the registration sequence trims for older hosts.
#pragma once

#include <cstdint>

#include "plugin/class_definition.h"

namespace dorvane {

extern constinit ClassDefinition gCalendarClass;        // NSCalendarZVK
extern constinit ClassDefinition gDateComponentsClass;  // NSDateComponentsZVK
extern constinit ClassDefinition gTimeZoneClass;        // NSTimeZoneZVK

// Full table sizes, each checked against its table where it is defined. The
// DateTime rows, meant for hosts of kHostDateTimeMembers or later, stand last.
inline constexpr std::uint64_t kCalendarMethodCount = 18;
inline constexpr std::uint64_t kCalendarDateTimeMethodCount = 3;
inline constexpr std::uint64_t kDateComponentsPropertyCount = 22;
inline constexpr std::uint64_t kDateComponentsDateTimePropertyCount = 1;

}  // namespace dorvane
