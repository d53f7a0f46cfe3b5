// A plug-in whose member Spoil breaks the state every other member reads:
// Spoil answers 0 on a fresh load and 1 once it has been called, and each
// CheckN crashes once Spoil has been called on the same load. A fuzz that
// gives each member the state of a fresh load finds Spoil's changed result
// and nothing in the CheckN; one that let a member start from the state the
// one before it left would blame a CheckN for Spoil's fault.
#include <cstdint>

#include "hostsim/records.h"

namespace {

bool gSpoiled = false;
volatile std::int64_t* gNothing = nullptr;

std::int64_t Spoil(void* /*self*/, std::int64_t /*n*/) {
  std::int64_t before = gSpoiled ? 1 : 0;
  gSpoiled = true;
  return before;
}

std::int64_t Check(void* /*self*/, std::int64_t n) {
  if (gSpoiled) return *gNothing;  // the state Spoil left
  return n == 0 ? 0 : 1;
}

hostsim::RawMethod gMethods[] = {
    {reinterpret_cast<void*>(&Spoil), nullptr, "Spoil(n as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Check), nullptr, "Check1(n as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Check), nullptr, "Check2(n as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Check), nullptr, "Check3(n as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Check), nullptr, "Check4(n as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Check), nullptr, "Check5(n as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Check), nullptr, "Check6(n as Integer) as Integer", 0, 0, 0, nullptr},
};
hostsim::RawClass gClass = {.version = 13, .name = "Spoiling", .dataSize = 8, .methods = gMethods, .methodCount = 7};

}  // namespace

extern "C" __attribute__((visibility("default"))) void REALPluginMain(void* (*resolver)(const char*)) {
  if (!resolver) return;
  auto registerVersion = reinterpret_cast<void (*)(std::int32_t)>(resolver("RegisterPluginVersion"));
  if (registerVersion) registerVersion(13);
  auto registerClass = reinterpret_cast<void (*)(hostsim::RawClass*)>(resolver("PluginRegisterClass"));
  if (registerClass) registerClass(&gClass);
}
