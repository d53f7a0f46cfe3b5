// The plug-in's calls as the host makes them, against hostsim's host and
// against the do-nothing host, beside an empty call into another library;
// and its load beside the load of an empty library.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "bench/bench.h"
#include "bench/do_nothing_host.h"
#include "hostsim/host.h"
#include "hostsim/plugin_loader.h"

namespace dorvane::bench {

namespace {

// The members timed: one that only returns, and one that raises
// NilObjectException for its nil argument.
constexpr std::string_view kClass = "NSCalendarZVK";
constexpr std::string_view kPlainMember = "firstWeekday as Integer";
constexpr std::string_view kRaisingMember = "dateFromComponents(components as NSDateComponentsZVK) as Date";

using PlainMember = void* (*)(void* instance);
using RaisingMember = void* (*)(void* instance, void* components);

// hostsim's records are taken when the host is handed them; hostsim keeps
// them all, and its call record, so both are cleared now and then, untimed.
constexpr std::int64_t kIterationsBetweenClears = 1024;

void* MemberOf(const hostsim::RawClass* record, std::string_view declaration) {
  for (std::uint64_t i = 0; record && i < record->methodCount; ++i) {
    if (record->methods[i].declaration == declaration) return record->methods[i].function;
  }
  return nullptr;
}

hostsim::HostOptions QuietHost() {
  hostsim::HostOptions options;
  options.captureLog = false;
  return options;
}

// A private copy of the plug-in, started against the do-nothing host.
struct DoNothingPlugin {
  void* library = nullptr;
  hostsim::PluginMain pluginMain = nullptr;
  DoNothingPlugin() {
    auto loaded = hostsim::LoadPluginCopy(DORVANE_PLUGIN_FILE);
    if (auto* plugin = std::get_if<hostsim::LoadedPlugin>(&loaded)) {
      library = plugin->library;
      pluginMain = plugin->pluginMain;
      pluginMain(&DoNothingResolve);
    }
  }
  ~DoNothingPlugin() {
    if (library) dlclose(library);
  }
  void* Member(std::string_view declaration) const {
    return MemberOf(DoNothingRegisteredClass(kClass), declaration);
  }
};

// A call through a pointer read afresh each time, as the host calls members.
template <class Function, class... Arguments>
void TimeIndirectCalls(benchmark::State& state, void* function, Arguments... arguments) {
  if (!function) return state.SkipWithError("member not found");
  Function volatile target = reinterpret_cast<Function>(function);
  for (auto _ : state) benchmark::DoNotOptimize(target(arguments...));
}

// An instance for hosts that make none: the plug-in's members here ignore it.
alignas(16) unsigned char gBareInstance[64];

void EmptyCallAnchor(benchmark::State& state) {
  void* library = dlopen(DORVANE_EMPTY_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  if (!library) return state.SkipWithError(dlerror());
  TimeIndirectCalls<PlainMember>(state, dlsym(library, "EmptyMember"), static_cast<void*>(gBareInstance));
  dlclose(library);
}

void PlainMemberOnHostsim(benchmark::State& state) {
  hostsim::Host host(QuietHost());
  if (auto error = host.Load(DORVANE_PLUGIN_FILE)) return state.SkipWithError(error->c_str());
  void* instance = host.NewInstance(kClass);
  TimeIndirectCalls<PlainMember>(state, MemberOf(host.FindClass(kClass)->record, kPlainMember), instance);
  host.ReleaseObject(static_cast<hostsim::REALobjectHandle>(instance));
}

void PlainMemberOnDoNothingHost(benchmark::State& state) {
  const DoNothingPlugin plugin;
  TimeIndirectCalls<PlainMember>(state, plugin.Member(kPlainMember), static_cast<void*>(gBareInstance));
}

void RaisingMemberOnHostsim(benchmark::State& state) {
  hostsim::Host host(QuietHost());
  if (auto error = host.Load(DORVANE_PLUGIN_FILE)) return state.SkipWithError(error->c_str());
  void* instance = host.NewInstance(kClass);
  const auto member = reinterpret_cast<RaisingMember>(MemberOf(host.FindClass(kClass)->record, kRaisingMember));
  if (!member) return state.SkipWithError("member not found");
  std::int64_t sinceClear = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(member(instance, nullptr));
    if (++sinceClear == kIterationsBetweenClears) {
      state.PauseTiming();
      host.ClearRecord();
      host.ClearRaisedExceptions();
      sinceClear = 0;
      state.ResumeTiming();
    }
  }
  host.ReleaseObject(static_cast<hostsim::REALobjectHandle>(instance));
}

void RaisingMemberOnDoNothingHost(benchmark::State& state) {
  const DoNothingPlugin plugin;
  TimeIndirectCalls<RaisingMember>(state, plugin.Member(kRaisingMember), static_cast<void*>(gBareInstance),
                                   static_cast<void*>(nullptr));
}

void PluginMainOnHostsim(benchmark::State& state) {
  auto host = std::make_unique<hostsim::Host>(QuietHost());
  if (auto error = host->Load(DORVANE_PLUGIN_FILE)) return state.SkipWithError(error->c_str());
  std::int64_t sinceClear = 0;
  for (auto _ : state) {
    host->StartAgain();
    if (++sinceClear == kIterationsBetweenClears / 4) {
      state.PauseTiming();
      host.reset();  // hostsim keeps every record it was handed
      host = std::make_unique<hostsim::Host>(QuietHost());
      host->Load(DORVANE_PLUGIN_FILE);
      sinceClear = 0;
      state.ResumeTiming();
    }
  }
}

void PluginMainOnDoNothingHost(benchmark::State& state) {
  const DoNothingPlugin plugin;
  if (!plugin.pluginMain) return state.SkipWithError("plug-in not loaded");
  for (auto _ : state) plugin.pluginMain(&DoNothingResolve);
}

// dlopen and dlclose of a file nothing else holds open, so each round loads it.
void LoadAndUnload(benchmark::State& state, const char* file) {
  if (void* held = dlopen(file, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
    dlclose(held);
    return state.SkipWithError("library held open elsewhere");
  }
  for (auto _ : state) {
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) return state.SkipWithError(dlerror());
    dlclose(library);
  }
}

}  // namespace

void RegisterPluginCallBenchmarks() {
  benchmark::RegisterBenchmark("call/plain/empty/0", EmptyCallAnchor);
  benchmark::RegisterBenchmark("call/plain/hostsim/0", PlainMemberOnHostsim);
  benchmark::RegisterBenchmark("call/plain/nothing/0", PlainMemberOnDoNothingHost);
  benchmark::RegisterBenchmark("call/raising/hostsim/0", RaisingMemberOnHostsim);
  benchmark::RegisterBenchmark("call/raising/nothing/0", RaisingMemberOnDoNothingHost);
  benchmark::RegisterBenchmark("call/REALPluginMain/hostsim/0", PluginMainOnHostsim);
  benchmark::RegisterBenchmark("call/REALPluginMain/nothing/0", PluginMainOnDoNothingHost);
  benchmark::RegisterBenchmark("load/dlopen/plugin/0", LoadAndUnload, DORVANE_PLUGIN_FILE);
  benchmark::RegisterBenchmark("load/dlopen/empty/0", LoadAndUnload, DORVANE_EMPTY_LIBRARY_FILE);
}

}  // namespace dorvane::bench
