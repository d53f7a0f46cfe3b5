// What the plug-in must do on a host that lacks or breaks some entries,
// worked out from the host's rules: which start-up steps run, what a raise
// reaches the project as, and which references the host could not take back.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hostsim/host.h"

namespace reliability {

struct HostFaults {
  double version = hostsim::kCurrentHostVersion;
  std::set<std::string> missing;                         // entries the resolver does not answer
  bool nullResolver = false;
  std::string throwing;                                  // the entry that throws on every call, or ""
  hostsim::NativeFault fault = hostsim::NativeFault::kNone;
  bool debug = false;                                    // ZVKDEBUG=1, so REALinRuntime is asked

  bool Offers(const std::string& entry) const { return !nullResolver && !missing.contains(entry); }
  bool Throws(const std::string& entry) const { return Offers(entry) && throwing == entry; }
  bool Works(const std::string& entry) const { return Offers(entry) && throwing != entry; }

  // The version the plug-in learns: 0.0 without REALGetRBVersion.
  double SeenVersion() const { return Offers("REALGetRBVersion") ? version : 0.0; }
  bool BuildsThenTags() const { return SeenVersion() < 2012.0; }

  // A throwing host entry stops the start-up where it is called.
  bool StartupReachesRegistration() const {
    if (nullResolver || Throws("REALGetRBVersion") || Throws("RegisterPluginVersion")) return false;
    return !(debug && Throws("REALinRuntime"));
  }
  bool ClassesRegistered() const { return StartupReachesRegistration() && Works("PluginRegisterClass"); }
  std::size_t RegisterClassCalls() const {
    if (!StartupReachesRegistration() || !Offers("PluginRegisterClass")) return 0;
    return Throws("PluginRegisterClass") ? 1 : 3;
  }
  std::optional<std::int32_t> ReportedLevel() const {
    if (nullResolver || Throws("REALGetRBVersion") || !Works("RegisterPluginVersion")) return std::nullopt;
    const double seen = SeenVersion();
    return seen >= 2013.04 ? 13 : seen >= 2013.03 ? 12 : seen >= 2013.0 ? 11 : seen >= 2012.0 ? 10 : 9;
  }
  bool ArraysMade() const { return Works("RuntimeArrayCreateSingleDimBoundedArray"); }
};

// One raise of a member as the host ends up with it.
struct RaiseOutcome {
  std::vector<hostsim::RaisedException> raised;  // in order; empty: the project sees nothing
  int stringsKept = 0;   // message strings the host could not take back
  int objectsKept = 0;   // exception objects the host could not take back
};

// The host exception class that the string guard raises for a native fault.
inline std::string TranslatedClass(hostsim::NativeFault fault) {
  switch (fault) {
    case hostsim::NativeFault::kBadAlloc:
    case hostsim::NativeFault::kBadArrayNewLength: return "OutOfMemoryException";
    case hostsim::NativeFault::kOutOfRange:
    case hostsim::NativeFault::kRangeError:
    case hostsim::NativeFault::kOverflowErrorEmpty:
    case hostsim::NativeFault::kUnderflowError: return "OutOfBoundsException";
    case hostsim::NativeFault::kBadCast: return "IllegalCastException";
    default: return "RuntimeException";
  }
}

// RaiseHostException on this host. Each host step is contained on its own:
// the message is built first, and a build that fails leaves Message nil; a
// build that throws is caught by the string guard, which raises its
// translation first (whose own message build throws too, so its Message is
// nil). The instance then gets its Message and ErrorNumber, a setter that
// fails leaves just its property unset, and it is raised. Both references go
// back through the unlock entries.
inline RaiseOutcome ModelRaise(const HostFaults& host, const std::string& className, const std::string& message) {
  const char* buildEntry = host.BuildsThenTags() ? "REALBuildString" : "REALBuildStringWithEncoding";
  const bool tagThrows =
      host.BuildsThenTags() && host.Works("REALBuildString") && host.Throws("REALSetStringEncoding");
  const bool buildThrows = host.Throws(buildEntry) || tagThrows;
  const bool messageBuilt = host.Works(buildEntry) && !tagThrows;
  const bool instanceMade = host.Works("PluginNewInstance");
  const std::optional<std::int64_t> errorNumber =
      host.Works("REALSetPropValueInteger") ? std::optional<std::int64_t>(0) : std::nullopt;

  RaiseOutcome outcome;
  outcome.stringsKept = messageBuilt && !host.Works("REALUnlockString") ? 1 : 0;
  outcome.objectsKept = instanceMade && !host.Works("REALUnlockObject") ? (buildThrows ? 2 : 1) : 0;
  if (!instanceMade || !host.Works("RuntimeRaiseException")) return outcome;

  if (buildThrows) outcome.raised.push_back({TranslatedClass(host.fault), std::nullopt, errorNumber});
  hostsim::RaisedException raised{className, std::nullopt, errorNumber};
  if (messageBuilt && host.Works("REALSetPropValueString")) raised.message = message;
  outcome.raised.push_back(raised);
  return outcome;
}

}  // namespace reliability
