// The host's strings, objects and arrays, their references and the findings
// of the leak report.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "hostsim/encodings.h"
#include "hostsim/host_state.h"

namespace hostsim {

namespace {

constexpr std::uintptr_t kStringTag = 0x1;
constexpr std::uintptr_t kArrayTag = 0x2;
constexpr int kTagBits = 4;

std::string Hex(const void* pointer) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%jx", static_cast<std::uintmax_t>(reinterpret_cast<std::uintptr_t>(pointer)));
  return text;
}

std::optional<std::uint64_t> IdOf(const void* handle, std::uintptr_t tag) {
  auto bits = reinterpret_cast<std::uintptr_t>(handle);
  if ((bits & ((std::uintptr_t{1} << kTagBits) - 1)) != tag) return std::nullopt;
  return bits >> kTagBits;
}

// Runs a registered class's constructor or destructor, which is plug-in code.
void RunClassFunction(void* function, REALobjectHandle object) {
  if (!function) return;
  try {
    reinterpret_cast<void (*)(REALobjectHandle)>(function)(object);
  } catch (...) {
    RethrowAsEscaped();
  }
}

std::string OwnerText(const std::string& madeBy) { return "made by " + madeBy; }

}  // namespace

REALstringHandle StringHandleOf(std::uint64_t id) noexcept {
  return reinterpret_cast<REALstringHandle>((static_cast<std::uintptr_t>(id) << kTagBits) | kStringTag);
}

REALarrayHandle ArrayHandleOf(std::uint64_t id) noexcept {
  return reinterpret_cast<REALarrayHandle>((static_cast<std::uintptr_t>(id) << kTagBits) | kArrayTag);
}

std::optional<std::uint64_t> StringIdOf(REALstringHandle handle) noexcept { return IdOf(handle, kStringTag); }
std::optional<std::uint64_t> ArrayIdOf(REALarrayHandle handle) noexcept { return IdOf(handle, kArrayTag); }

std::string StringText(const HostState& state, REALstringHandle handle) {
  if (!handle) return "nil";
  auto id = StringIdOf(handle);
  if (id && *id > 0 && *id < state.nextStringId) return "s" + std::to_string(*id);
  return Hex(handle);
}

std::string ArrayText(const HostState& state, REALarrayHandle handle) {
  if (!handle) return "nil";
  auto id = ArrayIdOf(handle);
  if (id && *id > 0 && *id < state.nextArrayId) return "a" + std::to_string(*id);
  return Hex(handle);
}

std::string ObjectText(const HostState& state, REALobjectHandle handle) {
  if (!handle) return "nil";
  auto* memory = reinterpret_cast<std::byte*>(handle);
  if (auto found = state.objects.find(memory); found != state.objects.end()) {
    return "o" + std::to_string(found->second.id);
  }
  for (const auto& dead : state.deadObjects) {
    if (dead.memory == memory) return "o" + std::to_string(dead.id);
  }
  return Hex(handle);
}

StringRecord* FindString(HostState& state, REALstringHandle handle) {
  auto id = StringIdOf(handle);
  if (!id) return nullptr;
  auto found = state.strings.find(*id);
  return found == state.strings.end() ? nullptr : &found->second;
}

ObjectRecord* FindObject(HostState& state, REALobjectHandle handle) {
  auto found = state.objects.find(reinterpret_cast<std::byte*>(handle));
  return found == state.objects.end() ? nullptr : &found->second;
}

REALstringHandle AddString(HostState& state, std::string bytes, std::uint32_t encoding, Owner owner,
                           std::string madeBy) {
  std::uint64_t id = state.nextStringId++;
  state.strings.emplace(id, StringRecord{.id = id, .bytes = std::move(bytes), .encoding = encoding,
                                         .owner = owner, .madeBy = std::move(madeBy)});
  return StringHandleOf(id);
}

REALarrayHandle AddArray(HostState& state, std::int32_t elementType, std::int64_t upperBound, Owner owner,
                         std::string madeBy) {
  std::uint64_t id = state.nextArrayId++;
  state.arrays.emplace(id, ArrayRecord{.id = id, .elementType = elementType, .upperBound = upperBound,
                                       .owner = owner, .madeBy = std::move(madeBy)});
  return ArrayHandleOf(id);
}

namespace {

bool IsReleaseEntry(std::string_view entry) {
  return entry.starts_with("REALUnlock") || entry == "ReleaseString" || entry == "ReleaseObject" ||
         entry == "ReleaseArray";
}

// A handle given back once too often, found as it happened.
void NoteReleasedTooOften(HostState& state, std::string_view entry, const std::string& handle) {
  state.wrongReleases.push_back({LeakKind::kReleasedTwice, handle, std::string(entry),
                                 std::string(entry) + "(" + handle + "): released more often than it was handed over"});
}

}  // namespace

void NoteBadHandle(HostState& state, std::string_view entry, std::string_view handleText, bool wasMade) {
  // A freed handle given back again is a second release; any other use of a
  // freed or unknown handle is a use after release.
  const LeakKind kind = wasMade && IsReleaseEntry(entry) ? LeakKind::kReleasedTwice : LeakKind::kUsedAfterRelease;
  state.wrongReleases.push_back({kind, std::string(handleText), std::string(entry),
                                 std::string(entry) + "(" + std::string(handleText) + "): " +
                                     (wasMade ? "the handle was already released" : "a handle hostsim never made")});
}

void ReleaseStringReference(HostState& state, REALstringHandle handle, std::string_view releasedBy) {
  if (!handle) return;  // releasing nil is harmless, as in the host
  StringRecord* record = FindString(state, handle);
  if (!record) {
    auto id = StringIdOf(handle);
    NoteBadHandle(state, releasedBy, StringText(state, handle), id && *id > 0 && *id < state.nextStringId);
    return;
  }
  if (record->references - record->hostReferences <= 0) {
    // Only hostsim's own references are left: refuse, so the holder keeps a live string.
    NoteReleasedTooOften(state, releasedBy, "s" + std::to_string(record->id));
    return;
  }
  if (--record->references == 0) state.strings.erase(record->id);
}

void DropHostStringReference(HostState& state, REALstringHandle handle) {
  StringRecord* record = FindString(state, handle);
  if (!record) return;
  --record->hostReferences;
  if (--record->references == 0) state.strings.erase(record->id);
}

void ReleaseArrayReference(HostState& state, REALarrayHandle handle, std::string_view releasedBy) {
  if (!handle) return;
  auto id = ArrayIdOf(handle);
  auto found = id ? state.arrays.find(*id) : state.arrays.end();
  if (found == state.arrays.end()) {
    NoteBadHandle(state, releasedBy, ArrayText(state, handle), id && *id > 0 && *id < state.nextArrayId);
    return;
  }
  if (--found->second.references == 0) state.arrays.erase(found);
}

REALobjectHandle CreateObject(HostState& state, std::string_view className, Owner owner, std::string madeBy) {
  std::uint64_t dataSize = 0;
  void* constructor = nullptr;
  void* destructor = nullptr;
  {
    std::lock_guard lock(state.mutex);
    bool known = false;
    for (auto name : kHostExceptionClasses) known = known || name == className;
    for (auto name : kHostValueClasses) known = known || name == className;
    if (!known) {
      for (const auto& registered : state.classes) {
        if (registered.name != className) continue;
        known = true;
        dataSize = registered.dataSize;
        constructor = registered.constructor;
        destructor = registered.destructor;
        break;
      }
    }
    if (!known || dataSize > kLargestInstanceData) return nullptr;
  }

  // Exactly the header and the instance data, zeroed, so that a read past
  // the instance data is the plug-in's and shows under a memory checker.
  std::size_t size = kObjectHeaderBytes + static_cast<std::size_t>(dataSize);
  auto* memory = static_cast<std::byte*>(std::calloc(1, size));
  if (!memory) return nullptr;
  auto handle = reinterpret_cast<REALobjectHandle>(memory);
  {
    std::lock_guard lock(state.mutex);
    std::uint64_t id = state.nextObjectId++;
    ObjectRecord record;
    record.id = id;
    record.className = std::string(className);
    record.memory = memory;
    record.size = size;
    record.owner = owner;
    record.madeBy = std::move(madeBy);
    record.destructor = destructor;
    state.objects.emplace(memory, std::move(record));
  }
  RunClassFunction(constructor, handle);
  return handle;
}

void ReleaseObjectReference(HostState& state, REALobjectHandle handle, std::string_view releasedBy,
                            bool hostReference) {
  if (!handle) return;
  void* destructor = nullptr;
  {
    std::lock_guard lock(state.mutex);
    ObjectRecord* record = FindObject(state, handle);
    if (!record) {
      std::string text = ObjectText(state, handle);
      NoteBadHandle(state, releasedBy, text, text.starts_with("o"));
      return;
    }
    if (hostReference) {
      --record->hostReferences;
    } else if (record->references - record->hostReferences <= 0) {
      NoteReleasedTooOften(state, releasedBy, "o" + std::to_string(record->id));
      return;
    }
    if (--record->references > 0) return;
    destructor = record->destructor;
  }

  // The destructor is plug-in code and may call back into the host.
  RunClassFunction(destructor, handle);

  std::lock_guard lock(state.mutex);
  auto found = state.objects.find(reinterpret_cast<std::byte*>(handle));
  if (found == state.objects.end()) return;
  ObjectRecord record = std::move(found->second);
  state.objects.erase(found);
  for (const auto& [name, string] : record.stringProperties) DropHostStringReference(state, string);
  state.deadObjects.push_back({record.id, record.className, record.memory});
  if (state.deadObjects.size() > kDeadObjectsKept) {
    std::free(state.deadObjects.front().memory);
    state.deadObjects.pop_front();
  }
}

void FreeAllObjects(HostState& state) {
  std::lock_guard lock(state.mutex);
  for (auto& [memory, record] : state.objects) std::free(memory);
  state.objects.clear();
  for (auto& dead : state.deadObjects) std::free(dead.memory);
  state.deadObjects.clear();
}

std::vector<Leak> LeakFindings(const HostState& state) {
  std::vector<Leak> leaks;
  auto kept = [&](std::string handle, const std::string& what, const std::string& madeBy) {
    std::string line = handle + " (" + what + ") " + OwnerText(madeBy) + " was never released";
    leaks.push_back({LeakKind::kNeverReleased, std::move(handle), madeBy, std::move(line)});
  };
  for (const auto& [id, record] : state.strings) {
    int owed = record.references - record.hostReferences;
    if (record.owner != Owner::kPlugin || owed <= 0) continue;
    std::string shown = record.bytes.size() > 64 ? record.bytes.substr(0, 64) + "..." : record.bytes;
    kept("s" + std::to_string(id), "string \"" + shown + "\", " + EncodingLabel(record.encoding), record.madeBy);
  }
  for (const auto& [memory, record] : state.objects) {
    int owed = record.references - record.hostReferences;
    if (record.owner != Owner::kPlugin || owed <= 0) continue;
    kept("o" + std::to_string(record.id), record.className, record.madeBy);
  }
  for (const auto& [id, record] : state.arrays) {
    if (record.owner != Owner::kPlugin || record.references <= 0) continue;
    kept("a" + std::to_string(id),
         "array of type " + std::to_string(record.elementType) + ", upper bound " + std::to_string(record.upperBound),
         record.madeBy);
  }
  leaks.insert(leaks.end(), state.wrongReleases.begin(), state.wrongReleases.end());
  return leaks;
}

}  // namespace hostsim
