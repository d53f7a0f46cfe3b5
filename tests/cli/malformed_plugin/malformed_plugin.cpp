// A plug-in whose class records carry defects on purpose: a shared-method
// table that is null although its count says 2, a method without function, a
// stored Double property and a stored property beyond the instance data; and
// a second class flagged iOS-only. It declares the host's record layout
// itself and reaches PluginRegisterClass through the resolver, as any
// plug-in does, and writes one warning of its own for older hosts. One
// method works, so members can still be called, and one crashes.
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>

namespace {

struct Property {
  const void* group;
  const char* name;
  const char* type;
  std::uint32_t flags, flagsFill;
  std::intptr_t getter;  // -1: the host reads the value in the instance data
  std::intptr_t setter;  // -1: the host writes it there
  std::int64_t param;
  const void* editor;
  std::uint64_t enumCount;
  const void* enums;
  std::uint64_t attributeCount;
  const void* attributes;
};

struct Method {
  const void* function;
  const void* setterFunction;
  const char* declaration;
  std::uint32_t flags, flagsFill;
  std::uint64_t attributeCount;
  const void* attributes;
};

struct ClassRecord {
  std::uint32_t version = 0, versionFill = 0;
  const char* name = nullptr;
  const char* superclassName = nullptr;
  std::uint64_t dataSize = 0, forSystemUse = 0;
  const void* constructor = nullptr;
  const void* destructor = nullptr;
  Property* properties = nullptr;
  std::uint64_t propertyCount = 0;
  Method* methods = nullptr;
  std::uint64_t methodCount = 0;
  const void* events = nullptr;
  std::uint64_t eventCount = 0;
  const void* eventInstances = nullptr;
  std::uint64_t eventInstanceCount = 0;
  const void* interfaces = nullptr;
  const void* attributes = nullptr;
  std::uint64_t attributeCount = 0;
  const void* constants = nullptr;
  std::uint64_t constantCount = 0;
  std::uint32_t flags = 0, flagsFill = 0;
  Property* sharedProperties = nullptr;
  std::uint64_t sharedPropertyCount = 0;
  Method* sharedMethods = nullptr;
  std::uint64_t sharedMethodCount = 0;
  const void* delegates = nullptr;
  std::uint64_t delegateCount = 0;
  const void* enums = nullptr;
  std::uint64_t enumCount = 0;
};
static_assert(sizeof(Property) == 96 && sizeof(Method) == 48 && sizeof(ClassRecord) == 232);

std::int64_t Answer(void* /*self*/) { return 42; }

// Stops the process, as a faulty member would.
std::int64_t Crash(void* /*self*/) {
  std::raise(SIGSEGV);
  return 0;
}

Property gProperties[] = {
    {nullptr, "Ratio", "Double", 0, 0, -1, -1, 0, nullptr, 0, nullptr, 0, nullptr},
    {nullptr, "Count", "Integer", 0, 0, -1, -1, 12, nullptr, 0, nullptr, 0, nullptr},
};

Method gMethods[] = {
    {reinterpret_cast<const void*>(&Answer), nullptr, "Answer as Integer", 0, 0, 0, nullptr},
    {nullptr, nullptr, "Broken as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<const void*>(&Crash), nullptr, "Crash as Integer", 0, 0, 0, nullptr},
};

ClassRecord gMalformed = {
    .version = 13, .name = "MalformedRecord", .dataSize = 8,
    .properties = gProperties, .propertyCount = 2,
    .methods = gMethods, .methodCount = 3,
    .sharedMethods = nullptr, .sharedMethodCount = 2,
};

ClassRecord gPhoneOnly = {.version = 13, .name = "PhoneOnly", .flags = 0x400};

// One diagnostic line, written in one call as plug-ins do where there is no
// debugger output.
void Report(const char* line) {
  char buffer[256];
  std::size_t length = std::strlen(line);
  if (length + 1 > sizeof buffer) return;
  std::memcpy(buffer, line, length);
  buffer[length] = '\n';
  ssize_t ignored = write(STDERR_FILENO, buffer, length + 1);
  (void)ignored;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void REALPluginMain(void* (*resolver)(const char*)) {
  if (resolver == nullptr) return;
  double version = 0;
  if (auto hostVersion = reinterpret_cast<double (*)()>(resolver("REALGetRBVersion"))) version = hostVersion();
  if (version < 2020.02) Report("Warning: iOS only class registered for old Xojo: PhoneOnly");
  if (auto report = reinterpret_cast<void (*)(std::int32_t)>(resolver("RegisterPluginVersion"))) report(13);
  auto registerClass = reinterpret_cast<void (*)(ClassRecord*)>(resolver("PluginRegisterClass"));
  if (registerClass == nullptr) return;
  registerClass(&gMalformed);
  registerClass(&gPhoneOnly);
}
