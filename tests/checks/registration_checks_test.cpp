// The registration checks on deliberately malformed records: each row builds
// one defect on a well-formed record and names the exact lines it must yield.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "plugin/class_definition.h"
#include "plugin/plugin_state.h"
#include "plugin/registration_checks.h"
#include "tests/support/captured_lines.h"
#include "tests/support/sample_record.h"

namespace dorvane {
namespace {

using testing::kFunction;
using testing::SampleRecord;

constexpr std::uint64_t kHugeCount = 10001;  // above the walk limit
const char kEnumEntries[16] = {};            // stands in for an enumeration table

struct MalformedCase {
  const char* description;
  void (*defect)(SampleRecord&);
  std::vector<std::string> lines;
  double hostVersion = 2025.01;
};

// Failures name the case, not its bytes.
void PrintTo(const MalformedCase& testCase, std::ostream* out) { *out << testCase.description; }

using Lines = std::vector<std::string>;

std::vector<MalformedCase> MalformedCases() {
  return {
      {"WellFormed", [](SampleRecord&) {}, {}},
      {"WellFormedOnOldHost", [](SampleRecord&) {}, {}, 2009.0},
      {"EveryTableEmptyAndNull",
       [](SampleRecord& s) {
         s.record = {.name = "NSSampleZVK", .dataSize = 8, .flags = 0x8};
       },
       {}},
      {"NotANumberHostVersion", [](SampleRecord& s) { s.record.flags = kFlagIOSOnly; }, {}, std::nan("")},

      // The record's own fields.
      {"WrongVersion", [](SampleRecord& s) { s.record.version = 13; },
       {"Error: The class NSSampleZVK has the wrong kCurrentREALControlVersion: 13 vs. 15"}},
      {"NullNamePrintedAsPlaceholder",
       [](SampleRecord& s) { s.record.name = nullptr; s.record.version = 16; },
       {"Error: The class (null) has the wrong kCurrentREALControlVersion: 16 vs. 15",
        "Error: A class without name."}},
      {"ForSystemUseLow32BitsPrinted", [](SampleRecord& s) { s.record.forSystemUse = 0x1'0000'0002; },
       {"Error: The class NSSampleZVK has the wrong forSystemUse value: 2"}},
      {"PropertiesNullWithCount", [](SampleRecord& s) { s.record.properties = nullptr; },
       {"Error: The class NSSampleZVK has the wrong propertyCount value: 1"}},
      {"MethodsNullWithCount", [](SampleRecord& s) { s.record.methods = nullptr; },
       {"Error: The class NSSampleZVK has the wrong methodCount value: 1",
        "Error: method NSSampleZVK.0 is NULL."}},
      {"EventsNullWithCountNoEventLine",
       [](SampleRecord& s) { s.record.events = nullptr; s.record.eventCount = 2; },
       {"Error: The class NSSampleZVK has the wrong eventCount value: 2"}},
      {"EventInstancesWithCountZero", [](SampleRecord& s) { s.record.eventInstances = kEnumEntries; },
       {"Error: The class NSSampleZVK has the wrong eventInstanceCount value: 0"}},
      {"ConstantsNullWithCount", [](SampleRecord& s) { s.record.constants = nullptr; },
       {"Error: The class NSSampleZVK has the wrong constantCount value: 1",
        "Error: Constant NSSampleZVK.0 is NULL."}},
      {"SharedPropertiesWithCountZero", [](SampleRecord& s) { s.record.sharedPropertyCount = 0; },
       {"Error: The class NSSampleZVK has the wrong sharedPropertyCounttionCount value: 0"}},
      {"SharedMethodsNullWithCount",
       [](SampleRecord& s) { s.record.sharedMethods = nullptr; s.record.sharedMethodCount = 3; },
       {"Error: The class NSSampleZVK has the wrong sharedMethodCount value: 3",
        "Error: method NSSampleZVK.0 is NULL."}},
      {"ClassAttributesNullWithCount",
       [](SampleRecord& s) { s.record.attributes = nullptr; s.record.attributeCount = 3; },
       {"Error: The class NSSampleZVK has the wrong attributeCount value: 3",
        "Error: The class extension NSSampleZVK has wrong attributes: 3"}},
      {"DelegatesWithCountZero", [](SampleRecord& s) { s.record.delegateCount = 0; },
       {"Error: The class NSSampleZVK has the wrong delegateCount value: 0"}},
      {"EnumCountAboveLimit",
       [](SampleRecord& s) { s.record.enums = kEnumEntries; s.record.enumCount = 1001; },
       {"Error: The class NSSampleZVK has the wrong enumCount value: 1001"}},
      {"EnumCountAtLimit", [](SampleRecord& s) { s.record.enums = kEnumEntries; s.record.enumCount = 1000; },
       {}},
      {"CountAllBitsSetIsAboveEveryLimit", [](SampleRecord& s) { s.record.methodCount = ~std::uint64_t{0}; },
       {"Error: The class NSSampleZVK has the wrong methodCount value: -1",
        "Error: method count out of range for NSSampleZVK: -1."}},
      {"SubclassOfOwnClassWithData", [](SampleRecord& s) { s.record.superclassName = "NSCalendarZVK"; },
       {"Warning: The subclass NSSampleZVK of NSCalendarZVK has data size: 8"}},
      {"SubclassSuffixInOtherCase", [](SampleRecord& s) { s.record.superclassName = "NSCalendarzvk"; }, {}},
      {"SubclassOfOwnClassWithoutData",
       [](SampleRecord& s) {
         s.record.superclassName = "ZVKBase";
         s.record.dataSize = 0;
         s.properties[0].getter = kFunction;
         s.properties[0].setter = kFunction;
       },
       {}},
      {"IOSOnlyClassOnOldHost", [](SampleRecord& s) { s.record.flags = kFlagIOSOnly; },
       {"Warning: iOS only class registered for old Xojo: NSSampleZVK"}, 2020.019},
      {"IOSOnlyClassOnNewHost", [](SampleRecord& s) { s.record.flags = kFlagIOSOnly; }, {}, 2020.02},
      {"IOSAndConsoleSafeClassOnOldHost", [](SampleRecord& s) { s.record.flags = kFlagIOSOnly | 0x4; }, {},
       2019.0},

      // Class attributes: no owner, so the lines show ".NSSampleZVK".
      {"ClassAttributeWithoutName", [](SampleRecord& s) { s.classPairs[1].name = nullptr; },
       {"Error: .NSSampleZVK has an attribute without name! Index: 1"}},
      {"ClassAttributeWithoutNameOrValue",
       [](SampleRecord& s) { s.classPairs[0] = {nullptr, nullptr}; },
       {"Error: .NSSampleZVK has an attribute without name! Index: 0",
        "Error: .NSSampleZVK has an attribute without value! Name: (null) Index: 0"}},
      {"ClassAttributeCountNotWalked", [](SampleRecord& s) { s.record.attributeCount = kHugeCount; },
       {"Error: The class NSSampleZVK has the wrong attributeCount value: 10001",
        "Error: The class extension NSSampleZVK has wrong attributes: 10001",
        "Error: attribute count out of range for .NSSampleZVK: 10001."}},

      // Methods, instance and shared.
      {"MethodWithoutDeclaration", [](SampleRecord& s) { s.methods[0].declaration = nullptr; },
       {"Error: The method NSSampleZVK.0 has nil declaration."}},
      {"MethodWithoutFunctionOrDeclaration",
       [](SampleRecord& s) { s.methods[0].declaration = nullptr; s.methods[0].function = nullptr; },
       {"Error: The method NSSampleZVK.0 has nil declaration.",
        "Error: The method NSSampleZVK.(null) has nil function."}},
      {"MethodAttributesNullWithCount", [](SampleRecord& s) { s.methods[0].attributes = nullptr; },
       {"Error: The method NSSampleZVK.Foo has the wrong attributeCount value: 2"}},
      {"MethodAttributeWithoutValue", [](SampleRecord& s) { s.methodPairs[1].value = nullptr; },
       {"Error: NSSampleZVK.Foo has an attribute without value! Name: Hidden Index: 1"}},
      {"MethodAttributeCountNotWalked", [](SampleRecord& s) { s.methods[0].attributeCount = kHugeCount; },
       {"Error: The method NSSampleZVK.Foo has the wrong attributeCount value: 10001",
        "Error: attribute count out of range for NSSampleZVK.Foo: 10001."}},
      {"MethodCountNotWalked", [](SampleRecord& s) { s.record.methodCount = kHugeCount; },
       {"Error: The class NSSampleZVK has the wrong methodCount value: 10001",
        "Error: method count out of range for NSSampleZVK: 10001."}},
      {"MethodCountAtTableLimit",
       [](SampleRecord& s) {
         s.Fill(s.manyMethods, s.record.methods, s.record.methodCount, 1000);
       },
       {}},
      {"MethodCountAtWalkLimitStillWalked",
       [](SampleRecord& s) {
         s.Fill(s.manyMethods, s.record.methods, s.record.methodCount, 10000).back().declaration = nullptr;
       },
       {"Error: The class NSSampleZVK has the wrong methodCount value: 10000",
        "Error: The method NSSampleZVK.9999 has nil declaration."}},
      {"MethodCountAboveTableLimitStillWalked",
       [](SampleRecord& s) {
         s.Fill(s.manyMethods, s.record.methods, s.record.methodCount, 1001).back().function = nullptr;
       },
       {"Error: The class NSSampleZVK has the wrong methodCount value: 1001",
        "Error: The method NSSampleZVK.Foo has nil function."}},
      {"SharedMethodWithoutFunction", [](SampleRecord& s) { s.sharedMethods[0].function = nullptr; },
       {"Error: The method NSSampleZVK.Shared has nil function."}},

      // Constants, events and delegates.
      {"ConstantWithoutDeclaration", [](SampleRecord& s) { s.constants[0].declaration = nullptr; },
       {"Error: The constant NSSampleZVK.0 has nil declaration."}},
      {"ConstantAttributesWithCountZero", [](SampleRecord& s) { s.constants[0].attributes = s.sparePairs; },
       {"Error: The constant NSSampleZVK.kOne = 1 has the wrong attributeCount value: 0"}},
      {"ConstantCountAtLimit",
       [](SampleRecord& s) {
         s.Fill(s.manyConstants, s.record.constants, s.record.constantCount, 4000);
       },
       {}},
      {"ConstantCountAboveLimit",
       [](SampleRecord& s) {
         s.Fill(s.manyConstants, s.record.constants, s.record.constantCount, 4001);
       },
       {"Error: The class NSSampleZVK has the wrong constantCount value: 4001"}},
      {"ConstantCountNotWalked", [](SampleRecord& s) { s.record.constantCount = kHugeCount; },
       {"Error: The class NSSampleZVK has the wrong constantCount value: 10001",
        "Error: constant count out of range for NSSampleZVK: 10001."}},
      {"EventWithoutDeclaration", [](SampleRecord& s) { s.events[0].declaration = nullptr; },
       {"Error: The event NSSampleZVK.0 has nil declaration."}},
      {"EventAttributeWithoutName",
       [](SampleRecord& s) {
         s.sparePairs[0].name = nullptr;
         s.events[0].attributes = s.sparePairs;
         s.events[0].attributeCount = 1;
       },
       {"Error: NSSampleZVK.Changed has an attribute without name! Index: 0"}},
      {"EventAttributesNullWithCount", [](SampleRecord& s) { s.events[0].attributeCount = 4; },
       {"Error: The event NSSampleZVK.Changed has the wrong attributeCount value: 4"}},
      {"EventCountNotWalked", [](SampleRecord& s) { s.record.eventCount = kHugeCount; },
       {"Error: The class NSSampleZVK has the wrong eventCount value: 10001",
        "Error: event count out of range for NSSampleZVK: 10001."}},
      {"DelegateWithoutDeclaration", [](SampleRecord& s) { s.delegates[0].declaration = nullptr; },
       {"Error: The delegate NSSampleZVK.0 has nil declaration."}},
      {"DelegateWithoutFlags", [](SampleRecord& s) { s.delegates[0].flags = 0; },
       {"Warning: The delegate NSSampleZVK.Handler has 0 for flags."}},
      {"DelegateAttributesNullWithCount", [](SampleRecord& s) { s.delegates[0].attributeCount = 1; },
       {"Error: The delegate NSSampleZVK.Handler has the wrong attributeCount value: 1"}},
      {"DelegateCountNotWalked", [](SampleRecord& s) { s.record.delegateCount = kHugeCount; },
       {"Error: The class NSSampleZVK has the wrong delegateCount value: 10001",
        "Error: delegate count out of range for NSSampleZVK: 10001."}},

      // Properties.
      {"PropertyWithoutName", [](SampleRecord& s) { s.properties[0].name = nullptr; },
       {"Error: The property NSSampleZVK.0 has nil name."}},
      {"PropertyWithoutGetter", [](SampleRecord& s) { s.properties[0].getter = nullptr; },
       {"Error: The property NSSampleZVK.Handle has nil getter."}},
      {"PropertyWithoutTypeSkipsAccessorChecks",
       [](SampleRecord& s) { s.properties[0].type = nullptr; s.properties[0].param = 6; },
       {"Error: The property NSSampleZVK.0 has nil type.",
        "Error: Offset for variable too big: NSSampleZVK.Handle 6 8"}},
      {"StoredDoubleReadWrite", [](SampleRecord& s) { s.properties[0].type = "Double"; },
       {"Error: The property NSSampleZVK.Handle needs custom getter.",
        "Error: The property NSSampleZVK.Handle needs custom setter."}},
      {"StoredDoubleReadOnly",
       [](SampleRecord& s) { s.properties[0].type = "DOUBLE"; s.properties[0].setter = nullptr; },
       {"Error: The property NSSampleZVK.Handle needs custom getter."}},
      {"StoredDoubleSetterOnly",
       [](SampleRecord& s) { s.properties[0].type = "double"; s.properties[0].getter = kFunction; },
       {"Error: The property NSSampleZVK.Handle needs custom setter."}},
      {"DoubleWithAccessorFunctions",
       [](SampleRecord& s) {
         s.properties[0].type = "Double";
         s.properties[0].getter = kFunction;
         s.properties[0].setter = kFunction;
       },
       {}},
      {"StoredIntegerUnalignedTwice",
       [](SampleRecord& s) { s.properties[0].param = 6; s.record.dataSize = 16; },
       {"Error: The property NSSampleZVK.Handle has unaligned offset 6.",
        "Error: The property NSSampleZVK.Handle has unaligned offset 6."}},
      {"StoredIntegerUnalignedOnce",
       [](SampleRecord& s) {
         s.properties[0].param = 6;
         s.properties[0].getter = kFunction;
         s.record.dataSize = 16;
       },
       {"Error: The property NSSampleZVK.Handle has unaligned offset 6."}},
      {"UnalignedOffsetWithAccessorFunctions",
       [](SampleRecord& s) {
         s.properties[0].param = 6;
         s.properties[0].getter = kFunction;
         s.properties[0].setter = kFunction;
       },
       {}},
      {"StoredOffsetFitsExactly", [](SampleRecord& s) { s.properties[0].param = 4; }, {}},
      {"StoredOffsetTooBig", [](SampleRecord& s) { s.properties[0].param = 5; },
       {"Error: The property NSSampleZVK.Handle has unaligned offset 5.",
        "Error: The property NSSampleZVK.Handle has unaligned offset 5.",
        "Error: Offset for variable too big: NSSampleZVK.Handle 5 8"}},
      {"StoredOffsetReadFromLow32Bits", [](SampleRecord& s) { s.properties[0].param = 0x1'0000'0004; }, {}},
      {"StoredValueWithoutInstanceData", [](SampleRecord& s) { s.record.dataSize = 0; },
       {"Error: Offset for variable too big: NSSampleZVK.Handle 0 0"}},
      {"StoredOffsetsAboveWalkLimitStillChecked",
       [](SampleRecord& s) {
         s.Fill(s.manyProperties, s.record.properties, s.record.propertyCount, kHugeCount).back().param = 100;
       },
       {"Error: The class NSSampleZVK has the wrong propertyCount value: 10001",
        "Error: property count out of range for NSSampleZVK: 10001.",
        "Error: Offset for variable too big: NSSampleZVK.Handle 100 8"}},
      {"SharedStoredOffsetNotExamined",
       [](SampleRecord& s) {
         s.sharedProperties[0].getter = kStoredValue;
         s.sharedProperties[0].param = 100;
       },
       {}},
      {"PropertyWithEditor", [](SampleRecord& s) { s.properties[0].editor = kEnumEntries; },
       {"Error: The property NSSampleZVK.Handle has editor."}},
      {"PropertyEnumsWithCountZero", [](SampleRecord& s) { s.properties[0].enums = kEnumEntries; },
       {"Error: The property NSSampleZVK.Handle has wrong enumCount: 0"}},
      {"PropertyAttributesNullWithCount", [](SampleRecord& s) { s.properties[0].attributeCount = 1; },
       {"Error: The property NSSampleZVK.Handle has attributes: 1"}},
      {"PropertyAttributeWithoutValue",
       [](SampleRecord& s) {
         s.sparePairs[1].value = nullptr;
         s.properties[0].attributes = s.sparePairs;
         s.properties[0].attributeCount = 2;
       },
       {"Error: NSSampleZVK.Handle has an attribute without value! Name: Hidden Index: 1"}},
      {"PropertyAttributeCountNotWalked",
       [](SampleRecord& s) {
         s.properties[0].attributes = s.sparePairs;
         s.properties[0].attributeCount = kHugeCount;
       },
       {"Error: The property NSSampleZVK.Handle has attributes: 10001",
        "Error: attribute count out of range for NSSampleZVK.Handle: 10001."}},
      {"PropertyCountNotWalked",
       [](SampleRecord& s) { s.Fill(s.manyProperties, s.record.properties, s.record.propertyCount, kHugeCount); },
       {"Error: The class NSSampleZVK has the wrong propertyCount value: 10001",
        "Error: property count out of range for NSSampleZVK: 10001."}},
      {"SharedPropertyWithoutName", [](SampleRecord& s) { s.sharedProperties[0].name = nullptr; },
       {"Error: The property NSSampleZVK.0 has nil name."}},

      // Console-safe members of a class that is not plain console-safe.
      {"ConsoleSafeMethodInUnsafeClass", [](SampleRecord& s) { s.record.flags = 0x8; s.methods[0].flags = 0x4; },
       {"ZVK Debug: Console-safe method in console-unsafe class:  NSSampleZVK, Foo"}},
      {"MemberWithOtherBitsIsNotConsoleSafe",
       [](SampleRecord& s) {
         s.record.flags = 0x8;
         s.methods[0].flags = 0xC;
         s.sharedMethods[0].flags = 0x104;
         s.properties[0].flags = 0x204;
         s.sharedProperties[0].flags = 0x404;
       },
       {}},
      {"ConsoleSafeMethodInClassWithFlagsZero",
       [](SampleRecord& s) { s.record.flags = 0; s.methods[0].flags = 0x4; }, {}},
      {"ConsoleSafeMethodInConsoleSafeClass", [](SampleRecord& s) { s.methods[0].flags = 0x4; }, {}},
      {"EveryConsoleSafeTableInOrder",
       [](SampleRecord& s) {
         s.record.flags = 0x40000;
         s.sharedProperties[0].flags = 0x4;
         s.properties[0].flags = 0x6;
         s.sharedMethods[0].flags = 0x4;
         s.methods[0].flags = 0x40004;
       },
       {"ZVK Debug: Console-safe method in console-unsafe class:  NSSampleZVK, Foo",
        "ZVK Debug: Console-safe shared method in console-unsafe class:  NSSampleZVK, Shared",
        "ZVK Debug: Console-safe property in console-unsafe class:  NSSampleZVK, Handle",
        "ZVK Debug: Console-safe shared property in console-unsafe class:  NSSampleZVK, Level"}},
      {"ConsoleSafeTableAboveWalkLimitStillChecked",
       [](SampleRecord& s) {
         s.record.flags = 0x8;
         s.Fill(s.manyMethods, s.record.methods, s.record.methodCount, kHugeCount).back().flags = 0x4;
       },
       {"Error: The class NSSampleZVK has the wrong methodCount value: 10001",
        "Error: method count out of range for NSSampleZVK: 10001.",
        "ZVK Debug: Console-safe method in console-unsafe class:  NSSampleZVK, Foo"}},
      // Not positive as a signed count: the flag rewrite does not walk it either.
      {"CountWithTopBitSetNotReadByConsoleSafeOrOffsetChecks",
       [](SampleRecord& s) {
         s.record.flags = 0x8;
         s.properties[0].flags = 0x4;
         s.record.propertyCount = std::uint64_t{1} << 63;
       },
       {"Error: The class NSSampleZVK has the wrong propertyCount value: 0",
        "Error: property count out of range for NSSampleZVK: 0."}},
      {"DebuggingSharedPropertyExempt",
       [](SampleRecord& s) {
         s.record.flags = 0x8;
         s.sharedProperties[0].name = "Debugging";
         s.sharedProperties[0].flags = 0x4;
       },
       {}},
      {"DebuggingInOtherCaseNotExempt",
       [](SampleRecord& s) {
         s.record.flags = 0x8;
         s.sharedProperties[0].name = "debugging";
         s.sharedProperties[0].flags = 0x4;
       },
       {"ZVK Debug: Console-safe shared property in console-unsafe class:  NSSampleZVK, debugging"}},
      {"DebuggingInstancePropertyNotExempt",
       [](SampleRecord& s) {
         s.record.flags = 0x8;
         s.properties[0].name = "Debugging";
         s.properties[0].flags = 0x4;
       },
       {"ZVK Debug: Console-safe property in console-unsafe class:  NSSampleZVK, Debugging"}},
      {"ConsoleSafeSharedPropertyWithoutName",
       [](SampleRecord& s) {
         s.record.flags = 0x8;
         s.sharedProperties[0].name = nullptr;
         s.sharedProperties[0].flags = 0x4;
       },
       {"Error: The property NSSampleZVK.0 has nil name.",
        "ZVK Debug: Console-safe shared property in console-unsafe class:  NSSampleZVK, (null)"}},

      // One defect in every table: the walks run in their fixed order.
      {"WalksInOrder",
       [](SampleRecord& s) {
         s.record.flags = 0x8;
         s.methods[0].flags = 0x4;
         s.sharedProperties[0].name = nullptr;
         s.sharedMethods[0].declaration = nullptr;
         s.delegates[0].flags = 0;
         s.events[0].declaration = nullptr;
         s.constants[0].declaration = nullptr;
         s.properties[0].editor = kEnumEntries;
         s.properties[0].param = 8;
         s.methods[0].function = nullptr;
         s.classPairs[0].value = nullptr;
       },
       {"Error: .NSSampleZVK has an attribute without value! Name: Tag Index: 0",
        "Error: The method NSSampleZVK.Foo has nil function.",
        "Error: The property NSSampleZVK.Handle has editor.",
        "Error: The constant NSSampleZVK.0 has nil declaration.",
        "Error: The event NSSampleZVK.0 has nil declaration.",
        "Warning: The delegate NSSampleZVK.Handler has 0 for flags.",
        "Error: The method NSSampleZVK.0 has nil declaration.",
        "Error: The property NSSampleZVK.0 has nil name.",
        "ZVK Debug: Console-safe method in console-unsafe class:  NSSampleZVK, Foo",
        "Error: Offset for variable too big: NSSampleZVK.Handle 8 8"}},
  };
}

class RegistrationChecksTest : public ::testing::TestWithParam<MalformedCase> {
 protected:
  void SetUp() override {
    savedHostVersion_ = hostVersion;
    testing::StartCapturingLines();
  }
  void TearDown() override {
    testing::StopCapturingLines();
    hostVersion = savedHostVersion_;
  }

 private:
  double savedHostVersion_ = 0.0;
};

TEST_P(RegistrationChecksTest, WritesExactlyTheExpectedLines) {
  const MalformedCase& testCase = GetParam();
  SampleRecord sample;
  testCase.defect(sample);
  hostVersion = testCase.hostVersion;

  // The checks only read: the record and its tables keep every byte.
  ClassDefinition recordBefore;
  std::memcpy(&recordBefore, &sample.record, sizeof recordBefore);
  PropertyDefinition propertyBefore;
  std::memcpy(&propertyBefore, &sample.properties[0], sizeof propertyBefore);
  MethodDefinition methodBefore;
  std::memcpy(&methodBefore, &sample.methods[0], sizeof methodBefore);

  CheckClassDefinition(sample.record);

  EXPECT_EQ(testing::CapturedLines(), testCase.lines);
  EXPECT_EQ(std::memcmp(&recordBefore, &sample.record, sizeof recordBefore), 0);
  EXPECT_EQ(std::memcmp(&propertyBefore, &sample.properties[0], sizeof propertyBefore), 0);
  EXPECT_EQ(std::memcmp(&methodBefore, &sample.methods[0], sizeof methodBefore), 0);
}

INSTANTIATE_TEST_SUITE_P(MalformedRecords, RegistrationChecksTest, ::testing::ValuesIn(MalformedCases()),
                         [](const auto& instance) { return std::string(instance.param.description); });

}  // namespace
}  // namespace dorvane
