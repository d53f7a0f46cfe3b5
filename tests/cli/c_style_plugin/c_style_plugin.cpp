// A correct plug-in written in C-style C++: it takes each host entry once at
// load, checks every answer for nil, 0 or false, releases all it holds, and
// has no exception handling anywhere, since a host of this C interface fails
// by a missing entry or an empty answer, never by throwing. Its class CStyle
// raises a RuntimeException with a message and an error number (Raise) and
// converts a string it is given (Convert). The tool's --sweep finds nothing
// in it by default; only --ways with a native exception makes one escape.
#include <cstdint>
#include <cstring>

#include "hostsim/records.h"

namespace {

using String = void*;
using Object = void*;

String (*gBuildString)(const void* bytes, std::int32_t count) = nullptr;
String (*gConvertString)(String string, std::uint32_t encoding) = nullptr;
void (*gUnlockString)(String string) = nullptr;
Object (*gNewInstance)(const char* className) = nullptr;
std::uint8_t (*gSetString)(Object object, const char* name, String value) = nullptr;
std::uint8_t (*gSetInteger)(Object object, const char* name, std::int64_t value) = nullptr;
void (*gRaise)(Object exception) = nullptr;
void (*gUnlockObject)(Object object) = nullptr;

constexpr std::uint32_t kUTF8 = 0x08000100;

std::int64_t Raise(void* /*self*/) {
  if (!gNewInstance) return 0;
  Object exception = gNewInstance("RuntimeException");
  if (!exception) return 0;
  String message = gBuildString ? gBuildString("c style", 7) : nullptr;
  if (message && gSetString) gSetString(exception, "Message", message);  // a refused message raises without it
  if (gSetInteger) gSetInteger(exception, "ErrorNumber", 7);
  if (gRaise) gRaise(exception);
  if (message && gUnlockString) gUnlockString(message);
  if (gUnlockObject) gUnlockObject(exception);
  return 1;
}

std::int64_t Convert(void* /*self*/, String text) {
  if (!text || !gConvertString) return 0;
  String converted = gConvertString(text, kUTF8);
  if (!converted) return 0;
  if (gUnlockString) gUnlockString(converted);
  return 1;
}

hostsim::RawMethod gMethods[] = {
    {reinterpret_cast<void*>(&Raise), nullptr, "Raise as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Convert), nullptr, "Convert(text as String) as Integer", 0, 0, 0, nullptr},
};
hostsim::RawClass gClass = {.version = 13, .name = "CStyle", .dataSize = 8, .methods = gMethods, .methodCount = 2};

template <typename Function>
void Take(void* (*resolver)(const char*), const char* name, Function& function) {
  function = reinterpret_cast<Function>(resolver(name));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void REALPluginMain(void* (*resolver)(const char*)) {
  if (!resolver) return;
  Take(resolver, "REALBuildString", gBuildString);
  Take(resolver, "REALConvertString", gConvertString);
  Take(resolver, "REALUnlockString", gUnlockString);
  Take(resolver, "PluginNewInstance", gNewInstance);
  Take(resolver, "REALSetPropValueString", gSetString);
  Take(resolver, "REALSetPropValueInteger", gSetInteger);
  Take(resolver, "RuntimeRaiseException", gRaise);
  Take(resolver, "REALUnlockObject", gUnlockObject);
  void (*registerVersion)(std::int32_t) = nullptr;
  Take(resolver, "RegisterPluginVersion", registerVersion);
  if (registerVersion) registerVersion(13);
  void (*registerClass)(hostsim::RawClass*) = nullptr;
  Take(resolver, "PluginRegisterClass", registerClass);
  if (registerClass) registerClass(&gClass);
}
