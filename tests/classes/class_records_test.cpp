// The class records as the host is handed them, on every kind of host version.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hostsim/declaration.h"
#include "hostsim/host.h"

namespace {

using hostsim::Host;
using hostsim::HostOptions;
using hostsim::MethodView;
using hostsim::PropertyView;
using hostsim::RegisteredClass;

const RegisteredClass& Registered(const Host& host, std::string_view name) {
  const RegisteredClass* found = host.FindClass(name);
  if (!found) throw std::runtime_error(std::string(name) + " was not registered");
  return *found;
}

struct HostVersionCase {
  std::string description;
  std::optional<double> version;
  std::size_t calendarMethods = 18;
  std::size_t dateComponentsProperties = 22;
  bool oldConsoleSafeFlags = false;  // 776 and 778 rewritten to 4 and 6
};

// Failures name the case, not its bytes.
void PrintTo(const HostVersionCase& c, std::ostream* out) { *out << c.description; }

class ClassRecordsOnHost : public testing::TestWithParam<HostVersionCase> {};

TEST_P(ClassRecordsOnHost, AreRegisteredInOrderWithTheMembersThatHostKnows) {
  const HostVersionCase& c = GetParam();
  HostOptions options;
  options.version = c.version;
  options.captureLog = true;
  Host host(options);
  ASSERT_EQ(host.Load(DORVANE_PLUGIN_FILE), std::nullopt);

  std::vector<std::string> names;
  for (const RegisteredClass& record : host.Classes()) names.push_back(record.name);
  EXPECT_EQ(names, (std::vector<std::string>{"NSCalendarZVK", "NSDateComponentsZVK", "NSTimeZoneZVK"}));
  // No check finds anything in these records, and nothing else is logged
  // while ZVKDEBUG is unset.
  EXPECT_EQ(host.LogLines(), std::vector<std::string>{});

  ASSERT_TRUE(host.ReportedLevel().has_value());
  for (const RegisteredClass& record : host.Classes()) {
    SCOPED_TRACE(record.name);
    EXPECT_EQ(record.version, static_cast<std::uint32_t>(*host.ReportedLevel()));
    EXPECT_EQ(record.dataSize, 16u);
    EXPECT_EQ(record.flags, 4u);
    EXPECT_FALSE(record.superclassName.has_value());
    EXPECT_EQ(record.eventCount, 0u);
    EXPECT_EQ(record.delegateCount, 0u);
    EXPECT_TRUE(record.sharedProperties.empty());
  }

  const RegisteredClass& calendar = Registered(host, "NSCalendarZVK");
  ASSERT_EQ(calendar.methods.size(), c.calendarMethods);
  EXPECT_EQ(calendar.properties.size(), 1u);
  EXPECT_EQ(calendar.sharedMethods.size(), 19u);
  EXPECT_EQ(calendar.constants.size(), 13u);
  const std::uint32_t dateOperationFlags = c.oldConsoleSafeFlags ? 4 : 776;
  for (std::size_t i = 0; i < calendar.methods.size(); ++i) {
    EXPECT_EQ(calendar.methods[i].flags, i < 3 ? dateOperationFlags : 4u) << calendar.methods[i].declaration;
  }
  EXPECT_EQ(calendar.methods.back().declaration,
            c.calendarMethods == 18
                ? "componentsInTimeZone(timezone as NSTimeZoneZVK, date as DateTime) as NSDateComponentsZVK"
                : "minimumDaysInFirstWeek as Integer");

  const RegisteredClass& components = Registered(host, "NSDateComponentsZVK");
  ASSERT_EQ(components.properties.size(), c.dateComponentsProperties);
  EXPECT_EQ(components.methods.size(), 4u);
  EXPECT_EQ(components.sharedMethods.size(), 1u);
  EXPECT_TRUE(components.constants.empty());
  for (const PropertyView& property : components.properties) {
    EXPECT_EQ(property.flags, property.name == "date" && !c.oldConsoleSafeFlags ? 778u : 6u) << property.name;
  }
  EXPECT_EQ(components.properties.back().name, c.dateComponentsProperties == 22 ? "dateTime" : "isValidDate");

  const RegisteredClass& timeZone = Registered(host, "NSTimeZoneZVK");
  EXPECT_EQ(timeZone.properties.size(), 7u);
  EXPECT_EQ(timeZone.methods.size(), 5u);
  EXPECT_EQ(timeZone.sharedMethods.size(), 7u);
  EXPECT_TRUE(timeZone.constants.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Versions, ClassRecordsOnHost,
    testing::ValuesIn(std::vector<HostVersionCase>{
        {"NoVersionEntry", std::nullopt, 15, 21, true},
        {"Version2018r4", 2018.04, 15, 21, true},
        {"Version2019r1", 2019.01, 15, 21, true},
        {"Version2019r2", 2019.02, 18, 22, true},
        {"Version2020r1", 2020.01, 18, 22, true},
        {"Version2020r2", 2020.02, 18, 22, false},
        {"Version2025r1", 2025.01, 18, 22, false},
        {"NotANumber", std::numeric_limits<double>::quiet_NaN(), 18, 22, false},
    }),
    [](const auto& instance) { return instance.param.description; });

// A second start-up in one process offers the same tables again: the trim
// counts from the full tables, never from what the last start-up left.
TEST(ClassRecords, OfferTheSameCountsOnASecondStartUp) {
  for (const HostVersionCase& c : {HostVersionCase{"Older", 2018.04, 15, 21}, HostVersionCase{"Newer", 2025.01}}) {
    SCOPED_TRACE(c.description);
    HostOptions options;
    options.version = c.version;
    Host host(options);
    ASSERT_EQ(host.Load(DORVANE_PLUGIN_FILE), std::nullopt);
    host.StartAgain();
    ASSERT_EQ(host.Classes().size(), 6u);
    for (std::size_t start = 0; start < 2; ++start) {
      EXPECT_EQ(host.Classes()[3 * start].methods.size(), c.calendarMethods);
      EXPECT_EQ(host.Classes()[3 * start + 1].properties.size(), c.dateComponentsProperties);
    }
  }
}

// Host-visible texts whose exact characters projects depend on.
TEST(ClassRecords, KeepTheHostTextsCharacterForCharacter) {
  Host host;
  ASSERT_EQ(host.Load(DORVANE_PLUGIN_FILE), std::nullopt);
  const auto hasMethod = [](const std::vector<MethodView>& methods, std::string_view declaration) {
    for (const MethodView& method : methods) {
      if (method.declaration == declaration) return true;
    }
    return false;
  };
  const RegisteredClass& calendar = Registered(host, "NSCalendarZVK");
  const RegisteredClass& timeZone = Registered(host, "NSTimeZoneZVK");
  EXPECT_TRUE(hasMethod(timeZone.methods, "isEqualToTimeZone(timeZone as NSTimeZoneZVK) as boolean"));
  EXPECT_TRUE(hasMethod(timeZone.methods, "Constructor(name as string)"));
  EXPECT_TRUE(hasMethod(timeZone.sharedMethods, "knownTimeZoneNames as string()"));
  EXPECT_TRUE(hasMethod(calendar.methods, "AMSymbol as string"));
  EXPECT_TRUE(hasMethod(calendar.methods,
                        "dateByAddingComponents(components as NSDateComponentsZVK, toDate as Date, "
                        "Options as Integer = 0) as Date"));

  // Powers of two from 2 to 16384 without 1024, one of them with two blanks
  // before its equals sign.
  EXPECT_EQ(calendar.constants[11], "kCFCalendarUnitWeekOfYear  = 8192");
  std::set<long> values;
  for (const std::string& constant : calendar.constants) {
    values.insert(std::stol(constant.substr(constant.find('=') + 1)));
  }
  std::set<long> powers;
  for (long value = 2; value <= 16384; value *= 2) {
    if (value != 1024) powers.insert(value);
  }
  EXPECT_EQ(values, powers);

  // Handle is the one stored property of each class, first, at offset 0.
  for (const RegisteredClass& record : host.Classes()) {
    SCOPED_TRACE(record.name);
    for (std::size_t i = 0; i < record.properties.size(); ++i) {
      const PropertyView& property = record.properties[i];
      const bool stored = property.getter == hostsim::kStoredValueAccessor;
      EXPECT_EQ(stored, i == 0) << property.name;
      if (stored) {
        EXPECT_EQ(property.name, "Handle");
        EXPECT_EQ(property.type, "Integer");
        EXPECT_EQ(property.setter, hostsim::kStoredValueAccessor);
        EXPECT_EQ(property.param, 0);
      }
    }
  }
}

// Each shared behaviour is one function, and the Date and DateTime forms of an
// operation are the same function.
TEST(ClassRecords, ShareOneFunctionPerBehaviour) {
  Host host;
  ASSERT_EQ(host.Load(DORVANE_PLUGIN_FILE), std::nullopt);
  const std::set<std::string> ownFunctions = {
      "dateFromComponents",         "dateByAddingComponents", "componentsInTimeZone",
      "dateTimeFromComponents",     "dateTimeByAddingComponents",
      "isValidDateInCalendar",      "knownTimeZoneNames"};

  std::set<void*> constructors, noOperations, zeros, falses, zeroDoubles;
  const auto addResult = [&](std::string_view type, void* function) {
    switch (hostsim::KindOfType(type)) {
      case hostsim::ValueKind::kBoolean: falses.insert(function); break;
      case hostsim::ValueKind::kDouble: zeroDoubles.insert(function); break;
      default: zeros.insert(function); break;
    }
  };
  for (const RegisteredClass& record : host.Classes()) {
    noOperations.insert({record.constructor, record.destructor});
    for (const PropertyView& property : record.properties) {
      if (property.getter == hostsim::kStoredValueAccessor) continue;
      addResult(property.type, property.getter);
      if (property.setter) noOperations.insert(property.setter);
    }
    for (const auto* table : {&record.methods, &record.sharedMethods}) {
      for (const MethodView& method : *table) {
        if (method.setterFunction) noOperations.insert(method.setterFunction);
        const std::string name = hostsim::MemberName(method.declaration);
        if (name == "Constructor") {
          constructors.insert(method.function);
        } else if (name == "Print") {
          noOperations.insert(method.function);
        } else if (!ownFunctions.count(name)) {
          addResult(hostsim::ParseDeclaration(method.declaration).value().resultType, method.function);
        }
      }
    }
  }
  EXPECT_EQ(constructors.size(), 1u);
  EXPECT_EQ(noOperations.size(), 1u);
  EXPECT_EQ(zeros.size(), 1u);
  EXPECT_EQ(falses.size(), 1u);
  EXPECT_EQ(zeroDoubles.size(), 1u);
  std::set<void*> all;
  for (const auto* group : {&constructors, &noOperations, &zeros, &falses, &zeroDoubles}) {
    all.insert(group->begin(), group->end());
  }
  EXPECT_EQ(all.size(), 5u) << "the five shared functions are five different functions";

  const RegisteredClass& calendar = Registered(host, "NSCalendarZVK");
  for (std::size_t dateRow = 0; dateRow < 3; ++dateRow) {
    EXPECT_EQ(calendar.methods[dateRow].function, calendar.methods[dateRow + 15].function)
        << calendar.methods[dateRow].declaration;
  }
}

}  // namespace
