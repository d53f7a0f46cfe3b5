// RegisterClassDefinition on hand-made records, handed to hostsim's
// PluginRegisterClass: refusals, the flag rewrite per host version, data-size
// rounding, the version stamp and what the checks see.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "host/host_entries.h"
#include "host/resolver.h"
#include "hostsim/host.h"
#include "hostsim/linked_plugin.h"
#include "plugin/class_definition.h"
#include "plugin/plugin_state.h"
#include "plugin/registration.h"
#include "tests/seam/test_seam.h"
#include "tests/support/captured_lines.h"
#include "tests/support/sample_record.h"

namespace dorvane {
namespace {

using testing::kFunction;
using testing::SampleRecord;

// A hostsim host answering the plug-in's look-ups, with the plug-in's
// start-up values set as REALPluginMain would set them.
class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override { UseHost({}); }

  void TearDown() override {
    testing::StopCapturingLines();
    test_seam::UnbindAllHostEntries();
    SetHostResolver(nullptr);
    host_.reset();
    hostVersion = 0.0;
    sdkLevel = 0;
    gpartname = nullptr;
  }

  void UseHost(std::set<std::string> missingEntries) {
    test_seam::UnbindAllHostEntries();
    host_.reset();
    hostsim::HostOptions options;
    options.missingEntries = std::move(missingEntries);
    host_ = std::make_unique<hostsim::Host>(std::move(options));
    SetHostResolver(&hostsim::LinkedPlugin::Resolve);
    hostVersion = hostsim::kCurrentHostVersion;
    sdkLevel = 13;
    gpartname = "Dorvane";
    testing::StartCapturingLines();
  }

  hostsim::Host& Host() { return *host_; }

 private:
  std::unique_ptr<hostsim::Host> host_;
};

struct FlagCase {
  const char* description;
  std::uint32_t stored;
  double hostVersion;
  std::uint32_t offered;
};

// Failures name the case, not its bytes.
void PrintTo(const FlagCase& testCase, std::ostream* out) { *out << testCase.description; }

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

const FlagCase kFlagCases[] = {
    {"OldConsoleSafeJustBelow2020_02", 0x308, 2020.0199, 0x4},
    {"OldConsoleSafeAt2020_02", 0x308, 2020.02, 0x308},
    {"OldConsoleSafeWithBit2JustBelow2020_02", 0x30A, 2020.0199, 0x6},
    {"OldConsoleSafeWithBit2At2020_02", 0x30A, 2020.02, 0x30A},
    {"OldConsoleSafeWithIOSOnlyOnOldHost", 0x708, 2015.0, 0x708},
    {"OldConsoleSafeWithIOSOnlyOnNewHost", 0x708, 2025.01, 0x708},
    {"PartOfOldConsoleSafe0x108", 0x108, 2015.0, 0x108},
    {"PartOfOldConsoleSafe0x300", 0x300, 2015.0, 0x300},
    {"IfSupportedJustBelow2010_029", 0x40000, 2010.0289, 0x0},
    {"IfSupportedAt2010_029", 0x40000, 2010.029, 0x4},
    {"IfSupportedWithConsoleSafeOnOldHost", 0x40004, 2009.0, 0x4},
    {"IfSupportedWithConsoleSafeOnNewHost", 0x40004, 2025.01, 0x4},
    {"IfSupportedWithOldConsoleSafeJustBelow2010_029", 0x40308, 2010.0289, 0x4},
    {"IfSupportedWithOldConsoleSafeAt2020_02", 0x40308, 2020.02, 0x30C},
    {"NotANumberKeepsOldConsoleSafe", 0x308, kNotANumber, 0x308},
    {"NotANumberClearsIfSupported", 0x40000, kNotANumber, 0x0},
    {"NotANumberIfSupportedWithOldConsoleSafe", 0x40308, kNotANumber, 0x308},
    {"OtherBitsPassUnchanged", 0x2, 2015.0, 0x2},
};

class FlagRewriteTest : public RegistrationTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagRewriteTest, RecordAndMemberFlagsAsTheHostVersionNeeds) {
  const FlagCase& testCase = GetParam();
  hostVersion = testCase.hostVersion;
  SampleRecord sample;
  sample.SetEveryFlag(testCase.stored);

  RegisterClassDefinition(&sample.record);

  ASSERT_EQ(Host().Classes().size(), 1u);
  const hostsim::RegisteredClass& offered = Host().Classes()[0];
  EXPECT_EQ(offered.flags, testCase.offered);
  ASSERT_EQ(offered.methods.size(), 1u);
  ASSERT_EQ(offered.sharedMethods.size(), 1u);
  ASSERT_EQ(offered.properties.size(), 1u);
  ASSERT_EQ(offered.sharedProperties.size(), 1u);
  EXPECT_EQ(offered.methods[0].flags, testCase.offered);
  EXPECT_EQ(offered.sharedMethods[0].flags, testCase.offered);
  EXPECT_EQ(offered.properties[0].flags, testCase.offered);
  EXPECT_EQ(offered.sharedProperties[0].flags, testCase.offered);
  EXPECT_EQ(sample.delegates[0].flags, testCase.stored);  // delegates keep theirs
  EXPECT_EQ(FlagsForHost(testCase.stored), testCase.offered);
}

INSTANTIATE_TEST_SUITE_P(HostVersions, FlagRewriteTest, ::testing::ValuesIn(kFlagCases),
                         [](const auto& instance) { return std::string(instance.param.description); });

TEST_F(RegistrationTest, DataSizeRoundedUpToSixteen) {
  const std::uint64_t cases[][2] = {{0, 0}, {8, 16}, {16, 16}, {17, 32}};
  for (const auto& [stored, offered] : cases) {
    SCOPED_TRACE(stored);
    UseHost({});
    SampleRecord sample;
    sample.properties[0].getter = kFunction;  // no stored value: any data size is well-formed
    sample.properties[0].setter = nullptr;
    sample.record.dataSize = stored;
    RegisterClassDefinition(&sample.record);
    ASSERT_EQ(Host().Classes().size(), 1u);
    EXPECT_EQ(Host().Classes()[0].dataSize, offered);
    EXPECT_EQ(sample.record.dataSize, offered);
    EXPECT_EQ(testing::CapturedLines(), std::vector<std::string>{});
  }
}

TEST_F(RegistrationTest, VersionStampedWithSdkLevel) {
  for (const std::int32_t level : {13, 9}) {
    SCOPED_TRACE(level);
    UseHost({});
    sdkLevel = level;
    SampleRecord sample;
    RegisterClassDefinition(&sample.record);
    ASSERT_EQ(Host().Classes().size(), 1u);
    EXPECT_EQ(Host().Classes()[0].version, static_cast<std::uint32_t>(level));
    EXPECT_EQ(testing::CapturedLines(), std::vector<std::string>{});  // the checks saw 15, not the level
  }
}

TEST_F(RegistrationTest, ChecksSeeTheRecordAsStored) {
  SampleRecord sample;
  sample.record.dataSize = 17;       // rounded to 32 the value would fit
  sample.properties[0].param = 16;
  sample.record.flags = 0x40000;     // rewritten to plain console-safe on this host
  sample.methods[0].flags = kFlagConsoleSafe;

  RegisterClassDefinition(&sample.record);

  EXPECT_EQ(testing::CapturedLines(), (std::vector<std::string>{
                        "ZVK Debug: Console-safe method in console-unsafe class:  NSSampleZVK, Foo",
                        "Error: Offset for variable too big: NSSampleZVK.Handle 16 17"}));
  ASSERT_EQ(Host().Classes().size(), 1u);
  EXPECT_EQ(Host().Classes()[0].flags, kFlagConsoleSafe);
  EXPECT_EQ(Host().Classes()[0].dataSize, 32u);
  EXPECT_EQ(Host().Classes()[0].version, 13u);
}

TEST_F(RegistrationTest, NullRecordRefused) {
  RegisterClassDefinition(nullptr);
  EXPECT_EQ(testing::CapturedLines(), std::vector<std::string>{"Error: A class registered is nil."});
  EXPECT_TRUE(Host().CallsTo("PluginRegisterClass").empty());
}

TEST_F(RegistrationTest, MissingPluginNameRefusesBeforeAnyCheckOrChange) {
  gpartname = nullptr;
  SampleRecord sample;
  sample.record.version = 3;  // the checks would report this
  sample.SetEveryFlag(0x40000);
  ClassDefinition before;
  std::memcpy(&before, &sample.record, sizeof before);

  RegisterClassDefinition(&sample.record);

  EXPECT_EQ(testing::CapturedLines(), std::vector<std::string>{"Error: gpartname is nil!? NSSampleZVK"});
  EXPECT_TRUE(Host().CallsTo("PluginRegisterClass").empty());
  EXPECT_EQ(std::memcmp(&before, &sample.record, sizeof before), 0);
  EXPECT_EQ(sample.methods[0].flags, 0x40000u);
}

TEST_F(RegistrationTest, MissingPluginNameWithNamelessRecord) {
  gpartname = nullptr;
  SampleRecord sample(nullptr);
  RegisterClassDefinition(&sample.record);
  EXPECT_EQ(testing::CapturedLines(), std::vector<std::string>{"Error: gpartname is nil!? (null)"});
}

TEST_F(RegistrationTest, HostWithoutPluginRegisterClassStillGetsTheLines) {
  UseHost({"PluginRegisterClass"});
  SampleRecord sample;
  sample.record.version = 14;

  RegisterClassDefinition(&sample.record);

  EXPECT_EQ(testing::CapturedLines(), std::vector<std::string>{
                        "Error: The class NSSampleZVK has the wrong kCurrentREALControlVersion: 14 vs. 15"});
  EXPECT_TRUE(Host().Classes().empty());
  EXPECT_TRUE(Host().CallsTo("PluginRegisterClass").empty());
}

TEST_F(RegistrationTest, NullMethodsWithCountHandedOverUnrewritten) {
  hostVersion = 2019.0;
  SampleRecord sample;
  sample.SetEveryFlag(0x308);
  sample.record.methods = nullptr;
  sample.record.methodCount = 5;

  RegisterClassDefinition(&sample.record);

  EXPECT_EQ(testing::CapturedLines(), (std::vector<std::string>{
                        "Error: The class NSSampleZVK has the wrong methodCount value: 5",
                        "Error: method NSSampleZVK.0 is NULL."}));
  ASSERT_EQ(Host().Classes().size(), 1u);
  EXPECT_EQ(Host().Classes()[0].record, reinterpret_cast<const hostsim::RawClass*>(&sample.record));
  EXPECT_EQ(Host().Classes()[0].flags, kFlagConsoleSafe);
  EXPECT_EQ(sample.record.methodCount, 5u);
  EXPECT_EQ(sample.methods[0].flags, 0x308u);  // not reachable from the record, so untouched
  EXPECT_EQ(sample.sharedMethods[0].flags, kFlagConsoleSafe);
}

TEST_F(RegistrationTest, RecordsHandedOverInCallOrderEvenAfterARefusal) {
  SampleRecord first("FirstZVK");
  SampleRecord faulty("FaultyZVK");
  faulty.record.forSystemUse = 1;
  SampleRecord last("LastZVK");

  RegisterClassDefinition(&first.record);
  RegisterClassDefinition(nullptr);
  RegisterClassDefinition(&faulty.record);
  RegisterClassDefinition(&last.record);

  std::vector<std::string> names;
  for (const auto& offered : Host().Classes()) names.push_back(offered.name);
  EXPECT_EQ(names, (std::vector<std::string>{"FirstZVK", "FaultyZVK", "LastZVK"}));
  EXPECT_EQ(testing::CapturedLines(), (std::vector<std::string>{"Error: A class registered is nil.",
                                              "Error: The class FaultyZVK has the wrong forSystemUse value: 1"}));
}

}  // namespace
}  // namespace dorvane
