// A plug-in whose class Faulty has one member per fault a host objects to,
// each planted behind one argument value that a fuzz run draws from the
// declared type: a crash, a hang, a process end, an exception let out, a
// string never released (two, by one call), an argument released by the plug-in, a handle used
// after its release, a call that changes what later calls answer, and a
// conversion trusted to succeed, which text malformed in its encoding fails. Every
// other argument gives 0, so each member is clean but for its fault.
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "hostsim/records.h"

namespace {

using hostsim::RawClass;
using hostsim::RawMethod;

using BuildString = void* (*)(const void* bytes, std::int32_t count);
using UnlockString = void (*)(void* string);
using SetStringEncoding = void (*)(void* string, std::uint32_t encoding);
using ConvertString = void* (*)(void* string, std::uint32_t encoding);

BuildString gBuildString = nullptr;
UnlockString gUnlockString = nullptr;
SetStringEncoding gSetStringEncoding = nullptr;
ConvertString gConvertString = nullptr;
std::int64_t gDrift = 0;

std::int64_t Crash(void*, std::int64_t n) {
  if (n == INT64_MIN) raise(SIGSEGV);
  return 0;
}
std::int64_t Hang(void*, double d) {
  while (d == HUGE_VAL) asm volatile("" ::: "memory");
  return 0;
}
std::int64_t Quit(void*, double d) {
  if (std::isnan(d)) _exit(9);
  return 0;
}
std::int64_t Throw(void*, bool flag) {
  if (flag) throw std::runtime_error("planted");
  return 0;
}
std::int64_t Leak(void*, std::int64_t n) {
  if (n == 255 && gBuildString != nullptr) {
    gBuildString("kept", 4);
    gBuildString("also kept", 9);
  }
  return 0;
}
std::int64_t GiveBack(void*, void* text) {
  if (text != nullptr && gUnlockString != nullptr) gUnlockString(text);  // the host's, not the plug-in's
  return 0;
}
std::int64_t UseFreed(void*, std::int64_t n) {
  if (n != -1 || gBuildString == nullptr || gUnlockString == nullptr || gSetStringEncoding == nullptr) return 0;
  void* string = gBuildString("gone", 4);
  gUnlockString(string);
  gSetStringEncoding(string, 0x100);
  return 0;
}
std::int64_t Convert(void*, void* text) {
  if (text == nullptr || gConvertString == nullptr || gUnlockString == nullptr) return 0;
  void* utf8 = gConvertString(text, 0x8000100);
  if (utf8 == nullptr) raise(SIGSEGV);  // as a plug-in that reads the result unchecked would
  gUnlockString(utf8);
  return 0;
}
[[maybe_unused]] std::int64_t Drift(void*, std::int64_t n) {
  if (n == 7) ++gDrift;
  return gDrift;
}

RawMethod gMethods[] = {
    {reinterpret_cast<void*>(&Crash), nullptr, "Crash(n as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Hang), nullptr, "Hang(d as Double) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Quit), nullptr, "Quit(d as Double) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Throw), nullptr, "Throw(flag as Boolean) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Leak), nullptr, "Leak(n as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&GiveBack), nullptr, "GiveBack(text as String) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&UseFreed), nullptr, "UseFreed(n as Integer) as Integer", 0, 0, 0, nullptr},
#ifndef FAULTY_NEXT_BUILD
    {reinterpret_cast<void*>(&Drift), nullptr, "Drift(n as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Convert), nullptr, "Convert(text as String) as Integer", 0, 0, 0, nullptr},
#else  // its next build, for hostsim diff: Drift is gone and Convert takes a base as well
    {reinterpret_cast<void*>(&Convert), nullptr, "Convert(text as String, base as Integer) as Integer", 0, 0, 0, nullptr},
#endif
};

RawClass gFaulty = {.version = 15, .name = "Faulty", .dataSize = 8, .methods = gMethods,
                     .methodCount = sizeof gMethods / sizeof gMethods[0]};

}  // namespace

extern "C" __attribute__((visibility("default"))) void REALPluginMain(void* (*resolver)(const char*)) {
  if (resolver == nullptr) return;
  gBuildString = reinterpret_cast<BuildString>(resolver("REALBuildString"));
  gUnlockString = reinterpret_cast<UnlockString>(resolver("REALUnlockString"));
  gSetStringEncoding = reinterpret_cast<SetStringEncoding>(resolver("REALSetStringEncoding"));
  gConvertString = reinterpret_cast<ConvertString>(resolver("REALConvertString"));
  if (auto report = reinterpret_cast<void (*)(std::int32_t)>(resolver("RegisterPluginVersion"))) report(13);
  if (auto registerClass = reinterpret_cast<void (*)(RawClass*)>(resolver("PluginRegisterClass"))) {
    registerClass(&gFaulty);
  }
}
