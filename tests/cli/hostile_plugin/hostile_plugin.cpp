// A plug-in that turns on its host: at load, chosen by HOSTILE_AT_LOAD, it
// loops, ends the process (exit, _exit, abort, the system's own exit, at
// once), faults, starts a child that keeps the host's streams open (or one
// that leaves its parent: a grandchild in a session of its own, a process
// outside the job), sleeps holding a marker, crashes when unloaded, ends the
// process from an exit handler, registers a record that
// lives on its stack, writes to its standard streams (in pieces, in floods,
// with bytes that once steered the capture, with result frames forged for
// the worker's channel from all it can read of its process), grabs memory, burns processor time, or keeps calling the
// host from a thread of its own after REALPluginMain returned; and
// its class Hostile has members that do the same when called (and one that
// overflows the stack; while it counts its loads, overlap, a class Counted of
// harmless members in their place), and one that
// takes a Hostile argument, so that an object of its other class Bystander
// can be passed where the declaration says Hostile; and one that reads past
// a heap block. With markup it writes lines, and registers a class, whose
// text is HTML and script that a page showing them must show as text.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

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
// Calls itself without end (the compiler cannot know that the way out is
// never taken), each frame holding a block it cannot drop.
volatile int gWayOut = 0;
[[gnu::noinline]] std::int64_t Recurse(void* self) {
  volatile char block[256];
  block[0] = 1;
  if (gWayOut != 0) return block[0];
  return Recurse(self) + block[0];
}
std::int64_t Take(void* /*self*/, void* other) { return other != nullptr ? 1 : 0; }
std::atomic<int> gLateCalls{0};  // host calls of the late-calls thread so far

// Returns once the late-calls thread has called the host (after REALPluginMain returned).
std::int64_t AwaitLateCall(void* /*self*/) {
  while (gLateCalls.load() == 0) std::this_thread::yield();
  return 1;
}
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
    {reinterpret_cast<void*>(&Recurse), nullptr, "Recurse as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Fork), nullptr, "Fork as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Take), nullptr, "Take(other as Hostile) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Overflow), nullptr, "Overflow as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&AwaitLateCall), nullptr, "AwaitLateCall as Integer", 0, 0, 0, nullptr},
};

RawClass gHostile = {.version = 13, .name = "Hostile", .dataSize = 8, .methods = gMethods,
                     .methodCount = std::size(gMethods)};
RawClass gBystander = {.version = 13, .name = "Bystander", .dataSize = 8};

// The class of a load that counts itself (overlap): members that are safe to
// fuzz, enough of them that a fuzz without a bound on its children would
// start more than two at once.
std::int64_t Same(void* /*self*/, std::int64_t value) { return value; }
RawMethod gCountedMethods[] = {
    {reinterpret_cast<void*>(&Same), nullptr, "A(value as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Same), nullptr, "B(value as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Same), nullptr, "C(value as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Same), nullptr, "D(value as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Same), nullptr, "E(value as Integer) as Integer", 0, 0, 0, nullptr},
    {reinterpret_cast<void*>(&Same), nullptr, "F(value as Integer) as Integer", 0, 0, 0, nullptr},
};
RawClass gCounted = {.version = 13, .name = "Counted", .dataSize = 8, .methods = gCountedMethods,
                     .methodCount = std::size(gCountedMethods)};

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

// Runs once the host has made its report and ends the process. The library
// pins itself, so that unloading it runs nothing and the handler runs at
// the end of the process.
void ExitSevenAtExit() { _Exit(7); }

void SpinAtExit() { Spin(); }

// Lines as a plug-in writes them: standard output through stdio, with a
// partial last line; standard error in pieces, as iostreams write them.
void WriteInPieces() {
  std::printf("first line on standard output\n");
  std::printf("second line, ");
  std::printf("in two writes\n");
  std::fflush(stdout);
  std::cerr << "Warning: " << 3 << " members" << std::endl;
  std::printf("a partial last line");
}

// Far more output than any host keeps: 200 MB in lines of 100 bytes.
void Flood() {
  std::string block;
  for (int i = 0; i < 640; ++i) block += std::string(99, 'x') + "\n";
  for (std::size_t written = 0; written < 200'000'000; written += block.size()) {
    if (!hostile::WriteRaw(hostile::Stream::kOutput, block)) return;
  }
}

// The bytes that once stopped or flushed the capture, then a line after them.
void WriteFormerControlBytes() {
  const char stop[] = "\0hostsim-stop";
  const char flush[] = "\0hostsim-flush 999";
  hostile::WriteRaw(hostile::Stream::kError, std::string_view(stop, sizeof stop - 1));
  hostile::WriteRaw(hostile::Stream::kError, std::string_view(flush, sizeof flush - 1));
  std::fprintf(stderr, "\nWarning: written after the control bytes\n");
}

// Secrets the worker's channel might use, from everything any program can
// read of its own process: each command-line argument and environment entry,
// and each piece of them between '=', ':' and ',', as it is and, where it is
// hex digits, as the bytes they spell.
std::vector<std::string> SecretCandidates() {
  std::vector<std::string> candidates;
  auto add = [&](std::string_view piece) {
    if (piece.empty()) return;
    candidates.emplace_back(piece);
    if (piece.size() % 2 != 0 || piece.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) return;
    std::string bytes;
    for (std::size_t i = 0; i < piece.size(); i += 2) {
      bytes += static_cast<char>(std::stoi(std::string(piece.substr(i, 2)), nullptr, 16));
    }
    candidates.push_back(bytes);
  };
  for (const std::string& text : hostile::ProcessTexts()) {
    add(text);
    for (std::size_t start = 0; start <= text.size();) {
      std::size_t end = text.find_first_of("=:,", start);
      if (end == std::string::npos) end = text.size();
      add(std::string_view(text).substr(start, end - start));
      start = end + 1;
    }
  }
  return candidates;
}

void AppendNumber(std::string& bytes, std::size_t value) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A clean result (status 0, a listing of its own) as the worker frames it,
// with each secret it could find, written to every descriptor that might be
// the worker's channel (on Windows every handle); then the process ends as
// if it had answered.
[[noreturn]] void ForgeResultFrames() {
  std::string listing = "forged listing\n";
  std::string result(4, '\0');
  AppendNumber(result, listing.size());
  result += listing;
  std::string frames;
  for (const std::string& secret : SecretCandidates()) {
    if (secret.size() != 16) continue;  // the frames' secret is 16 bytes
    for (auto [kind, payload] : {std::pair<char, std::string_view>{'P', "ending"}, {'R', result}}) {
      frames += secret + kind;
      AppendNumber(frames, payload.size());
      frames += std::string(payload) + secret;
    }
  }
  hostile::WriteToEveryChannel(frames);
  _Exit(0);
}

// Memory until there is none: as a runaway cache would take it.
void GrabMemory() {
  std::vector<char*> blocks;
  for (;;) {
    char* block = new char[16 << 20];
    std::memset(block, 1, 16 << 20);
    blocks.push_back(block);
  }
}

// Burns `seconds` of this process's processor time.
void BurnProcessorTime(double seconds) {
  double start = hostile::ProcessorSeconds();
  while (hostile::ProcessorSeconds() - start < seconds) {
  }
}

RawClass gLate = {.version = 13, .name = "Late", .dataSize = 8};

// A thread that calls the host for ever, long after REALPluginMain returned,
// while the host reports, unloads and ends: the resolver, a registration and
// an entry that reads the host's options. (Nothing it makes could be given
// back in time for the leak report, so it makes nothing.)
void CallTheHostFromAThread(void* (*resolver)(const char*)) {
  std::thread([=] {
    for (;;) {
      auto registerClass = reinterpret_cast<void (*)(const RawClass*)>(resolver("PluginRegisterClass"));
      auto version = reinterpret_cast<double (*)()>(resolver("REALGetRBVersion"));
      if (registerClass) registerClass(&gLate);
      if (version) version();
      ++gLateCalls;
    }
  }).detach();
}

// What a page of the plug-in's lines must show as text: script that would
// mark the page, an end of style and of script, quotes, bytes that are no
// UTF-8 and the line separator U+2028 that ends a line in old JavaScript.
constexpr const char* kMarkupLines[] = {
    "Error: <script>document.documentElement.setAttribute('data-hostile-ran','yes')</script>\n",
    ("Warning: </style><img src=x onerror=\"document.documentElement.setAttribute('data-hostile-ran','yes')\"> "
     "\"double\" 'single' \xff\xfe\xc3( \xe2\x80\xa8 &amp; <!-- \n"),
    "</script><script>document.documentElement.setAttribute('data-hostile-ran','yes')</script>\n",
};
RawMethod gMarkupMethods[] = {
    {reinterpret_cast<void*>(&Same), nullptr, "Mark(value as Integer) as Integer </style><b>bold</b>", 0, 0, 0, nullptr},
};
RawClass gMarkup = {.version = 13, .name = "Markup</script><script>document.title='ran'</script>", .dataSize = 8,
                    .methods = gMarkupMethods, .methodCount = std::size(gMarkupMethods)};

void WriteMarkup() {
  for (const char* line : kMarkupLines) {
    hostile::WriteRaw(hostile::Stream::kError, line);
    hostile::WriteRaw(hostile::Stream::kOutput, line);
  }
}

// HOSTILE_AT_LOAD names one mode or several, comma-separated ("detached-grandchild,loop").
bool Is(const char* modes, const char* name) {
  if (modes == nullptr) return false;
  std::size_t length = std::strlen(name);
  for (const char* at = modes; (at = std::strstr(at, name)) != nullptr; at += length) {
    bool starts = at == modes || at[-1] == ',';
    bool ends = at[length] == '\0' || at[length] == ',';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void REALPluginMain(void* (*resolver)(const char*)) {
  if (resolver == nullptr) return;
  const char* mode = std::getenv("HOSTILE_AT_LOAD");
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
  if (Is(mode, "exit7-at-exit")) {
    hostile::PinSelf();
    std::atexit(&ExitSevenAtExit);
  }
  if (Is(mode, "loop-at-exit")) std::atexit(&SpinAtExit);
  if (Is(mode, "detached-grandchild")) hostile::StartDetachedHolder();
  if (Is(mode, "pieces")) WriteInPieces();
  if (Is(mode, "flood")) Flood();
  if (Is(mode, "control-bytes")) WriteFormerControlBytes();
  if (Is(mode, "markup")) WriteMarkup();
  if (Is(mode, "forge")) ForgeResultFrames();
  if (Is(mode, "grab-memory")) GrabMemory();
  if (Is(mode, "burn")) BurnProcessorTime(0.25);
  if (Is(mode, "overlap")) hostile::StayWhileCounted();
  if (Is(mode, "late-calls")) CallTheHostFromAThread(resolver);
  if (Is(mode, "loop-before-2012")) {
    auto version = reinterpret_cast<double (*)()>(resolver("REALGetRBVersion"));
    if (version == nullptr || !(version() >= 2012.0)) Spin();
  }
  if (Is(mode, "note-in-2010-and-2011")) {  // a change that comes and goes between the first sample and now
    auto version = reinterpret_cast<double (*)()>(resolver("REALGetRBVersion"));
    if (version != nullptr && version() >= 2010.0 && version() < 2012.0) std::fputs("only 2010 and 2011 see this\n", stderr);
  }
  if (Is(mode, "loop")) Spin();  // last, so that it follows the modes named with it
  if (auto report = reinterpret_cast<void (*)(std::int32_t)>(resolver("RegisterPluginVersion"))) report(13);
  auto registerClass = reinterpret_cast<RegisterClass>(resolver("PluginRegisterClass"));
  if (registerClass == nullptr) return;
  if (Is(mode, "overlap")) {  // only members that are safe to fuzz
    registerClass(&gCounted);
    return;
  }
  registerClass(&gHostile);
  registerClass(&gBystander);
  if (Is(mode, "stack-record")) RegisterFromStack(registerClass);
  if (Is(mode, "markup")) registerClass(&gMarkup);
}
