// For tests that link a plug-in's code into the test itself rather than load
// it (the project's own): the resolver, callable before any REALPluginMain,
// and the platform block requests of a plug-in whose platform the test
// stands in for, counted like host calls. Not installed: no part of the
// library a plug-in author uses.
#pragma once

#include <cstdint>

#include "hostsim/host.h"

namespace hostsim {

struct LinkedPlugin {
  static void* Resolve(const char* entryName) { return Host::Resolve(entryName); }
  static bool AdmitPlatformBlock(std::int64_t bytes) { return Host::AdmitPlatformBlock(bytes); }
};

}  // namespace hostsim
