// Host::Call and Host::Assign on the built plug-in, for what the command line
// cannot name: full declarations, typed values and refused calls.
#include <gtest/gtest.h>

#include <stdexcept>

#include "hostsim/cli/supervision/child_process.h"
#include "hostsim/host.h"

namespace hostsim {
namespace {

class MemberCallTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(host_.Load(DORVANE_PLUGIN)); }
  void TearDown() override { EXPECT_TRUE(host_.Leaks().Clean()) << host_.Leaks().lines.front(); }
  Host host_;
};

TEST_F(MemberCallTest, FullDeclarationPicksTheDateTimeOverload) {
  CallOutcome outcome = host_.Call(
      "NSCalendarZVK", "componentsInTimeZone(timezone as NSTimeZoneZVK, date as DateTime) as NSDateComponentsZVK",
      {Nil{}, Nil{}});
  EXPECT_EQ(outcome.resultType, "NSDateComponentsZVK");
  ASSERT_EQ(outcome.raised.size(), 1u);
  EXPECT_EQ(outcome.raised[0].message, "timezone is nil");
}

TEST_F(MemberCallTest, ResultsArriveInTheirDeclaredTypes) {
  EXPECT_TRUE(std::holds_alternative<Nil>(host_.Call("NSTimeZoneZVK", "Name").result));  // a nil string
  EXPECT_EQ(std::get<double>(host_.Call("NSTimeZoneZVK", "SecondsFromGMT").result), 0.0);
  EXPECT_EQ(std::get<bool>(host_.Call("NSTimeZoneZVK", "isEqualToTimeZone", {Nil{}}).result), false);
  EXPECT_EQ(std::get<std::int64_t>(host_.Call("NSCalendarZVK", "Handle", {}, 41).result), 41);
  EXPECT_EQ(std::get<std::int64_t>(host_.Call("NSDateComponentsZVK", "year").result), 0);
  EXPECT_EQ(host_.Call("NSTimeZoneZVK", "knownTimeZoneNames").resultText, "an empty array of String, upper bound -1");
}

TEST_F(MemberCallTest, ObjectArgumentsPassAsHandles) {
  REALobjectHandle components = host_.NewInstance("NSDateComponentsZVK");
  CallOutcome outcome = host_.Call("NSCalendarZVK", "dateByAddingComponents", {ObjectRef{components}, Nil{}, std::int64_t{3}});
  host_.ReleaseObject(components);
  ASSERT_EQ(outcome.raised.size(), 1u);
  EXPECT_EQ(outcome.raised[0].message, "date is nil");  // components arrived, toDate was nil
}

TEST_F(MemberCallTest, RefusesWhatTheDeclarationsDoNotAllow) {
  EXPECT_THROW(host_.Call("NSTimeZoneZVK", "Offset"), std::invalid_argument);
  EXPECT_THROW(host_.Call("NSTimeZoneZVK", "Name", {Nil{}}), std::invalid_argument);
  EXPECT_THROW(host_.Call("NSTimeZoneZVK", "timeZoneForSecondsFromGMT", {std::string("ten")}), std::invalid_argument);
  EXPECT_THROW(host_.Assign("NSTimeZoneZVK", "Description", std::string("x")), std::invalid_argument);
  EXPECT_THROW(host_.Assign("NSTimeZoneZVK", "copy", Nil{}), std::invalid_argument);
  EXPECT_THROW(host_.Call("NSCalendarZVK", "dateByAddingComponents", {Nil{}, Nil{}, 3.0}), std::invalid_argument);
  EXPECT_THROW(host_.Call("NSNoSuchClass", "x"), std::invalid_argument);
}

TEST_F(MemberCallTest, AssignmentsReachTheirSetters) {
  EXPECT_TRUE(host_.Assign("NSDateComponentsZVK", "timeZone", Nil{}).raised.empty());
  EXPECT_TRUE(host_.Assign("NSCalendarZVK", "minimumDaysInFirstWeek", std::int64_t{4}).raised.empty());
  EXPECT_EQ(host_.Assign("NSCalendarZVK", "Handle", std::int64_t{6}).call, "NSCalendarZVK.Handle = 6");
}

// The fuzz draws each sized type's edge values inside its range, so the
// host's type check refuses none, and a plug-in that is correct at every
// width shows no finding.
TEST(TypedFuzz, DrawsEachTypesEdgeValuesAndFindsNothingInACorrectPlugin) {
  cli::ChildResult run = cli::RunChild(HOSTSIM_TOOL, {"--fuzz", "60", TYPED_PLUGIN});
  EXPECT_EQ(run.exitStatus, 0) << run.standardOutput << run.standardError;
  EXPECT_NE(run.standardOutput.find(", 0 refused by the host's type check, 0 findings"), std::string::npos)
      << run.standardOutput;
}

}  // namespace
}  // namespace hostsim
