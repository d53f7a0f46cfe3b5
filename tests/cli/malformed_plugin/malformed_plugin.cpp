// A plug-in whose class records carry defects on purpose: a shared-method
// table that is null although its count says 2, a method without function, a
// stored Double property and a stored property beyond the instance data; and
// a second class flagged iOS-only. It lays its records out as hostsim reads
// them and reaches PluginRegisterClass through the resolver, as any plug-in
// does, and writes one warning of its own for older hosts and one for
// release 1 of 2016 alone, which a search between yearly samples misses. One
// method works, so members can still be called, and one crashes.
#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <csignal>
#include <cstdint>
#include <cstring>

#include "hostsim/records.h"

namespace {

using hostsim::RawClass;
using hostsim::RawMethod;
using hostsim::RawProperty;

void* const kStored = hostsim::kStoredValueAccessor;  // the host reads and writes the instance data

std::int64_t Answer(void* /*self*/) { return 42; }

// Stops the process, as a faulty member would: on Windows with an access
// violation (raise would only end the process quietly), elsewhere with the
// signal itself, which no sanitizer takes for a fault of the tests.
std::int64_t Crash(void* /*self*/) {
#if defined(_WIN32)
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
#else
  std::raise(SIGSEGV);
#endif
  return 0;
}

RawProperty gProperties[] = {
    {nullptr, "Ratio", "Double", 0, 0, kStored, kStored, 0, nullptr, 0, nullptr, 0, nullptr},
    {nullptr, "Count", "Integer", 0, 0, kStored, kStored, 12, nullptr, 0, nullptr, 0, nullptr},
};

RawMethod gMethods[] = {
    {reinterpret_cast<void*>(&Answer), nullptr, "Answer as Integer", 0, 0, 0, nullptr},
    {nullptr, nullptr, "Broken as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Crash), nullptr, "Crash as Integer", 0, 0, 0, nullptr},
};

RawClass gMalformed = {
    .version = 13, .name = "MalformedRecord", .dataSize = 8,
    .properties = gProperties, .propertyCount = 2,
    .methods = gMethods, .methodCount = 3,
    .sharedMethods = nullptr, .sharedMethodCount = 2,
};

RawClass gPhoneOnly = {.version = 13, .name = "PhoneOnly", .flags = 0x400};

// One diagnostic line, written in one call as plug-ins do: to the debugger
// output on Windows, to standard error elsewhere.
void Report(const char* line) {
#if defined(_WIN32)
  OutputDebugStringA(line);
#else
  char buffer[256];
  std::size_t length = std::strlen(line);
  if (length + 1 > sizeof buffer) return;
  std::memcpy(buffer, line, length);
  buffer[length] = '\n';
  ssize_t ignored = write(STDERR_FILENO, buffer, length + 1);
  (void)ignored;
#endif
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void REALPluginMain(void* (*resolver)(const char*)) {
  if (resolver == nullptr) return;
  double version = 0;
  if (auto hostVersion = reinterpret_cast<double (*)()>(resolver("REALGetRBVersion"))) version = hostVersion();
  if (version < 2020.02) Report("Warning: iOS only class registered for old Xojo: PhoneOnly");
  if (version >= 2016.01 && version < 2016.02) Report("Warning: only release 1 of 2016 writes this");
  if (auto report = reinterpret_cast<void (*)(std::int32_t)>(resolver("RegisterPluginVersion"))) report(13);
  auto registerClass = reinterpret_cast<void (*)(RawClass*)>(resolver("PluginRegisterClass"));
  if (registerClass == nullptr) return;
  registerClass(&gMalformed);
  registerClass(&gPhoneOnly);
}
