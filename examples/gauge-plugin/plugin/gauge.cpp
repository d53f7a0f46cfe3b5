// Gauge: one class of the host language whose members use the host's sized
// types, written from hostsim's guide alone.
//   Reading as Int32 and Level as UInt8, stored in the instance data;
//   Scaled(factor as Single) as Single, Cost(each as Currency) as Currency,
//   Tinted(base as Color) as Color, CountOf(text as CString) as Int16;
//   Twin as Gauge, a new instance with the same Reading; the shared Unit.
#include <cstdint>
#include <cstring>
#include <iterator>

#include "host_records.h"

#if defined(_WIN32)
#define GAUGE_EXPORT extern "C" __declspec(dllexport)
#else
#define GAUGE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace gauge {
namespace {

struct Entries {
  void (*registerClass)(Class* record);
  Object (*newInstance)(const char* className);
  String (*buildString)(const void* bytes, std::int32_t count, std::uint32_t encoding);
};
constinit Entries gHost{};

std::int32_t& ReadingOf(Object self) { return *reinterpret_cast<std::int32_t*>(self + kInstanceDataOffset); }
std::uint8_t LevelOf(Object self) { return self[kInstanceDataOffset + 4]; }

float Scaled(Object self, float factor) noexcept { return static_cast<float>(ReadingOf(self)) * factor; }
std::int64_t Cost(Object self, std::int64_t each) noexcept { return each * ReadingOf(self); }  // ten-thousandths
std::uint32_t Tinted(Object self, std::uint32_t base) noexcept { return (base & 0xFFFFFF00u) | LevelOf(self); }
std::int16_t CountOf(Object, const char* text) noexcept {
  return text == nullptr ? std::int16_t{-1} : static_cast<std::int16_t>(std::strlen(text));
}

// A returned object is a new reference that the host takes over.
Object Twin(Object self) noexcept {
  Object twin = gHost.newInstance != nullptr ? gHost.newInstance("Gauge") : nullptr;
  if (twin != nullptr) ReadingOf(twin) = ReadingOf(self);
  return twin;
}

String Unit() noexcept { return gHost.buildString != nullptr ? gHost.buildString("kPa", 3, kEncodingUTF8) : nullptr; }

template <typename Function>
void* Address(Function function) {
  return reinterpret_cast<void*>(function);
}

Property gProperties[] = {
    {nullptr, "Reading", "Int32", kConsoleSafe, 0, kStored, kStored, 0, nullptr, 0, nullptr, 0, nullptr},
    {nullptr, "Level", "UInt8", kConsoleSafe, 0, kStored, kStored, 4, nullptr, 0, nullptr, 0, nullptr},
};

Method gMethods[] = {
    {Address(&Scaled), nullptr, "Scaled(factor as Single) as Single", kConsoleSafe, 0, 0, nullptr},
    {Address(&Cost), nullptr, "Cost(each as Currency) as Currency", kConsoleSafe, 0, 0, nullptr},
    {Address(&Tinted), nullptr, "Tinted(base as Color) as Color", kConsoleSafe, 0, 0, nullptr},
    {Address(&CountOf), nullptr, "CountOf(text as CString) as Int16", kConsoleSafe, 0, 0, nullptr},
    {Address(&Twin), nullptr, "Twin as Gauge", kConsoleSafe, 0, 0, nullptr},
};

Method gSharedMethods[] = {
    {Address(&Unit), nullptr, "Unit as String", kConsoleSafe, 0, 0, nullptr},
};

Class gGauge = [] {
  Class record;
  record.name = "Gauge";
  record.dataSize = 16;
  record.properties = gProperties;
  record.propertyCount = std::size(gProperties);
  record.methods = gMethods;
  record.methodCount = std::size(gMethods);
  record.flags = kConsoleSafe;
  record.sharedMethods = gSharedMethods;
  record.sharedMethodCount = std::size(gSharedMethods);
  return record;
}();

}  // namespace
}  // namespace gauge

GAUGE_EXPORT void REALPluginMain(gauge::Resolver resolver) {
  using namespace gauge;
  if (resolver == nullptr) return;
  auto version = reinterpret_cast<double (*)()>(resolver("REALGetRBVersion"));
  std::int32_t level = version != nullptr && version() >= 2013.04 ? 13 : 9;
  if (auto report = reinterpret_cast<void (*)(std::int32_t)>(resolver("RegisterPluginVersion"))) report(level);
  gHost = {
      .registerClass = reinterpret_cast<void (*)(Class*)>(resolver("PluginRegisterClass")),
      .newInstance = reinterpret_cast<Object (*)(const char*)>(resolver("PluginNewInstance")),
      .buildString = reinterpret_cast<String (*)(const void*, std::int32_t, std::uint32_t)>(
          resolver("REALBuildStringWithEncoding")),
  };
  if (gHost.registerClass == nullptr) return;
  gGauge.version = static_cast<std::uint32_t>(level);
  gHost.registerClass(&gGauge);
}
