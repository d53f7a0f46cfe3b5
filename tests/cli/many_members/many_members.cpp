// A plug-in of many members, as large plug-ins are: its class Many has
// kMembers methods M0 to M999, each "Mk(n as Integer) as Integer" giving n
// back, generated from one template. All are clean; with MANY_PLANTED=k in
// the environment, member Mk keeps every string it builds (a leak), so that
// a long run has exactly one finding among a thousand clean members.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "hostsim/records.h"

namespace {

using hostsim::RawClass;
using hostsim::RawMethod;

constexpr std::size_t kMembers = 1000;

void* (*gBuildString)(const void* bytes, std::int32_t count) = nullptr;
long gPlanted = -1;

template <std::size_t kIndex>
std::int64_t Member(void* /*self*/, std::int64_t n) {
  if (static_cast<long>(kIndex) == gPlanted && gBuildString != nullptr) gBuildString("kept", 4);
  return n;
}

std::array<std::string, kMembers> gDeclarations;
std::array<RawMethod, kMembers> gMethods;

template <std::size_t... kIndex>
constexpr std::array<std::int64_t (*)(void*, std::int64_t), kMembers> Members(std::index_sequence<kIndex...>) {
  return {&Member<kIndex>...};
}

void MakeMethods() {
  static constexpr auto kFunctions = Members(std::make_index_sequence<kMembers>());
  for (std::size_t i = 0; i < kMembers; ++i) {
    gDeclarations[i] = "M" + std::to_string(i) + "(n as Integer) as Integer";
    gMethods[i] = {reinterpret_cast<void*>(kFunctions[i]), nullptr, gDeclarations[i].c_str(), 0, 0, 0, nullptr};
  }
}

RawClass gMany = {.version = 15, .name = "Many", .dataSize = 8, .methods = nullptr, .methodCount = 0};

}  // namespace

extern "C" __attribute__((visibility("default"))) void REALPluginMain(void* (*resolver)(const char*)) {
  if (resolver == nullptr) return;
  if (const char* planted = std::getenv("MANY_PLANTED")) gPlanted = std::strtol(planted, nullptr, 10);
  gBuildString = reinterpret_cast<void* (*)(const void*, std::int32_t)>(resolver("REALBuildString"));
  if (auto report = reinterpret_cast<void (*)(std::int32_t)>(resolver("RegisterPluginVersion"))) report(13);
  MakeMethods();
  gMany.methods = gMethods.data();
  gMany.methodCount = kMembers;
  if (auto registerClass = reinterpret_cast<void (*)(RawClass*)>(resolver("PluginRegisterClass"))) {
    registerClass(&gMany);
  }
}
