// NSDateComponentsZVK: the date-components class, declared in full so that
// projects compile and run; no component is kept or computed. Laid out as
// time_zone.cpp is.
#include <array>
#include <iterator>

#include "classes/classes.h"
#include "classes/member_rows.h"
#include "classes/shared_members.h"
#include "plugin/plugin_state.h"
#include "text/string_guard.h"

namespace dorvane {

namespace {

// False in every case; a nil calendar is also reported to the project.
bool DateComponentsIsValidDateInCalendar(REALobject, REALobject calendar) noexcept {
  if (!calendar) RaiseHostException("NilObjectException", "Calendar is nil");
  return false;
}

// Components read 0, objects nil and Booleans False whatever was assigned:
// the NoOperation setters accept a value and drop it. Flags 778 on "date"
// (0x308 with the host's bit 0x2) become 6 on hosts older than 2020.02. The
// DateTime row stands last: older hosts, which have no DateTime, are offered
// the table without it.
constexpr auto kDateComponentsProperties = std::to_array<PropertyDefinition>({
    StoredProperty("Handle",            "Integer",       6,   0),
    Property(      "timeZone",          "NSTimeZoneZVK", 6,   ReturnZero,  NoOperation),
    Property(      "calendar",          "NSCalendarZVK", 6,   ReturnZero,  NoOperation),
    Property(      "date",              "Date",          778, ReturnZero),
    Property(      "description",       "String",        6,   ReturnZero),
    Property(      "era",               "Integer",       6,   ReturnZero,  NoOperation),
    Property(      "year",              "Integer",       6,   ReturnZero,  NoOperation),
    Property(      "month",             "Integer",       6,   ReturnZero,  NoOperation),
    Property(      "day",               "Integer",       6,   ReturnZero,  NoOperation),
    Property(      "hour",              "Integer",       6,   ReturnZero,  NoOperation),
    Property(      "minute",            "Integer",       6,   ReturnZero,  NoOperation),
    Property(      "second",            "Integer",       6,   ReturnZero,  NoOperation),
    Property(      "week",              "Integer",       6,   ReturnZero,  NoOperation),
    Property(      "weekday",           "Integer",       6,   ReturnZero,  NoOperation),
    Property(      "weekdayOrdinal",    "Integer",       6,   ReturnZero,  NoOperation),
    Property(      "quarter",           "Integer",       6,   ReturnZero,  NoOperation),
    Property(      "weekOfMonth",       "Integer",       6,   ReturnZero,  NoOperation),
    Property(      "weekOfYear",        "Integer",       6,   ReturnZero,  NoOperation),
    Property(      "yearForWeekOfYear", "Integer",       6,   ReturnZero,  NoOperation),
    Property(      "isLeapMonth",       "Boolean",       6,   ReturnFalse, NoOperation),
    Property(      "isValidDate",       "Boolean",       6,   ReturnFalse),
    Property(      "dateTime",          "DateTime",      6,   ReturnZero),
});

// The class has a single constructor, without parameters.
constexpr auto kDateComponentsMethods = std::to_array<MethodDefinition>({
    Method("copy as NSDateComponentsZVK",                                 ReturnZero),
    Method("Print",                                                       NoOperation),
    Method("Constructor",                                                 ConstructorGuard),
    Method("isValidDateInCalendar(calendar as NSCalendarZVK) as Boolean", DateComponentsIsValidDateInCalendar),
});

constexpr auto kDateComponentsSharedMethods = std::to_array<MethodDefinition>({
    Method("NSUndefinedDateComponent as Integer", ReturnZero),
});

// Hosts older than kHostDateTimeMembers know no DateTime type: they are
// offered the properties without the row of that type, which stands last.
constexpr std::size_t kDateComponentsDateTimeProperties =
    RowsNaming(kDateComponentsProperties, &PropertyDefinition::type, "DateTime");
static_assert(RowsNamingStandLast(kDateComponentsProperties, &PropertyDefinition::type,
                                  kDateComponentsDateTimeProperties, "DateTime"),
              "the DateTime property must be the last row, which older hosts are not offered");

constinit auto dateComponentsProperties = kDateComponentsProperties;
constinit auto dateComponentsMethods = kDateComponentsMethods;
constinit auto dateComponentsSharedMethods = kDateComponentsSharedMethods;

}  // namespace

constinit ClassDefinition gDateComponentsClass{
    .version = kCurrentREALControlVersion,
    .name = "NSDateComponentsZVK",
    .dataSize = 8,
    .constructor = SlotOf(NoOperation),
    .destructor = SlotOf(NoOperation),
    .properties = dateComponentsProperties.data(),
    .propertyCount = std::size(dateComponentsProperties),  // trimmed for older hosts by the registration sequence
    .methods = dateComponentsMethods.data(),
    .methodCount = std::size(dateComponentsMethods),
    .flags = kFlagConsoleSafe,
    .sharedMethods = dateComponentsSharedMethods.data(),
    .sharedMethodCount = std::size(dateComponentsSharedMethods),
};

constinit const SequenceEntry kDateComponentsRegistration{
    .record = &gDateComponentsClass,
    .trimmedCount = &ClassDefinition::propertyCount,
    .fullCount = std::size(kDateComponentsProperties),
    .rowsNewSince = kDateComponentsDateTimeProperties,
    .newSince = kHostDateTimeMembers,
};

}  // namespace dorvane
