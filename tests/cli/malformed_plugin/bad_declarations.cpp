// A plug-in whose declarations the host's compiler would refuse, although
// every record is well-formed: a misspelt type, a class nobody registers, two
// members of one signature and a default that is no literal. Its other
// members are sound, so that only those lines are found. RegisterLate
// registers one more class when it is called, which the host refuses then;
// the load looks up an entry hostsim does not play.
#include <cstdint>

#include "hostsim/records.h"

namespace {

using hostsim::RawClass;
using hostsim::RawMethod;
using hostsim::RawProperty;

std::int64_t Zero(void*) { return 0; }
std::int64_t ZeroOf(void*, std::int64_t) { return 0; }

void* (*gResolver)(const char*) = nullptr;
RawClass gLate = {.version = 13, .name = "Late"};

void RegisterLate(void*) {
  if (auto registerClass = reinterpret_cast<void (*)(RawClass*)>(gResolver("PluginRegisterClass"))) {
    registerClass(&gLate);
  }
}

RawProperty gProperties[] = {
    {nullptr, "Count", "Integr", 0, 0, reinterpret_cast<void*>(&Zero), nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
};

RawMethod gMethods[] = {
    {reinterpret_cast<void*>(&ZeroOf), nullptr, "Scale(factor as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&ZeroOf), nullptr, "scale(by as integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&ZeroOf), nullptr, "Shift(by as Integer = one) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&ZeroOf), nullptr, "Owner(of as Integer) as NSWidgetZVK", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&ZeroOf), nullptr, "Names(of as Integer) as String()", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&ZeroOf), nullptr, "Peer(of as Integer) as Declared", 0, 0, 0, nullptr},
    // Every scalar type of the host language, and arrays of them: no finding.
    {reinterpret_cast<void*>(&ZeroOf), nullptr,
     "Sized(a as Int8, b as Int16, c as Int32, d as Int64, e as UInt8, f as UInt16, g as UInt32, h as UInt64) as Int8",
     0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&ZeroOf), nullptr,
     "Others(a as Single, b as Currency, c as Color, d as Ptr, e as CString, f as WString, g as Variant) as Object",
     0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&ZeroOf), nullptr, "Amounts(of as Currency()) as UInt8()", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&ZeroOf), nullptr, "Near(of as Strng) as Int8", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&RegisterLate), nullptr, "RegisterLate", 0, 0, 0, nullptr},
};

RawClass gDeclared = {.version = 15, .name = "Declared", .dataSize = 8,
                      .properties = gProperties, .propertyCount = 1,
                      .methods = gMethods, .methodCount = sizeof(gMethods) / sizeof(gMethods[0])};

}  // namespace

extern "C" __attribute__((visibility("default"))) void REALPluginMain(void* (*resolver)(const char*)) {
  if (resolver == nullptr) return;
  gResolver = resolver;
  // An entry hostsim does not play: null, which the plug-in takes as a host without it.
  if (resolver("REALGetPropValueInteger") != nullptr) return;
  if (auto report = reinterpret_cast<void (*)(std::int32_t)>(resolver("RegisterPluginVersion"))) report(13);
  if (auto registerClass = reinterpret_cast<void (*)(RawClass*)>(resolver("PluginRegisterClass"))) {
    registerClass(&gDeclared);
  }
}
