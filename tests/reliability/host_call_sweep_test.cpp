// The real plug-in, loaded by path as the host loads it, with each host call
// of a path failing in turn: the start-up with and without the debug switch
// on a current host and one older than 2012, and every member of every class
// through its declared type, with and without nil arguments, on both hosts.
// The sweep itself and its checks are in call_sweep.h.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/host.h"
#include "tests/reliability/call_sweep.h"
#include "tests/reliability/member_sweep.h"
#include "tests/support/plugin_file.h"

namespace {

using reliability::PathResult;
using reliability::PathRun;
using reliability::SweepPath;

struct HostBand {
  double version;
  const char* name;
};
constexpr HostBand kBands[] = {{hostsim::kCurrentHostVersion, "Current"}, {2011.04, "Before2012"}};

hostsim::HostOptions OptionsFor(double version, bool debug) {
  hostsim::HostOptions options;
  options.version = version;
  options.captureLog = true;  // every line is checked
  if (debug) options.environment["ZVKDEBUG"] = "1";
  return options;
}

// A class as the host holds it after registration, written out.
std::string RegistrationText(const hostsim::RegisteredClass& registered) {
  std::string text = registered.name + " v" + std::to_string(registered.version) + " data " +
                     std::to_string(registered.dataSize) + ":";
  for (const auto& property : registered.properties) text += " " + property.name + "/" + std::to_string(property.flags);
  for (const auto& method : registered.methods) text += " " + method.declaration + "/" + std::to_string(method.flags);
  for (const auto& method : registered.sharedMethods) text += " shared " + method.declaration;
  for (const auto& constant : registered.constants) text += " const " + constant;
  return text;
}

// --- The start-up ---

// REALPluginMain on a fresh load, counted from before the load. The next
// plain call is REALPluginMain once more on the same load, which must
// register every class as a plain start-up does, and the raising member that
// then works.
class StartupRun : public PathRun {
 public:
  StartupRun(double version, bool debug) : host_(OptionsFor(version, debug)) {}
  hostsim::Host& Host() override { return host_; }

  PathResult Run() override {
    if (auto failure = host_.Load(hostsim::support::PluginFile())) return {"not loaded: " + *failure, {}};
    return Registered();
  }

  PathResult Again() override {
    host_.StartAgain();
    PathResult result = Registered();
    if (host_.FindClass("NSCalendarZVK") != nullptr) {
      const hostsim::CallOutcome outcome = host_.Call("NSCalendarZVK", "dateFromComponents", {hostsim::Nil{}});
      result.result += "\ndateFromComponents(nil): " + outcome.resultText;
      result.raised = outcome.raised;
    }
    return result;
  }

  // "level 9, 3 classes for an older host", "level 13, 1 class".
  std::string Outcome(const PathResult& first, const PathResult& plainFirst) override {
    if (first == plainFirst) return "plain";
    std::size_t classes = 0;
    bool asPlain = true;
    std::size_t start = first.result.find('\n');
    const std::string level = first.result.substr(0, start);
    while (start != std::string::npos) {
      const std::size_t end = first.result.find('\n', start + 1);
      const std::string line = first.result.substr(start, end == std::string::npos ? end : end - start);
      ++classes;
      asPlain = asPlain && plainFirst.result.find(line) != std::string::npos;
      start = end;
    }
    return level + ", " + std::to_string(classes) + (classes == 1 ? " class" : " classes") +
           (classes > 0 && !asPlain ? " for an older host" : "");
  }

 private:
  // The level reported and the classes registered since the last start-up.
  PathResult Registered() {
    PathResult result{"level " + (host_.ReportedLevel() ? std::to_string(*host_.ReportedLevel()) : "none"), {}};
    const std::vector<hostsim::RegisteredClass>& classes = host_.Classes();
    for (std::size_t i = registeredBefore_; i < classes.size(); ++i) result.result += "\n" + RegistrationText(classes[i]);
    registeredBefore_ = classes.size();
    return result;
  }

  hostsim::Host host_;
  std::size_t registeredBefore_ = 0;
};

struct StartupCase {
  HostBand band;
  bool debug;
  std::string Name() const { return std::string(band.name) + (debug ? "_Debug" : "_Quiet"); }
  friend void PrintTo(const StartupCase& c, std::ostream* out) { *out << c.Name(); }
};

class CallSweepStartup : public ::testing::TestWithParam<StartupCase> {};

TEST_P(CallSweepStartup, EveryHostCallFailsInEveryWay) {
  const StartupCase& c = GetParam();
  {
    StartupRun plain(c.band.version, c.debug);
    const PathResult first = plain.Run();
    EXPECT_TRUE(plain.Again().result.starts_with(first.result + "\n")) << "a second start-up offers what the first did";
  }
  const reliability::SweepFigures figures = reliability::SweepOnePath(
      {"REALPluginMain " + c.Name(), [&] { return std::make_unique<StartupRun>(c.band.version, c.debug); }});
  EXPECT_GE(figures.calls, c.debug ? 10u : 8u);  // version, level, 3 registrations, each looked up
}

INSTANTIATE_TEST_SUITE_P(Reliability, CallSweepStartup,
                         ::testing::Values(StartupCase{kBands[0], false}, StartupCase{kBands[0], true},
                                           StartupCase{kBands[1], false}, StartupCase{kBands[1], true}),
                         [](const auto& row) { return row.param.Name(); });

// Findings of the sweep, each kept as the scenario that showed it.
struct StartupRegression {
  const char* description;
  StartupCase path;
  const char* entry;
  hostsim::CountedKind kind;
  reliability::Way way;
};

const StartupRegression kStartupRegressions[] = {
    // A start-up that missed the version rewrote the flags for an old host in
    // place; the next start-up, on the current host, offered those.
    {"VersionMissingThenStartedAgain", {kBands[0], false}, "REALGetRBVersion", hostsim::CountedKind::kLookUp,
     reliability::kMissing},
    {"VersionEntryGoneThenStartedAgain", {kBands[0], true}, "REALGetRBVersion", hostsim::CountedKind::kCall,
     reliability::kMissing},
};

TEST(ReliabilityCallSweepRegressions, StartUpFindingsStayFixed) {
  for (const StartupRegression& row : kStartupRegressions) {
    SCOPED_TRACE(row.description);
    const StartupCase c = row.path;
    EXPECT_TRUE(reliability::SweepOneScenario(
        {std::string("REALPluginMain ") + row.description,
         [&] { return std::make_unique<StartupRun>(c.band.version, c.debug); }},
        [&](const hostsim::CountedCall& call) { return call.entry == row.entry && call.kind == row.kind; }, row.way));
  }
}

// --- The members ---

// One member case on a fresh load (debug switch on, so that every line the
// path can write is written), counted from after the start-up.
class MemberRun : public PathRun {
 public:
  MemberRun(double version, const reliability::MemberCase& c) : host_(OptionsFor(version, true)), case_(c) {
    if (auto failure = host_.Load(hostsim::support::PluginFile())) ADD_FAILURE() << *failure;
  }
  hostsim::Host& Host() override { return host_; }

  PathResult Run() override {
    std::vector<hostsim::REALobjectHandle> instances;
    const hostsim::CallOutcome outcome = reliability::CallMember(host_, case_, instances);
    for (hostsim::REALobjectHandle instance : instances) host_.ReleaseObject(instance);
    return {outcome.resultText, outcome.raised};
  }

 private:
  hostsim::Host host_;
  reliability::MemberCase case_;
};

struct MemberBand {
  HostBand band;
  const char* className;
  std::string Name() const { return std::string(band.name) + "_" + className; }
  friend void PrintTo(const MemberBand& c, std::ostream* out) { *out << c.Name(); }
};

class CallSweepMembers : public ::testing::TestWithParam<MemberBand> {};

TEST_P(CallSweepMembers, EveryHostCallOfEveryMemberFailsInEveryWay) {
  const MemberBand& c = GetParam();
  std::vector<reliability::MemberCase> cases;
  {
    hostsim::Host probe(OptionsFor(c.band.version, true));
    ASSERT_EQ(probe.Load(hostsim::support::PluginFile()), std::nullopt);
    for (const reliability::MemberCase& member : reliability::MemberCases(probe)) {
      if (member.className == c.className) cases.push_back(member);
    }
  }
  ASSERT_FALSE(cases.empty());
  std::size_t runs = 0;
  std::size_t withCalls = 0;
  for (const reliability::MemberCase& member : cases) {
    const reliability::SweepFigures figures = reliability::SweepOnePath(
        {std::string(c.band.name) + " " + member.Name(),
         [&] { return std::make_unique<MemberRun>(c.band.version, member); }});
    runs += figures.runs;
    withCalls += figures.calls > 0 ? 1 : 0;
  }
  std::cout << "[ sweep    ] " << c.Name() << ": " << cases.size() << " member calls, " << withCalls
            << " of them call the host, " << runs << " runs\n";
  EXPECT_GT(withCalls, 0u);
}

INSTANTIATE_TEST_SUITE_P(Reliability, CallSweepMembers,
                         ::testing::Values(MemberBand{kBands[0], "NSCalendarZVK"},
                                           MemberBand{kBands[0], "NSDateComponentsZVK"},
                                           MemberBand{kBands[0], "NSTimeZoneZVK"},
                                           MemberBand{kBands[1], "NSCalendarZVK"},
                                           MemberBand{kBands[1], "NSDateComponentsZVK"},
                                           MemberBand{kBands[1], "NSTimeZoneZVK"}),
                         [](const auto& row) { return row.param.Name(); });

// Findings of the sweep among the members, each kept as its scenario.
struct MemberRegression {
  const char* description;
  HostBand band;
  const char* member;  // as MemberCase::Name writes it
  const char* entry;
  reliability::Way way;
};

const MemberRegression kMemberRegressions[] = {
    // The message build threw: the guard's translation must come first and
    // the member's own exception follow, with its Message nil.
    {"MessageBuildThrows", kBands[0], "NSCalendarZVK.dateFromComponents(nil)", "REALBuildStringWithEncoding",
     reliability::kThrows[0]},
    {"OldHostMessageBuildThrows", kBands[1], "NSTimeZoneZVK.Constructor [Handle 5]", "REALBuildString",
     reliability::kThrows[8]},
};

TEST(ReliabilityCallSweepRegressions, MemberFindingsStayFixed) {
  for (const MemberRegression& row : kMemberRegressions) {
    SCOPED_TRACE(row.description);
    std::optional<reliability::MemberCase> found;
    {
      hostsim::Host probe(OptionsFor(row.band.version, true));
      ASSERT_EQ(probe.Load(hostsim::support::PluginFile()), std::nullopt);
      for (const reliability::MemberCase& member : reliability::MemberCases(probe)) {
        if (member.Name() == row.member) found = member;
      }
    }
    ASSERT_TRUE(found.has_value());
    const reliability::MemberCase member = *found;
    EXPECT_TRUE(reliability::SweepOneScenario(
        {std::string(row.band.name) + " " + row.member, [&] { return std::make_unique<MemberRun>(row.band.version, member); }},
        [&](const hostsim::CountedCall& call) {
          return call.entry == row.entry && call.kind == hostsim::CountedKind::kCall;
        },
        row.way));
  }
}

}  // namespace
