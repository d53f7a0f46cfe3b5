// A plug-in with one fault planted in the way it handles a failing host call,
// chosen by PLANTED at load: its class Planted has one member, Raise, that
// raises a RuntimeException as a careful plug-in does (message string first,
// then the instance, its two properties, the raise and both releases), save
// where the planted fault takes over:
//   crash    a nil instance ends the process with SIGSEGV
//   hang     a nil message string makes it wait for ever
//   exit     a nil message string ends the process
//   escape   a native exception from the host goes on out of Raise
//   leak     a refused Message leaves the string and the instance unreleased
//   twice    a refused Message releases the string twice
//   reuse    a refused Message releases the string, then sets it once more
//   lose     a refused ErrorNumber skips the raise
//   changed  a nil instance once makes every later Raise answer 2
//   extra    Raise first asks the host's version: two host calls more, no fault
// PLANTED may name several, separated by commas. Without PLANTED it is
// careful throughout and the sweep finds nothing.
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hostsim/records.h"

namespace {

using Resolver = void* (*)(const char*);
using String = void*;
using Object = void*;

Resolver gResolver = nullptr;
const char* gPlanted = "";
bool gBroken = false;  // for "changed": once set, never cleared

bool Planted(const char* fault) {
  const std::size_t length = std::strlen(fault);
  for (const char* at = gPlanted; *at != '\0'; at += *at == ',' ? 1 : 0) {
    const char* end = std::strchr(at, ',');
    const std::size_t size = end ? static_cast<std::size_t>(end - at) : std::strlen(at);
    if (size == length && std::strncmp(at, fault, length) == 0) return true;
    at += size;
  }
  return false;
}

// One host call: the entry looked up on every use (so that a missing one
// comes back), its empty answer when it is missing, and, save under
// "escape", its empty answer as well when the host throws.
template <typename Result, typename... Arguments>
Result HostCall(const char* name, Arguments... arguments) {
  auto call = [&]() -> Result {
    auto function = reinterpret_cast<Result (*)(Arguments...)>(gResolver(name));
    if (function == nullptr) return Result();
    return function(arguments...);
  };
  if (Planted("escape")) return call();
  try {
    return call();
  } catch (...) {
    return Result();
  }
}

String BuildString(const char* text) {
  return HostCall<String>("REALBuildString", static_cast<const void*>(text), static_cast<std::int32_t>(std::strlen(text)));
}
Object NewInstance(const char* className) { return HostCall<Object>("PluginNewInstance", className); }
bool SetString(Object object, const char* name, String value) {
  return HostCall<std::uint8_t>("REALSetPropValueString", object, name, value) != 0;
}
bool SetInteger(Object object, const char* name, std::int64_t value) {
  return HostCall<std::uint8_t>("REALSetPropValueInteger", object, name, value) != 0;
}
void RaiseException(Object object) { HostCall<void>("RuntimeRaiseException", object); }
void UnlockObject(Object object) {
  if (object) HostCall<void>("REALUnlockObject", object);
}
void UnlockString(String string) {
  if (string) HostCall<void>("REALUnlockString", string);
}

std::int64_t Raise(void* /*self*/) {
  if (Planted("extra")) HostCall<double>("REALGetRBVersion");
  String message = BuildString("planted");
  if (!message && Planted("hang")) {
    for (;;) pause();
  }
  if (!message && Planted("exit")) _exit(7);
  Object exception = NewInstance("RuntimeException");
  // Raised rather than made by a write through null, so that a sanitizer
  // build of hostsim, whose handler takes real faults, sees the same signal.
  if (!exception && Planted("crash")) raise(SIGSEGV);
  if (!exception && Planted("changed")) gBroken = true;
  if (exception) {
    if (!SetString(exception, "Message", message)) {
      if (Planted("leak")) return 0;
      if (Planted("twice")) UnlockString(message);
      if (Planted("reuse")) {
        UnlockString(message);
        SetString(exception, "Message", message);
        message = nullptr;
      }
    }
    const bool numbered = SetInteger(exception, "ErrorNumber", 0);
    if (numbered || !Planted("lose")) RaiseException(exception);
    UnlockObject(exception);
  }
  UnlockString(message);
  return gBroken ? 2 : 1;
}

hostsim::RawMethod gMethods[] = {
    {reinterpret_cast<void*>(&Raise), nullptr, "Raise as Integer", 0, 0, 0, nullptr},
};
hostsim::RawClass gPlantedClass = {.version = 13, .name = "Planted", .dataSize = 8, .methods = gMethods, .methodCount = 1};

}  // namespace

extern "C" __attribute__((visibility("default"))) void REALPluginMain(void* (*resolver)(const char*)) {
  if (resolver == nullptr) return;
  gResolver = resolver;
  const char* planted = std::getenv("PLANTED");
  gPlanted = planted ? planted : "";
  try {
    if (auto registerClass = reinterpret_cast<void (*)(const hostsim::RawClass*)>(resolver("PluginRegisterClass"))) {
      registerClass(&gPlantedClass);
    }
  } catch (...) {  // a careful plug-in contains what the host throws, here too
  }
}
