// Keeps the host's resolver for the life of the process.
#include "host/resolver.h"

#include "host/contained.h"

namespace dorvane {

namespace {
// Written only while REALPluginMain runs, before the host calls any member.
constinit HostResolver gResolver = nullptr;
}  // namespace

void SetHostResolver(HostResolver resolver) noexcept { gResolver = resolver; }

void* ResolveHostEntry(const char* entryName) noexcept {
  if (!gResolver) return nullptr;
  // A resolver that fails has no such entry to give.
  return Contained([&] { return gResolver(entryName); });
}

}  // namespace dorvane
