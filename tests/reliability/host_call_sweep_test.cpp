// The real plug-in, loaded by path as the host loads it, with each host call
// of a path failing in turn: the start-up with and without the debug switch
// on a current host and one older than 2012, and every member of every class
// through its declared type, with and without nil arguments, on both hosts.
// The sweep itself and its checks are in call_sweep.h.
#include <gtest/gtest.h>

#include <memory>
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
// plain call is a raising member, on a class the start-up registered.
class StartupRun : public PathRun {
 public:
  StartupRun(double version, bool debug) : host_(OptionsFor(version, debug)) {}
  hostsim::Host& Host() override { return host_; }

  PathResult Run() override {
    if (auto failure = host_.Load(hostsim::support::PluginFile())) return {"not loaded: " + *failure, {}};
    PathResult result{"level " + (host_.ReportedLevel() ? std::to_string(*host_.ReportedLevel()) : "none"), {}};
    for (const hostsim::RegisteredClass& registered : host_.Classes()) result.result += "\n" + RegistrationText(registered);
    return result;
  }

  PathResult Again() override {
    if (host_.FindClass("NSCalendarZVK") == nullptr) return {"NSCalendarZVK not registered", {}};
    const hostsim::CallOutcome outcome = host_.Call("NSCalendarZVK", "dateFromComponents", {hostsim::Nil{}});
    return {outcome.resultText, outcome.raised};
  }

  // Each class registered is registered whole, as on the plain start-up when
  // the host's version came through; and the member works where it exists.
  bool StillWorks(const PathResult& again, const PathResult& plainAgain, const PathResult& first,
                  const PathResult& plainFirst) override {
    const std::string level = first.result.substr(0, first.result.find('\n'));
    const std::string plainLevel = plainFirst.result.substr(0, plainFirst.result.find('\n'));
    if (level == plainLevel) {
      for (const hostsim::RegisteredClass& registered : host_.Classes()) {
        if (plainFirst.result.find("\n" + RegistrationText(registered)) == std::string::npos) return false;
      }
    }
    return host_.FindClass("NSCalendarZVK") == nullptr || again == plainAgain;
  }

 private:
  hostsim::Host host_;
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
  const reliability::SweepFigures figures = reliability::SweepOnePath(
      {"REALPluginMain " + c.Name(), [&] { return std::make_unique<StartupRun>(c.band.version, c.debug); }});
  EXPECT_GE(figures.calls, c.debug ? 10u : 8u);  // version, level, 3 registrations, each looked up
}

INSTANTIATE_TEST_SUITE_P(Reliability, CallSweepStartup,
                         ::testing::Values(StartupCase{kBands[0], false}, StartupCase{kBands[0], true},
                                           StartupCase{kBands[1], false}, StartupCase{kBands[1], true}),
                         [](const auto& row) { return row.param.Name(); });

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

}  // namespace
