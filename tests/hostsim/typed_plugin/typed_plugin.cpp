// A plug-in whose members take and return each of the host language's
// scalar types at its own C size, so that a value hostsim passes at the wrong
// width, in the wrong register or with the wrong sign comes back changed.
//   Typed   instance data: Handle (stored Integer) and Small (stored Int16).
//           EchoT(v as T) as T for each sized type; Mix, whose arguments
//           interleave integers and floating-point values; text through
//           CString and WString; Plus reads Handle; Twin returns a new
//           Typed whose Handle is this one's plus one.
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <iterator>

#include "hostsim/records.h"

#if defined(_WIN32)
#define TYPED_EXPORT extern "C" __declspec(dllexport)
#else
#define TYPED_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using Object = unsigned char*;
constexpr std::size_t kInstanceData = 48;

void* (*gResolver)(const char*) = nullptr;

std::int64_t& HandleOf(Object self) { return *reinterpret_cast<std::int64_t*>(self + kInstanceData); }

template <typename T>
T Echo(Object, T value) noexcept {
  return value;
}

double Mix(Object, std::int8_t a, float b, std::uint16_t c, double d, std::int32_t e, float f) noexcept {
  return a + static_cast<double>(b) + c + d + e + static_cast<double>(f);
}

std::int32_t LengthOf(Object, const char* text) noexcept {
  return text == nullptr ? -1 : static_cast<std::int32_t>(std::strlen(text));
}
std::int32_t WideLengthOf(Object, const wchar_t* text) noexcept {
  return text == nullptr ? -1 : static_cast<std::int32_t>(std::wcslen(text));
}
const char* Greeting(Object) noexcept { return "caf\xC3\xA9"; }
const wchar_t* WideGreeting(Object) noexcept { return L"gr\u00FC\u00DFe \U0001F600"; }

std::int64_t Plus(Object self, std::int32_t amount) noexcept { return HandleOf(self) + amount; }

Object Twin(Object self) noexcept {
  auto newInstance = reinterpret_cast<Object (*)(const char*)>(gResolver("PluginNewInstance"));
  Object twin = newInstance != nullptr ? newInstance("Typed") : nullptr;
  if (twin != nullptr) HandleOf(twin) = HandleOf(self) + 1;
  return twin;
}

template <typename Function>
void* Address(Function function) {
  return reinterpret_cast<void*>(function);
}

hostsim::RawProperty gProperties[] = {
    {nullptr, "Handle", "Integer", 0, 0, hostsim::kStoredValueAccessor, hostsim::kStoredValueAccessor, 0, nullptr, 0,
     nullptr, 0, nullptr},
    {nullptr, "Small", "Int16", 0, 0, hostsim::kStoredValueAccessor, hostsim::kStoredValueAccessor, 8, nullptr, 0,
     nullptr, 0, nullptr},
};

hostsim::RawMethod gMethods[] = {
    {Address(&Echo<std::int8_t>), nullptr, "EchoInt8(v as Int8) as Int8", 0, 0, 0, nullptr},
    {Address(&Echo<std::int16_t>), nullptr, "EchoInt16(v as Int16) as Int16", 0, 0, 0, nullptr},
    {Address(&Echo<std::int32_t>), nullptr, "EchoInt32(v as Int32) as Int32", 0, 0, 0, nullptr},
    {Address(&Echo<std::int64_t>), nullptr, "EchoInt64(v as Int64) as Int64", 0, 0, 0, nullptr},
    {Address(&Echo<std::uint8_t>), nullptr, "EchoUInt8(v as UInt8) as UInt8", 0, 0, 0, nullptr},
    {Address(&Echo<std::uint16_t>), nullptr, "EchoUInt16(v as UInt16) as UInt16", 0, 0, 0, nullptr},
    {Address(&Echo<std::uint32_t>), nullptr, "EchoUInt32(v as UInt32) as UInt32", 0, 0, 0, nullptr},
    {Address(&Echo<std::uint64_t>), nullptr, "EchoUInt64(v as UInt64) as UInt64", 0, 0, 0, nullptr},
    {Address(&Echo<float>), nullptr, "EchoSingle(v as Single) as Single", 0, 0, 0, nullptr},
    {Address(&Echo<std::int64_t>), nullptr, "EchoCurrency(v as Currency) as Currency", 0, 0, 0, nullptr},
    {Address(&Echo<std::uint32_t>), nullptr, "EchoColor(v as Color) as Color", 0, 0, 0, nullptr},
    {Address(&Echo<void*>), nullptr, "EchoPtr(v as Ptr) as Ptr", 0, 0, 0, nullptr},
    {Address(&Mix), nullptr, "Mix(a as Int8, b as Single, c as UInt16, d as Double, e as Int32, f as Single) as Double",
     0, 0, 0, nullptr},
    {Address(&LengthOf), nullptr, "LengthOf(text as CString) as Int32", 0, 0, 0, nullptr},
    {Address(&WideLengthOf), nullptr, "WideLengthOf(text as WString) as Int32", 0, 0, 0, nullptr},
    {Address(&Greeting), nullptr, "Greeting as CString", 0, 0, 0, nullptr},
    {Address(&WideGreeting), nullptr, "WideGreeting as WString", 0, 0, 0, nullptr},
    {Address(&Plus), nullptr, "Plus(amount as Int32) as Int64", 0, 0, 0, nullptr},
    {Address(&Twin), nullptr, "Twin as Typed", 0, 0, 0, nullptr},
};

hostsim::RawClass gTyped = {.version = 13, .name = "Typed", .dataSize = 16, .properties = gProperties,
                            .propertyCount = std::size(gProperties), .methods = gMethods,
                            .methodCount = std::size(gMethods)};

}  // namespace

TYPED_EXPORT void REALPluginMain(void* (*resolver)(const char*)) {
  if (resolver == nullptr) return;
  gResolver = resolver;
  if (auto report = reinterpret_cast<void (*)(std::int32_t)>(resolver("RegisterPluginVersion"))) report(13);
  if (auto registerClass = reinterpret_cast<void (*)(const hostsim::RawClass*)>(resolver("PluginRegisterClass"))) {
    registerClass(&gTyped);
  }
}
