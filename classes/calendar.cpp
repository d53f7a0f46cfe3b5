// NSCalendarZVK: the calendar class, declared in full so that projects
// compile and run; its date operations only check their object arguments.
// Laid out as time_zone.cpp is.
#include <array>
#include <iterator>

#include "classes/classes.h"
#include "classes/member_rows.h"
#include "classes/shared_members.h"
#include "plugin/plugin_state.h"
#include "text/string_guard.h"

namespace dorvane {

namespace {

// The three date operations, each serving its Date and its DateTime
// declaration. Object arguments are tested in declaration order and at most
// one exception is raised; the result is always nil.

REALobject CalendarDateFromComponents(REALobject, REALobject components) noexcept {
  if (!components) RaiseHostException("NilObjectException", "components is nil");
  return nullptr;
}

REALobject CalendarDateByAddingComponents(REALobject, REALobject components, REALobject toDate,
                                          std::int64_t /*options*/) noexcept {
  if (!components) {
    RaiseHostException("NilObjectException", "components is nil");
  } else if (!toDate) {
    RaiseHostException("NilObjectException", "date is nil");
  }
  return nullptr;
}

REALobject CalendarComponentsInTimeZone(REALobject, REALobject timeZone, REALobject date) noexcept {
  if (!timeZone) {
    RaiseHostException("NilObjectException", "timezone is nil");
  } else if (!date) {
    RaiseHostException("NilObjectException", "date is nil");
  }
  return nullptr;
}

constexpr auto kCalendarProperties = std::to_array<PropertyDefinition>({
    StoredProperty("Handle", "Integer", 6, 0),
});

// Flags 776 (0x308) on the Date operations become kFlagConsoleSafe on hosts
// older than 2020.02. The DateTime rows stand last: older hosts, which have no
// DateTime, are offered the table without them.
constexpr auto kCalendarMethods = std::to_array<MethodDefinition>({
    Method(          "dateFromComponents(components as NSDateComponentsZVK) as Date",                                                    CalendarDateFromComponents,     776),
    Method(          "dateByAddingComponents(components as NSDateComponentsZVK, toDate as Date, Options as Integer = 0) as Date",         CalendarDateByAddingComponents, 776),
    Method(          "componentsInTimeZone(timezone as NSTimeZoneZVK, date as Date) as NSDateComponentsZVK",                             CalendarComponentsInTimeZone,   776),
    Method(          "AMSymbol as string",                                                                                               ReturnZero),
    Method(          "PMSymbol as string",                                                                                               ReturnZero),
    Method(          "copy as NSCalendarZVK",                                                                                            ReturnZero),
    Method(          "Print",                                                                                                            NoOperation),
    Method(          "description as string",                                                                                            ReturnZero),
    Method(          "Constructor",                                                                                                      ConstructorGuard),
    Method(          "Constructor(identifier as string)",                                                                                ConstructorGuard),
    Method(          "calendarIdentifier as string",                                                                                     ReturnZero),
    AssignableMethod("locale as NSLocaleZVK",                                                                                            ReturnZero, NoOperation),
    AssignableMethod("timeZone as NSTimeZoneZVK",                                                                                        ReturnZero, NoOperation),
    AssignableMethod("firstWeekday as Integer",                                                                                          ReturnZero, NoOperation),
    AssignableMethod("minimumDaysInFirstWeek as Integer",                                                                                ReturnZero, NoOperation),
    Method(          "dateTimeFromComponents(components as NSDateComponentsZVK) as DateTime",                                            CalendarDateFromComponents),
    Method(          "dateTimeByAddingComponents(components as NSDateComponentsZVK, toDate as DateTime, Options as Integer = 0) as DateTime", CalendarDateByAddingComponents),
    Method(          "componentsInTimeZone(timezone as NSTimeZoneZVK, date as DateTime) as NSDateComponentsZVK",                         CalendarComponentsInTimeZone),
});

constexpr auto kCalendarSharedMethods = std::to_array<MethodDefinition>({
    Method("NSCalendarIdentifierGregorian as String",                        ReturnZero),
    Method("NSCalendarIdentifierBuddhist as String",                         ReturnZero),
    Method("NSCalendarIdentifierChinese as String",                          ReturnZero),
    Method("NSCalendarIdentifierCoptic as String",                           ReturnZero),
    Method("NSCalendarIdentifierEthiopicAmeteMihret as String",              ReturnZero),
    Method("NSCalendarIdentifierEthiopicAmeteAlem as String",                ReturnZero),
    Method("NSCalendarIdentifierHebrew as String",                           ReturnZero),
    Method("NSCalendarIdentifierISO8601 as String",                          ReturnZero),
    Method("NSCalendarIdentifierIndian as String",                           ReturnZero),
    Method("NSCalendarIdentifierIslamic as String",                          ReturnZero),
    Method("NSCalendarIdentifierIslamicCivil as String",                     ReturnZero),
    Method("NSCalendarIdentifierJapanese as String",                         ReturnZero),
    Method("NSCalendarIdentifierPersian as String",                          ReturnZero),
    Method("NSCalendarIdentifierRepublicOfChina as String",                  ReturnZero),
    Method("NSCalendarIdentifierIslamicTabular as String",                   ReturnZero),
    Method("NSCalendarIdentifierIslamicUmmAlQura as String",                 ReturnZero),
    Method("calendarWithIdentifier(identifier as String) as NSCalendarZVK",  ReturnZero),
    Method("currentCalendar as NSCalendarZVK",                               ReturnZero),
    Method("autoupdatingCurrentCalendar as NSCalendarZVK",                   ReturnZero),
});

// Powers of two from 2 to 16384, without 1 and 1024. The two blanks in the
// week-of-year row are the text projects have always been given.
constexpr auto kCalendarConstants = std::to_array<ConstantDefinition>({
    Constant("kCFCalendarUnitEra = 2"),
    Constant("kCFCalendarUnitYear = 4"),
    Constant("kCFCalendarUnitMonth = 8"),
    Constant("kCFCalendarUnitDay = 16"),
    Constant("kCFCalendarUnitHour = 32"),
    Constant("kCFCalendarUnitMinute = 64"),
    Constant("kCFCalendarUnitSecond = 128"),
    Constant("kCFCalendarUnitWeekday = 256"),
    Constant("kCFCalendarUnitWeekdayOrdinal = 512"),
    Constant("kCFCalendarUnitQuarter = 2048"),
    Constant("kCFCalendarUnitWeekOfMonth = 4096"),
    Constant("kCFCalendarUnitWeekOfYear  = 8192"),
    Constant("kCFCalendarUnitYearForWeekOfYear = 16384"),
});

// Hosts older than kHostDateTimeMembers know no DateTime type: they are
// offered the methods without the rows that declare it, which stand last.
constexpr std::size_t kCalendarDateTimeMethods =
    RowsNaming(kCalendarMethods, &MethodDefinition::declaration, "DateTime");
static_assert(RowsNamingStandLast(kCalendarMethods, &MethodDefinition::declaration, kCalendarDateTimeMethods,
                                  "DateTime"),
              "the DateTime methods must be the last rows, which older hosts are not offered");

constinit auto calendarProperties = kCalendarProperties;
constinit auto calendarMethods = kCalendarMethods;
constinit auto calendarSharedMethods = kCalendarSharedMethods;
constinit auto calendarConstants = kCalendarConstants;

}  // namespace

constinit ClassDefinition gCalendarClass{
    .version = kCurrentREALControlVersion,
    .name = "NSCalendarZVK",
    .dataSize = 8,
    .constructor = SlotOf(NoOperation),
    .destructor = SlotOf(NoOperation),
    .properties = calendarProperties.data(),
    .propertyCount = std::size(calendarProperties),
    .methods = calendarMethods.data(),
    .methodCount = std::size(calendarMethods),  // trimmed for older hosts by the registration sequence
    .constants = calendarConstants.data(),
    .constantCount = std::size(calendarConstants),
    .flags = kFlagConsoleSafe,
    .sharedMethods = calendarSharedMethods.data(),
    .sharedMethodCount = std::size(calendarSharedMethods),
};

constinit const SequenceEntry kCalendarRegistration{
    .record = &gCalendarClass,
    .trimmedCount = &ClassDefinition::methodCount,
    .fullCount = std::size(kCalendarMethods),
    .rowsNewSince = kCalendarDateTimeMethods,
    .newSince = kHostDateTimeMembers,
};

}  // namespace dorvane
