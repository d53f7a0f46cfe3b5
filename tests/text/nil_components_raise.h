// The host calls that NSCalendarZVK.dateFromComponents(nil) makes on a loaded
// plug-in, after the load: its message built in UTF-8 by the host version's
// string calls, then the NilObjectException made, given its Message and
// ErrorNumber, raised and released, and the message released. The in-process
// test of the raise and hostsim's --trace of the same call both hold to it.
#pragma once

#include <string>
#include <vector>

#include "tests/text/call_text.h"

namespace dorvane::testing {

inline std::vector<std::string> NilComponentsRaiseCalls(double hostVersion) {
  std::vector<std::string> calls;
  if (hostVersion >= 2012.0) {
    calls.push_back(Call("REALBuildStringWithEncoding", {Quoted("components is nil"), "17", "134217984"}));
  } else {
    calls.push_back(Call("REALBuildString", {Quoted("components is nil"), "17"}));
    calls.push_back(Call("REALSetStringEncoding", {"s1", "134217984"}));
  }
  for (const std::string& call :
       {Call("PluginNewInstance", {Quoted("NilObjectException")}),
        Call("REALSetPropValueString", {"o2", "\"Message\"", "s1"}),
        Call("REALSetPropValueInteger", {"o2", "\"ErrorNumber\"", "0"}), Call("RuntimeRaiseException", {"o2"}),
        Call("REALUnlockObject", {"o2"}), Call("REALUnlockString", {"s1"})}) {
    calls.push_back(call);
  }
  return calls;
}

}  // namespace dorvane::testing
