// A plug-in that turns on its host: at load, chosen by HOSTILE_AT_LOAD, it
// loops, ends the process (exit, _exit, abort, the system's own exit), starts
// a child that keeps the host's streams open, crashes when unloaded, sleeps
// holding a marker, or registers a record that lives on its stack; and its
// class Hostile has members that do the same when called (and fault, and end
// the process at once), and one that
// takes a Hostile argument, so that an object of its other class Bystander
// can be passed where the declaration says Hostile; and one that reads past
// a heap block.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "hostsim/records.h"
#include "tests/cli/hostile_plugin/system_actions.h"

namespace {

using hostsim::RawClass;
using hostsim::RawMethod;

// Keeps the process busy for ever, as a plug-in stuck in a loop would.
[[noreturn]] void Spin() {
  for (;;) asm volatile("" ::: "memory");
}

std::int64_t Loop(void* /*self*/) {
  Spin();
  return 0;
}
std::int64_t Exit(void* /*self*/, std::int64_t status) { std::exit(static_cast<int>(status)); }
std::int64_t QuickExit(void* /*self*/, std::int64_t status) { _Exit(static_cast<int>(status)); }
std::int64_t SystemExit(void* /*self*/, std::int64_t status) { hostile::SystemExit(static_cast<int>(status)); }
std::int64_t Terminate(void* /*self*/, std::int64_t status) { hostile::TerminateNow(static_cast<int>(status)); }
std::int64_t Crash(void* /*self*/) { hostile::Fault(); }
std::int64_t Abort(void* /*self*/) { std::abort(); }
std::int64_t Fork(void* /*self*/) {
  hostile::StartHolder();
  return 1;
}
std::int64_t Take(void* /*self*/, void* other) { return other != nullptr ? 1 : 0; }
// Reads one byte past a heap block: a report under AddressSanitizer.
std::int64_t Overflow(void* /*self*/) {
  char* block = new char[8];
  volatile std::size_t end = 8;  // not known to the compiler, which would refuse the read
  std::int64_t past = static_cast<unsigned char>(block[end]);
  delete[] block;
  return past;
}

RawMethod gMethods[] = {
    {reinterpret_cast<void*>(&Loop), nullptr, "Loop as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Exit), nullptr, "Exit(status as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&QuickExit), nullptr, "QuickExit(status as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&SystemExit), nullptr, "SystemExit(status as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Terminate), nullptr, "Terminate(status as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Crash), nullptr, "Crash as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Abort), nullptr, "Abort as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Fork), nullptr, "Fork as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Take), nullptr, "Take(other as Hostile) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Overflow), nullptr, "Overflow as Integer", 0, 0, 0, nullptr},
};

RawClass gHostile = {.version = 13, .name = "Hostile", .dataSize = 8, .methods = gMethods, .methodCount = std::size(gMethods)};
RawClass gBystander = {.version = 13, .name = "Bystander", .dataSize = 8};

using RegisterClass = void (*)(const RawClass*);

// A record the host must copy when handed it: it is gone once this returns.
[[gnu::noinline]] void RegisterFromStack(RegisterClass registerClass) {
  RawMethod methods[1] = {{reinterpret_cast<void*>(&Take), nullptr, "Take(other as Hostile) as Integer", 0, 0, 0,
                           nullptr}};
  char name[] = "Fleeting";
  RawClass record = {.version = 13, .name = name, .dataSize = 8, .methods = methods, .methodCount = 1,
                     .sharedMethods = nullptr, .sharedMethodCount = 2};
  registerClass(&record);
  std::memset(name, 'x', sizeof name - 1);
}

bool Is(const char* mode, const char* name) { return mode != nullptr && std::strcmp(mode, name) == 0; }

}  // namespace

extern "C" __attribute__((visibility("default"))) void REALPluginMain(void* (*resolver)(const char*)) {
  if (resolver == nullptr) return;
  const char* mode = std::getenv("HOSTILE_AT_LOAD");
  if (Is(mode, "loop")) Spin();
  if (Is(mode, "exit0")) std::exit(0);
  if (Is(mode, "exit7")) std::exit(7);
  if (Is(mode, "_exit")) _Exit(0);
  if (Is(mode, "system-exit")) hostile::SystemExit(6);
  if (Is(mode, "terminate")) hostile::TerminateNow(9);
  if (Is(mode, "fault")) hostile::Fault();
  if (Is(mode, "sleep")) hostile::HoldMarkerAndSleep();
  if (Is(mode, "abort")) std::abort();
  if (Is(mode, "fork")) hostile::StartHolder();
  if (Is(mode, "crash-at-unload")) std::atexit(&hostile::CrashAtUnload);
  if (auto report = reinterpret_cast<void (*)(std::int32_t)>(resolver("RegisterPluginVersion"))) report(13);
  auto registerClass = reinterpret_cast<RegisterClass>(resolver("PluginRegisterClass"));
  if (registerClass == nullptr) return;
  registerClass(&gHostile);
  registerClass(&gBystander);
  if (Is(mode, "stack-record")) RegisterFromStack(registerClass);
}
