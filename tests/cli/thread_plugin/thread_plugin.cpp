// A plug-in whose members are correct on one thread and fail only when the
// host calls them on several at once, as it may. Its class Threads has:
//   Greeting  builds its answer in one static buffer: threads at once
//             interleave their writes, so the answer changes (no sanitizer
//             needed to see it)
//   Square(n) reads a table built on first use without a lock: the answer
//             stays right, only ThreadSanitizer sees the race
//   First, Second  take two locks in opposite orders: made at once, they
//             deadlock
//   Shaky     fine alone; while another thread is inside it, it does what
//             THREAD_FAULT says at load: crash (aborts), escape (a C++
//             exception leaves it), leak (a string never released), twice
//             (a string released twice). Without THREAD_FAULT it is careful.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "hostsim/records.h"

namespace {

using String = void*;

String (*gBuildString)(const void* bytes, std::int32_t count) = nullptr;
void (*gUnlockString)(String string) = nullptr;
const char* gFault = "";

String Text(const char* text) {
  return gBuildString ? gBuildString(text, static_cast<std::int32_t>(std::strlen(text))) : nullptr;
}

// Gives every other thread a turn, so that calls at once overlap here.
void Pause() {
  for (int i = 0; i < 50; ++i) std::this_thread::yield();
}

char gBuffer[4096];  // room for every thread's writes at once

String Greeting(void* /*self*/) {
  gBuffer[0] = '\0';
  std::strcat(gBuffer, "Hello, ");
  Pause();
  std::strcat(gBuffer, "world");
  Pause();
  return Text(gBuffer);
}

bool gTableBuilt = false;
std::int64_t gTable[256];

std::int64_t Square(void* /*self*/, std::int64_t n) {
  if (!gTableBuilt) {
    for (std::int64_t i = 0; i < 256; ++i) gTable[i] = i * i;
    Pause();  // a build that takes a while, as real ones do
    gTableBuilt = true;
  }
  return gTable[static_cast<std::uint64_t>(n) % 256];
}

std::mutex gLeft;
std::mutex gRight;

std::int64_t First(void* /*self*/) {
  std::lock_guard left(gLeft);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::lock_guard right(gRight);
  return 1;
}

std::int64_t Second(void* /*self*/) {
  std::lock_guard right(gRight);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::lock_guard left(gLeft);
  return 2;
}

std::atomic<int> gInsideShaky{0};

std::int64_t Shaky(void* /*self*/) {
  const bool crowded = gInsideShaky.fetch_add(1) > 0;
  Pause();
  std::int64_t answer = 3;
  if (crowded && std::strcmp(gFault, "crash") == 0) std::abort();
  if (crowded && std::strcmp(gFault, "escape") == 0) {
    gInsideShaky.fetch_sub(1);
    throw std::runtime_error("crowded");
  }
  String string = Text("shaky");
  if (!(crowded && std::strcmp(gFault, "leak") == 0) && string && gUnlockString) {
    gUnlockString(string);
    if (crowded && std::strcmp(gFault, "twice") == 0) gUnlockString(string);
  }
  Pause();
  gInsideShaky.fetch_sub(1);
  return answer;
}

hostsim::RawMethod gMethods[] = {
    {reinterpret_cast<void*>(&Greeting), nullptr, "Greeting as String", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Square), nullptr, "Square(n as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&First), nullptr, "First as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Second), nullptr, "Second as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Shaky), nullptr, "Shaky as Integer", 0, 0, 0, nullptr},
};
hostsim::RawClass gClass = {.version = 13, .name = "Threads", .dataSize = 8, .methods = gMethods, .methodCount = 5};

template <typename Function>
void Take(void* (*resolver)(const char*), const char* name, Function& function) {
  function = reinterpret_cast<Function>(resolver(name));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void REALPluginMain(void* (*resolver)(const char*)) {
  if (!resolver) return;
  const char* fault = std::getenv("THREAD_FAULT");
  gFault = fault ? fault : "";
  Take(resolver, "REALBuildString", gBuildString);
  Take(resolver, "REALUnlockString", gUnlockString);
  void (*registerVersion)(std::int32_t) = nullptr;
  Take(resolver, "RegisterPluginVersion", registerVersion);
  if (registerVersion) registerVersion(13);
  void (*registerClass)(hostsim::RawClass*) = nullptr;
  Take(resolver, "PluginRegisterClass", registerClass);
  if (registerClass) registerClass(&gClass);
}
