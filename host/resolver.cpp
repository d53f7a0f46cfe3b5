// Keeps the host's resolver for the life of the process.
#include "host/resolver.h"

namespace dorvane {

namespace {
// Written only while REALPluginMain runs, before the host calls any member.
constinit HostResolver gResolver = nullptr;
}  // namespace

void SetHostResolver(HostResolver resolver) noexcept { gResolver = resolver; }

void* ResolveHostEntry(const char* entryName) noexcept {
  if (!gResolver) return nullptr;
  try {
    return gResolver(entryName);
  } catch (...) {
    return nullptr;  // a resolver that fails has no such entry to give
  }
}

}  // namespace dorvane
