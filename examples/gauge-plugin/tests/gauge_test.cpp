// The Gauge plug-in's own test through hostsim's library: one instance set
// up and called member by member, an object result used after the call, and
// every reference given back. It prints as it goes: the Host leaves the
// test's standard output alone.
#include <cstdio>
#include <string>
#include <variant>

#include <hostsim/host.h>

namespace {

int gFailures = 0;

void Check(bool holds, const std::string& what) {
  std::printf("%s: %s\n", holds ? "ok" : "FAILED", what.c_str());
  if (!holds) ++gFailures;
}

template <typename T>
bool Is(const hostsim::Value& value, T expected) {
  const T* held = std::get_if<T>(&value);
  return held != nullptr && *held == expected;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gauge_test PLUGIN\n");
    return 2;
  }
  hostsim::Host host;
  if (std::optional<std::string> failure = host.Load(argv[1])) {
    std::printf("FAILED: %s\n", failure->c_str());
    return 1;
  }
  Check(host.ReportedLevel() == 13 && host.FindClass("Gauge") != nullptr, "Gauge is registered at level 13");

  hostsim::REALobjectHandle gauge = host.NewInstance("Gauge");
  host.AssignOn(gauge, "Reading", std::int64_t{21});
  host.AssignOn(gauge, "Level", std::int64_t{0x7F});
  Check(Is(host.CallOn(gauge, "Reading").result, std::int64_t{21}), "Reading keeps what was assigned");
  Check(Is(host.CallOn(gauge, "Scaled", {0.5}).result, 10.5), "Scaled takes and returns a Single");
  // Currency travels as its count of ten-thousandths: 1.25 times 21 is 26.25.
  hostsim::CallOutcome cost = host.CallOn(gauge, "Cost", {std::int64_t{12500}});
  Check(Is(cost.result, std::int64_t{262500}) && cost.resultText == "26.2500", "Cost: " + cost.Describe());
  Check(Is(host.CallOn(gauge, "Tinted", {std::int64_t{0xFF0000}}).result, std::int64_t{0xFF007F}),
        "Tinted takes and returns a Color");
  Check(Is(host.CallOn(gauge, "CountOf", {std::string("abc")}).result, std::int64_t{3}), "CountOf reads a CString");

  hostsim::CallOutcome twin = host.CallOn(gauge, "Twin");
  const auto* made = std::get_if<hostsim::ObjectRef>(&twin.result);
  Check(made != nullptr && Is(host.CallOn(made->handle, "Reading").result, std::int64_t{21}),
        "Twin's result is an instance to go on calling: " + twin.Describe());
  host.ReleaseObject(gauge);  // the test's own; the Host keeps Twin's result

  Check(Is(host.Call("Gauge", "Unit").result, std::string("kPa")), "Unit is a new string");
  hostsim::LeakReport leaks = host.Leaks();
  Check(leaks.Clean(), "every reference came back" + (leaks.Clean() ? "" : ": " + leaks.lines.front()));
  std::printf("gauge_test: %s\n", gFailures == 0 ? "all checks passed" : "some checks failed");
  return gFailures == 0 ? 0 : 1;
}
