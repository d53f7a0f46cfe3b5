// The Acme plug-in: two classes for the host language, written from the
// plug-in author's guide as any third party would write one.
//   Counter   instance data: a 64-bit count. Count (stored), Add(amount),
//             Divide(divisor), which raises UnsupportedOperationException for 0.
//   Greeter   Greeting() and Echo(text) return strings; Complain(reason)
//             raises RuntimeException with the given text as its Message.
#include <cstdint>
#include <cstring>
#include <iterator>

#include "host_interface.h"

#if defined(_WIN32)
#define ACME_EXPORT extern "C" __declspec(dllexport)
#else
#define ACME_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace acme {
namespace {

// The host's entries, looked up once in REALPluginMain; null where the host lacks one.
struct Entries {
  RegisterClassFunction registerClass;
  BuildStringFunction buildString;
  ConvertStringFunction convertString;
  UnlockStringFunction unlockString;
  NewInstanceFunction newInstance;
  SetStringPropertyFunction setStringProperty;
  SetIntegerPropertyFunction setIntegerProperty;
  RaiseFunction raise;
  UnlockObjectFunction unlockObject;
};
constinit Entries gHost{};

template <typename Function>
Function Find(Resolver resolver, const char* name) {
  return reinterpret_cast<Function>(resolver(name));
}

REALstring MakeString(const char* text) {
  if (!gHost.buildString) return nullptr;
  return gHost.buildString(text, static_cast<std::int32_t>(std::strlen(text)), kEncodingUTF8);
}

// Raises a host exception by class name with a message string the caller
// keeps: the message is set, then the object is handed over and released.
void Raise(const char* className, REALstring message) {
  if (!gHost.newInstance) return;
  REALobject exception = gHost.newInstance(className);
  if (!exception) return;
  if (gHost.setStringProperty) gHost.setStringProperty(exception, "Message", message);
  if (gHost.setIntegerProperty) gHost.setIntegerProperty(exception, "ErrorNumber", 0);
  if (gHost.raise) gHost.raise(exception);
  if (gHost.unlockObject) gHost.unlockObject(exception);
}

void RaiseWithText(const char* className, const char* text) {
  REALstring message = MakeString(text);
  Raise(className, message);
  if (message && gHost.unlockString) gHost.unlockString(message);
}

// --- Counter ---------------------------------------------------------------

std::int64_t& CountOf(REALobject instance) {
  return *reinterpret_cast<std::int64_t*>(reinterpret_cast<unsigned char*>(instance) + kInstanceDataOffset);
}

std::int64_t CounterAdd(REALobject instance, std::int64_t amount) noexcept {
  CountOf(instance) += amount;
  return CountOf(instance);
}

std::int64_t CounterDivide(REALobject instance, std::int64_t divisor) noexcept {
  if (divisor == 0) {
    RaiseWithText("UnsupportedOperationException", "divisor is zero");
    return 0;  // the host delivers the exception once the member has returned
  }
  CountOf(instance) /= divisor;
  return CountOf(instance);
}

PropertyDefinition gCounterProperties[] = {
    {.group = nullptr, .name = "Count", .type = "Integer", .flags = kFlagConsoleSafe, .flagsFill = 0,
     .getter = kStoredValue, .setter = kStoredValue, .param = 0, .editor = nullptr, .enumCount = 0,
     .enums = nullptr, .attributeCount = 0, .attributes = nullptr},
};

MethodDefinition gCounterMethods[] = {
    {reinterpret_cast<void*>(&CounterAdd), nullptr, "Add(amount as Integer) as Integer", kFlagConsoleSafe, 0, 0, nullptr},
    {reinterpret_cast<void*>(&CounterDivide), nullptr, "Divide(divisor as Integer) as Integer", kFlagConsoleSafe, 0, 0,
     nullptr},
};

ClassDefinition gCounterClass = {
    .version = 0, .versionFill = 0, .name = "Counter", .superclassName = nullptr, .dataSize = 16,
    .forSystemUse = 0, .constructor = nullptr, .destructor = nullptr,
    .properties = gCounterProperties, .propertyCount = std::size(gCounterProperties),
    .methods = gCounterMethods, .methodCount = std::size(gCounterMethods),
    .events = nullptr, .eventCount = 0, .eventInstances = nullptr, .eventInstanceCount = 0, .interfaces = nullptr,
    .attributes = nullptr, .attributeCount = 0, .constants = nullptr, .constantCount = 0,
    .flags = kFlagConsoleSafe, .flagsFill = 0,
    .sharedProperties = nullptr, .sharedPropertyCount = 0, .sharedMethods = nullptr, .sharedMethodCount = 0,
    .delegates = nullptr, .delegateCount = 0, .enums = nullptr, .enumCount = 0};

// --- Greeter ---------------------------------------------------------------

// A returned string is a new reference that the host takes over.
REALstring GreeterGreeting() noexcept { return MakeString("Hello from Acme"); }

// The argument belongs to the host for the call; the result is a new string.
REALstring GreeterEcho(REALobject, REALstring text) noexcept {
  if (!text || !gHost.convertString) return nullptr;
  return gHost.convertString(text, kEncodingUTF8);
}

void GreeterComplain(REALobject, REALstring reason) noexcept { Raise("RuntimeException", reason); }

MethodDefinition gGreeterMethods[] = {
    {reinterpret_cast<void*>(&GreeterEcho), nullptr, "Echo(text as String) as String", kFlagConsoleSafe, 0, 0, nullptr},
    {reinterpret_cast<void*>(&GreeterComplain), nullptr, "Complain(reason as String)", kFlagConsoleSafe, 0, 0, nullptr},
};

MethodDefinition gGreeterSharedMethods[] = {
    {reinterpret_cast<void*>(&GreeterGreeting), nullptr, "Greeting() as String", kFlagConsoleSafe, 0, 0, nullptr},
};

ClassDefinition gGreeterClass = {
    .version = 0, .versionFill = 0, .name = "Greeter", .superclassName = nullptr, .dataSize = 0,
    .forSystemUse = 0, .constructor = nullptr, .destructor = nullptr,
    .properties = nullptr, .propertyCount = 0,
    .methods = gGreeterMethods, .methodCount = std::size(gGreeterMethods),
    .events = nullptr, .eventCount = 0, .eventInstances = nullptr, .eventInstanceCount = 0, .interfaces = nullptr,
    .attributes = nullptr, .attributeCount = 0, .constants = nullptr, .constantCount = 0,
    .flags = kFlagConsoleSafe, .flagsFill = 0,
    .sharedProperties = nullptr, .sharedPropertyCount = 0,
    .sharedMethods = gGreeterSharedMethods, .sharedMethodCount = std::size(gGreeterSharedMethods),
    .delegates = nullptr, .delegateCount = 0, .enums = nullptr, .enumCount = 0};

// The interface level a host of this version understands.
std::int32_t LevelFor(double hostVersion) {
  if (hostVersion >= 2013.04) return 13;
  if (hostVersion >= 2013.03) return 12;
  if (hostVersion >= 2013.0) return 11;
  if (hostVersion >= 2012.0) return 10;
  return 9;
}

}  // namespace
}  // namespace acme

ACME_EXPORT void REALPluginMain(acme::Resolver resolver) {
  using namespace acme;
  if (!resolver) return;
  auto version = Find<GetVersionFunction>(resolver, "REALGetRBVersion");
  std::int32_t level = LevelFor(version ? version() : 0.0);
  if (auto report = Find<RegisterVersionFunction>(resolver, "RegisterPluginVersion")) report(level);
  gHost = {
      .registerClass = Find<RegisterClassFunction>(resolver, "PluginRegisterClass"),
      .buildString = Find<BuildStringFunction>(resolver, "REALBuildStringWithEncoding"),
      .convertString = Find<ConvertStringFunction>(resolver, "REALConvertString"),
      .unlockString = Find<UnlockStringFunction>(resolver, "REALUnlockString"),
      .newInstance = Find<NewInstanceFunction>(resolver, "PluginNewInstance"),
      .setStringProperty = Find<SetStringPropertyFunction>(resolver, "REALSetPropValueString"),
      .setIntegerProperty = Find<SetIntegerPropertyFunction>(resolver, "REALSetPropValueInteger"),
      .raise = Find<RaiseFunction>(resolver, "RuntimeRaiseException"),
      .unlockObject = Find<UnlockObjectFunction>(resolver, "REALUnlockObject"),
  };
  if (!gHost.registerClass) return;
  for (ClassDefinition* record : {&gCounterClass, &gGreeterClass}) {
    record->version = static_cast<std::uint32_t>(level);
    gHost.registerClass(record);
  }
}
