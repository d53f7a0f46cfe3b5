// The Acme plug-in's own tests through hostsim's library: load it as the host
// would, call each member, and check that every host value it took came back.
// A plain program (exit status 0 on success), so it builds wherever hostsim does.
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include <hostsim/host.h>

namespace {

// Kept until the Host has ended: while it captures the plug-in's lines, the
// process's standard streams are the Host's.
std::vector<std::string> gFailures;

void Check(bool holds, const std::string& what) {
  if (!holds) gFailures.push_back(what);
}

// One member call and what it must give: a result, and at most one exception.
struct CallCase {
  const char* description;
  const char* className;
  const char* member;
  std::vector<hostsim::Value> arguments;
  std::optional<std::int64_t> handle;
  hostsim::Value result;
  const char* raisedClass = nullptr;  // null: nothing raised
  const char* raisedMessage = nullptr;
};

void CheckCall(hostsim::Host& host, const CallCase& c) {
  hostsim::CallOutcome outcome = host.Call(c.className, c.member, c.arguments, c.handle);
  std::string line = std::string(c.description) + ": " + outcome.Describe();
  Check(outcome.result == c.result, line);
  if (c.raisedClass == nullptr) {
    Check(outcome.raised.empty(), line);
    return;
  }
  Check(outcome.raised.size() == 1 && outcome.raised[0].className == c.raisedClass &&
            outcome.raised[0].message == std::optional<std::string>(c.raisedMessage) &&
            outcome.raised[0].errorNumber == 0,
        line);
}

void RunChecks(const char* plugin) {
  hostsim::HostOptions options;
  options.captureLog = true;  // the plug-in's lines are read below
  hostsim::Host host(options);
  if (std::optional<std::string> failure = host.Load(plugin)) {
    Check(false, *failure);
    return;
  }
  Check(host.ReportedLevel() == 13, "the current host hears interface level 13");
  Check(host.Classes().size() == 2, "two classes are registered");
  for (const char* name : {"Counter", "Greeter"}) {
    const hostsim::RegisteredClass* registered = host.FindClass(name);
    Check(registered != nullptr && registered->version == 13, std::string(name) + " is registered at level 13");
  }
  Check(host.LogLines().empty(), "the plug-in writes no diagnostic line");

  using hostsim::Nil;
  const CallCase cases[] = {
      {"a stored property reads the instance data", "Counter", "Count", {}, 7, std::int64_t{7}},
      {"Add adds to the count", "Counter", "Add", {std::int64_t{5}}, 10, std::int64_t{15}},
      {"Divide divides the count", "Counter", "Divide", {std::int64_t{4}}, 12, std::int64_t{3}},
      {"Divide by zero raises", "Counter", "Divide", {std::int64_t{0}}, 12, std::int64_t{0},
       "UnsupportedOperationException", "divisor is zero"},
      {"a shared method returns a new string", "Greeter", "Greeting", {}, std::nullopt,
       std::string("Hello from Acme")},
      {"a string goes in and comes back", "Greeter", "Echo", {std::string("caf\xC3\xA9")}, std::nullopt,
       std::string("caf\xC3\xA9")},
      {"a nil string is the empty string", "Greeter", "Echo", {Nil{}}, std::nullopt, Nil{}},
      {"the argument becomes the exception's Message", "Greeter", "Complain", {std::string("too hot")},
       std::nullopt, Nil{}, "RuntimeException", "too hot"},
  };
  for (const CallCase& c : cases) CheckCall(host, c);

  // One instance through several calls: what one sets, the next sees.
  hostsim::REALobjectHandle counter = host.NewInstance("Counter");
  host.AssignOn(counter, "Count", std::int64_t{10});
  Check(host.CallOn(counter, "Add", {std::int64_t{5}}).result == hostsim::Value{std::int64_t{15}},
        "Add on an instance adds to the Count assigned before");
  host.ReleaseObject(counter);

  hostsim::LeakReport leaks = host.Leaks();
  for (const std::string& line : leaks.lines) Check(false, "leak: " + line);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: acme_test PLUGIN\n");
    return 2;
  }
  RunChecks(argv[1]);  // the Host has ended: the streams are the test's again
  for (const std::string& failure : gFailures) std::printf("FAILED: %s\n", failure.c_str());
  if (gFailures.empty()) std::printf("acme_test: all checks passed\n");
  return gFailures.empty() ? 0 : 1;
}
