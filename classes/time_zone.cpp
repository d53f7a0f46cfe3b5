// NSTimeZoneZVK: the time-zone class, declared in full so that projects
// compile and run, without any time-zone work behind it.
//
// This is the smallest of the three classes and the pattern the other two
// follow: the class's own member functions first, then one table per member
// kind, then the class record and its row of the registration sequence.
#include <array>
#include <iterator>

#include "classes/classes.h"
#include "classes/member_rows.h"
#include "classes/shared_members.h"
#include "host/contained.h"
#include "host/host_entries.h"

namespace dorvane {

namespace {

// The host's element-type code for String, the element type that
// "knownTimeZoneNames as string()" declares.
constexpr std::int32_t kStringElementType = 3;

// A new host array of strings with elements 0 to upperBound; nil when the
// host offers no way to make one. The entry point is looked up again on the
// next call in that case. A native exception from the host passes through.
REALarray NewStringArray(std::int64_t upperBound) {
  return host::RuntimeArrayCreateSingleDimBoundedArray(kStringElementType, upperBound);
}

// A fresh empty array on every call: the host owns it and the project may add
// to it, so one array is never handed out twice. A host that throws instead
// of making one gets nil, as a host without the entry does.
REALarray KnownTimeZoneNames() noexcept {
  return Contained([] { return NewStringArray(-1); });
}

// Every row has flags 6 (console-safe plus the host's bit 0x2); no row has
// attributes. A null setter makes the property read-only.
constexpr auto kTimeZoneProperties = std::to_array<PropertyDefinition>({
    StoredProperty("Handle",                   "Integer", 6, 0),
    Property(      "Name",                     "String",  6, ReturnZero),
    Property(      "Description",              "String",  6, ReturnZero),
    Property(      "Abbreviation",             "String",  6, ReturnZero),
    Property(      "SecondsFromGMT",           "Double",  6, ReturnZeroDouble),
    Property(      "isDaylightSavingTime",     "Boolean", 6, ReturnFalse),
    Property(      "DaylightSavingTimeOffset", "Double",  6, ReturnZeroDouble),
});

// Declarations are the host's text as projects have always seen it, lower-case
// "boolean" and "string" included. Every row has flags 4.
constexpr auto kTimeZoneMethods = std::to_array<MethodDefinition>({
    Method("isEqualToTimeZone(timeZone as NSTimeZoneZVK) as boolean", ReturnFalse),
    Method("copy as NSTimeZoneZVK",                                   ReturnZero),
    Method("Print",                                                   NoOperation),
    Method("Constructor",                                             ConstructorGuard),
    Method("Constructor(name as string)",                             ConstructorGuard),
});

// Only "abbreviationDictionary" can be assigned to, and the value is dropped.
constexpr auto kTimeZoneSharedMethods = std::to_array<MethodDefinition>({
    AssignableMethod("abbreviationDictionary as Dictionary",                          ReturnZero, NoOperation),
    Method(          "knownTimeZoneNames as string()",                                KnownTimeZoneNames),
    Method(          "systemTimeZone as NSTimeZoneZVK",                               ReturnZero),
    Method(          "defaultTimeZone as NSTimeZoneZVK",                              ReturnZero),
    Method(          "localTimeZone as NSTimeZoneZVK",                                ReturnZero),
    Method(          "timeZoneWithName(name as string) as NSTimeZoneZVK",             ReturnZero),
    Method(          "timeZoneForSecondsFromGMT(seconds as Integer) as NSTimeZoneZVK", ReturnZero),
});

// The tables the host reads. Registration rewrites their flags in place, so
// they are writable copies of the checked rows above.
constinit auto timeZoneProperties = kTimeZoneProperties;
constinit auto timeZoneMethods = kTimeZoneMethods;
constinit auto timeZoneSharedMethods = kTimeZoneSharedMethods;

}  // namespace

// Registration replaces `version` with the interface level and rounds
// `dataSize` (the 8 bytes of Handle) up to 16.
constinit ClassDefinition gTimeZoneClass{
    .version = kCurrentREALControlVersion,
    .name = "NSTimeZoneZVK",
    .dataSize = 8,
    .constructor = SlotOf(NoOperation),
    .destructor = SlotOf(NoOperation),
    .properties = timeZoneProperties.data(),
    .propertyCount = std::size(timeZoneProperties),
    .methods = timeZoneMethods.data(),
    .methodCount = std::size(timeZoneMethods),
    .flags = kFlagConsoleSafe,
    .sharedMethods = timeZoneSharedMethods.data(),
    .sharedMethodCount = std::size(timeZoneSharedMethods),
};

// The same members on every host: nothing is trimmed.
constinit const SequenceEntry kTimeZoneRegistration{.record = &gTimeZoneClass};

}  // namespace dorvane
