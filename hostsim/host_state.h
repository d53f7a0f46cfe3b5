// The inside of a Host: its tables of values, its record of calls and the
// active-host pointer through which the C entry points find it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hostsim/fault_plan.h"
#include "hostsim/host.h"
#include "hostsim/log_capture.h"
#include "hostsim/plugin_loader.h"

namespace hostsim {

// Who holds the first reference of a value: the plug-in (made by an entry)
// or the test (NewString, NewInstance). Only the plug-in's can leak.
enum class Owner { kPlugin, kTest };

// A reference count split in two: `references` counts every holder,
// `hostReferences` those that hostsim itself holds (a string held as an
// object's property, a raised exception object). The difference is what the
// plug-in or the test must still give back.
struct StringRecord {
  std::uint64_t id = 0;
  std::string bytes;
  std::uint32_t encoding = kEncodingUnspecified;
  int references = 1;
  int hostReferences = 0;
  Owner owner = Owner::kPlugin;
  std::string madeBy;  // the entry (or test call) that made it
};

struct ObjectRecord {
  std::uint64_t id = 0;
  std::string className;
  std::byte* memory = nullptr;  // 48 bytes of header, then the instance data
  std::size_t size = 0;
  int references = 1;
  int hostReferences = 0;
  Owner owner = Owner::kPlugin;
  std::string madeBy;
  void* destructor = nullptr;   // the registered class's, run when the last reference goes
  std::map<std::string, REALstringHandle> stringProperties;  // each holds a reference
  std::map<std::string, std::int64_t> integerProperties;
};

struct ArrayRecord {
  std::uint64_t id = 0;
  std::int32_t elementType = 0;
  std::int64_t upperBound = 0;
  int references = 1;
  Owner owner = Owner::kPlugin;
  std::string madeBy;
};

// An object whose last reference went; its memory is kept a while so a late
// release of the handle is recognised rather than hitting a new object.
struct DeadObject {
  std::uint64_t id = 0;
  std::string className;
  std::byte* memory = nullptr;
};

inline constexpr std::size_t kObjectHeaderBytes = 48;
inline constexpr std::size_t kDeadObjectsKept = 4096;
inline constexpr std::uint64_t kLargestInstanceData = std::uint64_t{1} << 30;

struct HostState {
  HostOptions options;
  HostState* previousActive = nullptr;  // the Host that was active before this one

  // Loading.
  void* library = nullptr;
  KeptCopy keptCopy = KeptCopy::kNone;  // released after the library is unloaded
  PluginMain pluginMain = nullptr;
  bool environmentApplied = false;
  std::map<std::string, std::optional<std::string>> savedEnvironment;

  LogCapture log{options.captureLog};

  mutable std::mutex mutex;  // guards everything below
  std::deque<HostCall> calls;                  // the last recordWindow ones in bounded mode
  std::map<std::string, std::uint64_t, std::less<>> callCounts;
  std::map<std::string, int, std::less<>> lookUps;
  std::map<std::string, NativeFault, std::less<>> faults;
  FaultPlan plan;
  std::optional<std::int32_t> reportedLevel;
  bool starting = false;                       // inside REALPluginMain
  bool started = false;                        // REALPluginMain has returned: registrations are refused
  std::vector<RegisteredClass> classes;        // changes only until started
  std::set<std::string> lateRegistrations;     // classes registered outside REALPluginMain, refused

  std::uint64_t nextStringId = 1;
  std::uint64_t nextObjectId = 1;
  std::uint64_t nextArrayId = 1;
  std::map<std::uint64_t, StringRecord> strings;
  std::map<std::byte*, ObjectRecord> objects;
  std::map<std::uint64_t, ArrayRecord> arrays;
  std::deque<DeadObject> deadObjects;
  std::deque<RaisedException> raised;
  std::deque<std::thread::id> raisedOn;       // the thread that raised each of `raised`
  std::size_t raisedDropped = 0;              // raised before raised.front(), no longer kept
  std::vector<REALobjectHandle> raisedObjects;  // each holds a host reference
  std::vector<REALobjectHandle> heldResults;    // object results of Call, each a host reference
  std::vector<Leak> wrongReleases;               // findings of the leak report, as they happen
  std::vector<TraceEntry> trace;                 // when options.trace
  std::map<std::thread::id, int> traceThreads;   // the number each thread has in the trace

  explicit HostState(HostOptions hostOptions) : options(std::move(hostOptions)) {}
};

// What a Host holds (host.h names it without showing it).
struct Host::State : HostState {
  using HostState::HostState;
};

// Drops the oldest records beyond the window of bounded record mode.
// Expects the lock.
template <typename Record>
std::size_t TrimToWindow(const HostState& state, std::deque<Record>& records) {
  std::size_t dropped = 0;
  if (!state.options.recordWindow) return dropped;
  for (; records.size() > *state.options.recordWindow; ++dropped) records.pop_front();
  return dropped;
}

// The Host whose entries answer the plug-in; null when none is alive.
extern std::atomic<HostState*> gActiveState;

// Held by every entry (and the resolver) while it runs, from before it reads
// gActiveState: a plug-in thread may call at any time, the end of a Host included.
class EntryGuard {
 public:
  EntryGuard() noexcept;
  ~EntryGuard();
  EntryGuard(const EntryGuard&) = delete;
  EntryGuard& operator=(const EntryGuard&) = delete;

 private:
  unsigned slot_;
};

// Makes `next` the active Host and returns once no entry can still be using
// the one before, so that it can be freed.
void SwitchActiveState(HostState* next);

// --- Handles (values.cpp) ---
// String and array handles are serial numbers with a tag in the low bits;
// the plug-in never looks inside them. Object handles are the objects'
// addresses, since the plug-in reads the instance data at byte 48.
REALstringHandle StringHandleOf(std::uint64_t id) noexcept;
REALarrayHandle ArrayHandleOf(std::uint64_t id) noexcept;
std::optional<std::uint64_t> StringIdOf(REALstringHandle handle) noexcept;
std::optional<std::uint64_t> ArrayIdOf(REALarrayHandle handle) noexcept;

// Handles written out for the record: "s1", "o2", "a3", "nil", or the raw
// value of a handle hostsim never made.
std::string StringText(const HostState& state, REALstringHandle handle);
std::string ObjectText(const HostState& state, REALobjectHandle handle);
std::string ArrayText(const HostState& state, REALarrayHandle handle);

// The calls below expect state.mutex to be held.
StringRecord* FindString(HostState& state, REALstringHandle handle);
ObjectRecord* FindObject(HostState& state, REALobjectHandle handle);
REALstringHandle AddString(HostState& state, std::string bytes, std::uint32_t encoding, Owner owner,
                           std::string madeBy);
REALarrayHandle AddArray(HostState& state, std::int32_t elementType, std::int64_t upperBound, Owner owner,
                         std::string madeBy);
// Takes one reference; `releasedBy` names the call for the report.
void ReleaseStringReference(HostState& state, REALstringHandle handle, std::string_view releasedBy);
void ReleaseArrayReference(HostState& state, REALarrayHandle handle, std::string_view releasedBy);
// Drops the host's own reference of a string held as a property.
void DropHostStringReference(HostState& state, REALstringHandle handle);
// Notes a handle that an entry got but hostsim never made or already freed.
void NoteBadHandle(HostState& state, std::string_view entry, std::string_view handleText, bool wasMade);

// Objects. Creation and the last release run plug-in code (the constructor
// and destructor), so these take and drop state.mutex themselves.
REALobjectHandle CreateObject(HostState& state, std::string_view className, Owner owner, std::string madeBy);
// Takes one reference the plug-in or test gave back; `hostReference` takes
// one of hostsim's own instead.
void ReleaseObjectReference(HostState& state, REALobjectHandle handle, std::string_view releasedBy,
                            bool hostReference = false);
// Frees every object left, without running destructors (at the end of a Host).
void FreeAllObjects(HostState& state);

std::vector<Leak> LeakFindings(const HostState& state);

// --- Classes (class_snapshot.cpp) ---
RegisteredClass SnapshotClass(const RawClass* record);

// --- Entries (entries.cpp; native_faults.cpp throws and names the faults) ---
// The host entries in the order of kEntryNames.
enum class Entry : std::size_t {
#define HOSTSIM_ENTRY_ID(name, result, parameters) name,
  HOSTSIM_HOST_ENTRIES(HOSTSIM_ENTRY_ID)
#undef HOSTSIM_ENTRY_ID
};
constexpr std::string_view EntryName(Entry entry) { return kEntryNames[static_cast<std::size_t>(entry)]; }

// The address of hostsim's function for a host entry name, or null; with
// `traced`, the one that also notes its answer in the trace.
void* EntryFunction(std::string_view name, bool traced = false) noexcept;
[[noreturn]] void ThrowFault(NativeFault fault);
// The name of a fault as the trace shows a planned throw: "std::bad_alloc".
std::string FaultName(NativeFault fault);

// Inside a catch (...) around plug-in code: throws the exception on as an
// EscapedException that says what it was.
[[noreturn]] void RethrowAsEscaped();

}  // namespace hostsim
