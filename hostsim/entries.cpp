// hostsim's implementation of the fifteen host entries and the resolver that
// hands them out: the host's answers. Each entry opens with Enter, the one
// prologue of all: it records the call, then throws the fault set for it
// (before the entry makes anything); then the entry does the host's work.
// How a call is written down is entry_trace.cpp's; how a planned fault is
// thrown, native_faults.cpp's.
#include <chrono>
#include <thread>

#include "hostsim/encodings.h"
#include "hostsim/entry_trace.h"
#include "hostsim/host_state.h"

namespace hostsim {

std::atomic<HostState*> gActiveState{nullptr};

namespace {

// Entries in flight, counted in two slots: a switch turns new entries to the
// other slot and waits only for the old one to empty, so that a plug-in that
// calls without pause cannot hold it off. An entry that read the slot before
// a switch and counts itself after it reads gActiveState after the switch
// too, so it never sees the Host that was switched away.
std::atomic<unsigned> gEntrySlot{0};
std::atomic<std::uint64_t> gEntriesInFlight[2];

}  // namespace

EntryGuard::EntryGuard() noexcept : slot_(gEntrySlot.load() & 1) { gEntriesInFlight[slot_].fetch_add(1); }

EntryGuard::~EntryGuard() { gEntriesInFlight[slot_].fetch_sub(1); }

void SwitchActiveState(HostState* next) {
  gActiveState.store(next);
  unsigned old = gEntrySlot.fetch_add(1) & 1;
  while (gEntriesInFlight[old].load() != 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
}

namespace {

using namespace entry_types;  // the type names of the host's entry list

// Records the call, counts it in the fault plan and throws the fault planned
// or set for it. Null when no Host is alive or the call must answer empty:
// the entry then does nothing and answers nil, 0 or false.
template <typename MakeArguments>
HostState* Enter(Entry entry, MakeArguments makeArguments) {
  HostState* state = gActiveState.load(std::memory_order_acquire);
  if (!state) return nullptr;
  std::string_view name = EntryName(entry);
  CallAnswer answer;
  {
    std::lock_guard lock(state->mutex);
    auto counted = state->callCounts.find(name);
    if (counted == state->callCounts.end()) counted = state->callCounts.emplace(std::string(name), 0).first;
    ++counted->second;
    if (!state->options.recordWindow || *state->options.recordWindow > 0) {
      state->calls.push_back({std::string(name), makeArguments(*state)});
      TrimToWindow(*state, state->calls);
    }
    answer = CountHostCall(state->plan, name, CountedKind::kCall);
    if (auto found = state->faults.find(name); found != state->faults.end() && answer.kind == CallAnswer::Kind::kAnswer) {
      answer = {CallAnswer::Kind::kThrow, found->second};
    }
    if (state->options.trace) TraceCall(*state, entry, makeArguments(*state), answer);
  }
  if (answer.kind == CallAnswer::Kind::kThrow) ThrowFault(answer.fault);
  return answer.kind == CallAnswer::Kind::kEmpty ? nullptr : state;
}

std::vector<std::string> NoArguments(const HostState&) { return {}; }

double REALGetRBVersion() {
  HostState* state = Enter(Entry::REALGetRBVersion, NoArguments);
  return state && state->options.version ? *state->options.version : 0.0;
}

void RegisterPluginVersion(std::int32_t level) {
  HostState* state = Enter(Entry::RegisterPluginVersion, [&](const HostState&) {
    return std::vector<std::string>{std::to_string(level)};
  });
  if (!state) return;
  std::lock_guard lock(state->mutex);
  state->reportedLevel = level;
}

void PluginRegisterClass(entry_types::ClassRecord* definition) {
  const auto* record = reinterpret_cast<const RawClass*>(definition);
  HostState* state = Enter(Entry::PluginRegisterClass, [&](const HostState&) {
    return std::vector<std::string>{record ? QuotedText(record->name) : "nil"};
  });
  if (!state || !record) return;
  RegisteredClass snapshot = SnapshotClass(record);  // reads the plug-in's record, no lock needed
  std::lock_guard lock(state->mutex);
  if (state->started && !state->starting) {  // the host takes classes only while the plug-in starts
    state->lateRegistrations.insert(snapshot.name);
    return;
  }
  state->classes.push_back(std::move(snapshot));
}

HostFlag REALinRuntime() {
  HostState* state = Enter(Entry::REALinRuntime, NoArguments);
  return state && state->options.inRuntime ? state->options.runtimeFlag : HostFlag{0};
}

REALstringHandle BuildString(HostState* state, const char* entry, const void* bytes, std::int32_t count,
                             std::uint32_t encoding) {
  if (!state || !bytes || count < 0) return nullptr;
  std::string copy(static_cast<const char*>(bytes), static_cast<std::size_t>(count));
  std::lock_guard lock(state->mutex);
  return AddString(*state, std::move(copy), encoding, Owner::kPlugin, entry);
}

REALstringHandle REALBuildString(const void* bytes, std::int32_t count) {
  HostState* state = Enter(Entry::REALBuildString, [&](const HostState&) {
    return std::vector<std::string>{QuotedCountedBytes(bytes, count), std::to_string(count)};
  });
  return BuildString(state, "REALBuildString", bytes, count, kEncodingUnspecified);
}

REALstringHandle REALBuildStringWithEncoding(const void* bytes, std::int32_t count, std::uint32_t encoding) {
  HostState* state = Enter(Entry::REALBuildStringWithEncoding, [&](const HostState&) {
    return std::vector<std::string>{QuotedCountedBytes(bytes, count), std::to_string(count), std::to_string(encoding)};
  });
  return BuildString(state, "REALBuildStringWithEncoding", bytes, count, encoding);
}

// A string handle an entry got: the record, or null after noting a handle
// that hostsim never made or already freed. Expects the lock.
StringRecord* StringArgument(HostState& state, const char* entry, REALstringHandle handle) {
  StringRecord* record = FindString(state, handle);
  if (!record && handle) {
    auto id = StringIdOf(handle);
    NoteBadHandle(state, entry, StringText(state, handle), id && *id > 0 && *id < state.nextStringId);
  }
  return record;
}

ObjectRecord* ObjectArgument(HostState& state, const char* entry, REALobjectHandle handle) {
  ObjectRecord* record = FindObject(state, handle);
  if (!record && handle) {
    std::string text = ObjectText(state, handle);
    NoteBadHandle(state, entry, text, text.starts_with("o"));
  }
  return record;
}

void REALSetStringEncoding(REALstringHandle string, std::uint32_t encoding) {
  HostState* state = Enter(Entry::REALSetStringEncoding, [&](const HostState& s) {
    return std::vector<std::string>{StringText(s, string), std::to_string(encoding)};
  });
  if (!state) return;
  std::lock_guard lock(state->mutex);
  if (StringRecord* record = StringArgument(*state, "REALSetStringEncoding", string)) record->encoding = encoding;
}

REALstringHandle REALConvertString(REALstringHandle string, std::uint32_t encoding) {
  HostState* state = Enter(Entry::REALConvertString, [&](const HostState& s) {
    return std::vector<std::string>{StringText(s, string), std::to_string(encoding)};
  });
  if (!state || !string) return nullptr;
  std::string bytes;
  std::uint32_t from = 0;
  {
    std::lock_guard lock(state->mutex);
    StringRecord* record = StringArgument(*state, "REALConvertString", string);
    if (!record) return nullptr;
    bytes = record->bytes;
    from = record->encoding;
  }
  std::optional<std::string> converted = ConvertBytes(bytes, from, encoding);
  if (!converted) return nullptr;
  std::lock_guard lock(state->mutex);
  return AddString(*state, std::move(*converted), encoding, Owner::kPlugin, "REALConvertString");
}

void REALUnlockString(REALstringHandle string) {
  HostState* state = Enter(Entry::REALUnlockString, [&](const HostState& s) {
    return std::vector<std::string>{StringText(s, string)};
  });
  if (!state) return;
  std::lock_guard lock(state->mutex);
  ReleaseStringReference(*state, string, "REALUnlockString");
}

REALobjectHandle PluginNewInstance(const char* className) {
  HostState* state = Enter(Entry::PluginNewInstance, [&](const HostState&) {
    return std::vector<std::string>{QuotedText(className)};
  });
  if (!state || !className) return nullptr;
  return CreateObject(*state, className, Owner::kPlugin, "PluginNewInstance");
}

HostFlag REALSetPropValueString(REALobjectHandle object, const char* name, REALstringHandle value) {
  HostState* state = Enter(Entry::REALSetPropValueString, [&](const HostState& s) {
    return std::vector<std::string>{ObjectText(s, object), QuotedText(name), StringText(s, value)};
  });
  if (!state) return 0;
  std::lock_guard lock(state->mutex);
  ObjectRecord* record = ObjectArgument(*state, "REALSetPropValueString", object);
  if (!record || !name) return 0;
  StringRecord* string = StringArgument(*state, "REALSetPropValueString", value);
  if (value && !string) return 0;
  if (string) {
    // The object keeps its own reference, so the plug-in may release its one.
    ++string->references;
    ++string->hostReferences;
  }
  auto [slot, added] = record->stringProperties.try_emplace(name, value);
  if (!added) {
    REALstringHandle previous = slot->second;
    slot->second = value;
    DropHostStringReference(*state, previous);
  }
  return 1;
}

HostFlag REALSetPropValueInteger(REALobjectHandle object, const char* name, std::int64_t value) {
  HostState* state = Enter(Entry::REALSetPropValueInteger, [&](const HostState& s) {
    return std::vector<std::string>{ObjectText(s, object), QuotedText(name), std::to_string(value)};
  });
  if (!state) return 0;
  std::lock_guard lock(state->mutex);
  ObjectRecord* record = ObjectArgument(*state, "REALSetPropValueInteger", object);
  if (!record || !name) return 0;
  record->integerProperties[name] = value;
  return 1;
}

void RuntimeRaiseException(REALobjectHandle exception) {
  HostState* state = Enter(Entry::RuntimeRaiseException, [&](const HostState& s) {
    return std::vector<std::string>{ObjectText(s, exception)};
  });
  if (!state) return;
  std::lock_guard lock(state->mutex);
  ObjectRecord* record = ObjectArgument(*state, "RuntimeRaiseException", exception);
  if (!record) return;
  RaisedException raised;
  raised.className = record->className;
  if (auto message = record->stringProperties.find("Message"); message != record->stringProperties.end()) {
    if (StringRecord* string = FindString(*state, message->second)) {
      raised.message = ConvertBytes(string->bytes, string->encoding, kEncodingUTF8).value_or(string->bytes);
    }
  }
  if (auto number = record->integerProperties.find("ErrorNumber"); number != record->integerProperties.end()) {
    raised.errorNumber = number->second;
  }
  // The host keeps the exception until it has delivered it; in bounded
  // record mode the record above is all it keeps.
  if (!state->options.recordWindow) {
    ++record->references;
    ++record->hostReferences;
    state->raisedObjects.push_back(exception);
  }
  state->raised.push_back(std::move(raised));
  state->raisedOn.push_back(std::this_thread::get_id());
  state->raisedDropped += TrimToWindow(*state, state->raised);
  TrimToWindow(*state, state->raisedOn);
}

void REALUnlockObject(REALobjectHandle object) {
  HostState* state = Enter(Entry::REALUnlockObject, [&](const HostState& s) {
    return std::vector<std::string>{ObjectText(s, object)};
  });
  if (!state) return;
  ReleaseObjectReference(*state, object, "REALUnlockObject");
}

REALarrayHandle RuntimeArrayCreateSingleDimBoundedArray(std::int32_t elementType, std::int64_t upperBound) {
  HostState* state = Enter(Entry::RuntimeArrayCreateSingleDimBoundedArray, [&](const HostState&) {
    return std::vector<std::string>{std::to_string(elementType), std::to_string(upperBound)};
  });
  if (!state || upperBound < -1) return nullptr;  // -1 is the empty array
  std::lock_guard lock(state->mutex);
  return AddArray(*state, elementType, upperBound, Owner::kPlugin, "RuntimeArrayCreateSingleDimBoundedArray");
}


struct EntryAddress {
  std::string_view name;
  void* function;
};

// The explicit signature is the list's: a function that differs from it does
// not compile.
template <typename Signature>
void* AddressOf(Signature* function) {
  return reinterpret_cast<void*>(function);
}

// What the plug-in is handed for an entry: the entry under an EntryGuard.
template <auto Function>
struct Guarded;
template <typename Result, typename... Parameters, Result (*Function)(Parameters...)>
struct Guarded<Function> {
  static Result Call(Parameters... parameters) {
    EntryGuard guard;
    return Function(parameters...);
  }
};

const EntryAddress kEntries[] = {
#define HOSTSIM_ENTRY_ROW(name, result, parameters) {#name, AddressOf<result parameters>(&Guarded<&name>::Call)},
    HOSTSIM_HOST_ENTRIES(HOSTSIM_ENTRY_ROW)
#undef HOSTSIM_ENTRY_ROW
};

const EntryAddress kTracedEntries[] = {
#define HOSTSIM_TRACED_ROW(name, result, parameters) {#name, AddressOf<result parameters>(&Guarded<&Traced<&name>::Call>::Call)},
    HOSTSIM_HOST_ENTRIES(HOSTSIM_TRACED_ROW)
#undef HOSTSIM_TRACED_ROW
};

}  // namespace

void* EntryFunction(std::string_view name, bool traced) noexcept {
  for (const auto& entry : traced ? kTracedEntries : kEntries) {
    if (entry.name == name) return entry.function;
  }
  return nullptr;
}


void* Host::Resolve(const char* entryName) {
  EntryGuard guard;
  HostState* state = gActiveState.load(std::memory_order_acquire);
  if (!state || !entryName) return nullptr;
  CallAnswer answer;
  void* function = nullptr;
  try {
    std::string_view name = entryName;
    std::lock_guard lock(state->mutex);
    int lookUps = ++state->lookUps[std::string(name)];
    answer = CountHostCall(state->plan, name, CountedKind::kLookUp);
    const HostOptions& options = state->options;
    const bool absent = options.missingEntries.contains(std::string(name)) ||
                        (name == "REALGetRBVersion" && !options.version) ||
                        [&] {
                          auto found = options.absentForLookups.find(std::string(name));
                          return found != options.absentForLookups.end() && lookUps <= found->second;
                        }();
    if (!absent) function = EntryFunction(name, options.trace);
    if (options.trace) {
      TraceEntry& traced = AddTraceEntry(*state, CountedKind::kLookUp, name, {QuotedBytes(name)});
      traced.shown = traced.arguments;
      traced.result = answer.kind == CallAnswer::Kind::kThrow ? "throws " + FaultName(answer.fault)
                      : answer.kind == CallAnswer::Kind::kEmpty || !function ? "null"
                                                                              : "the entry";
      if (options.traceBegun) options.traceBegun(traced);
    }
  } catch (...) {
    return nullptr;  // hostsim's own failure is no entry to give
  }
  // A planned fault is the one way out of the resolver, as a host's that fails.
  if (answer.kind == CallAnswer::Kind::kThrow) ThrowFault(answer.fault);
  return answer.kind == CallAnswer::Kind::kEmpty ? nullptr : function;
}

bool Host::AdmitPlatformBlock(std::int64_t) {
  EntryGuard guard;
  HostState* state = gActiveState.load(std::memory_order_acquire);
  if (!state) return true;
  std::lock_guard lock(state->mutex);
  return CountHostCall(state->plan, "GlobalAlloc", CountedKind::kPlatformBlock).kind == CallAnswer::Kind::kAnswer;
}

}  // namespace hostsim
