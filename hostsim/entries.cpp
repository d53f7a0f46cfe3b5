// hostsim's implementation of the fifteen host entries and the resolver that
// hands them out. Each entry opens with Enter, the one prologue of all: it
// records the call, then throws the fault set for it (before the entry makes
// anything); then the entry does the host's work.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <typeinfo>

#include "hostsim/encodings.h"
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

// Longest run of bytes written out in a call's record.
constexpr std::size_t kLongestRecordedText = 4096;

}  // namespace

std::string QuotedBytes(std::string_view bytes) {
  std::string text = "\"";
  for (std::size_t i = 0; i < bytes.size() && i < kLongestRecordedText; ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '"' || byte == '\\') {
      text += '\\';
      text += static_cast<char>(byte);
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    } else {
      text += static_cast<char>(byte);
    }
  }
  if (bytes.size() > kLongestRecordedText) text += "...";
  return text + "\"";
}

namespace {

std::string QuotedText(const char* text) { return text ? hostsim::QuotedBytes(text) : "nil"; }

std::string QuotedCountedBytes(const void* bytes, std::int32_t count) {
  if (!bytes) return "nil";
  if (count <= 0) return "\"\"";
  return hostsim::QuotedBytes({static_cast<const char*>(bytes), static_cast<std::size_t>(count)});
}

// The trace entries of this thread's entry calls that have not answered yet,
// innermost last (a constructor run by PluginNewInstance may call the host).
thread_local std::vector<std::size_t> tOpenTrace;

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A handle as the host holds it: s1 "text" (UTF-8), o2 (NilObjectException),
// a1 (array of type 9, upper bound -1); any other text as it is. Expects the lock.
std::string ShownHandle(const HostState& state, const std::string& text) {
  if (text.size() < 2 || !AllDigits(std::string_view(text).substr(1))) return text;
  const std::uint64_t id = std::stoull(text.substr(1));
  switch (text[0]) {
    case 's': {
      auto found = state.strings.find(id);
      if (found == state.strings.end()) return text + " (released)";
      const StringRecord& string = found->second;
      std::optional<std::string> decoded = ConvertBytes(string.bytes, string.encoding, kEncodingUTF8);
      return text + " " + QuotedBytes(decoded.value_or(string.bytes)) + " (" + EncodingLabel(string.encoding) + ")";
    }
    case 'o': {
      for (const auto& [memory, object] : state.objects) {
        if (object.id == id) return text + " (" + object.className + ")";
      }
      for (const DeadObject& dead : state.deadObjects) {
        if (dead.id == id) return text + " (" + dead.className + ", released)";
      }
      return text;
    }
    case 'a': {
      auto found = state.arrays.find(id);
      if (found == state.arrays.end()) return text + " (released)";
      return text + " (array of type " + std::to_string(found->second.elementType) + ", upper bound " +
             std::to_string(found->second.upperBound) + ")";
    }
    default: return text;
  }
}

// Where an entry's encoding code stands among its arguments, if it has one.
std::optional<std::size_t> EncodingArgument(Entry entry) {
  switch (entry) {
    case Entry::REALBuildStringWithEncoding: return 2;
    case Entry::REALSetStringEncoding:
    case Entry::REALConvertString: return 1;
    default: return std::nullopt;
  }
}

int TraceThread(HostState& state) {
  return state.traceThreads.try_emplace(std::this_thread::get_id(), static_cast<int>(state.traceThreads.size()) + 1)
      .first->second;
}

// Opens the trace entry of a call, or of a look-up. Expects the lock.
TraceEntry& AddTraceEntry(HostState& state, CountedKind kind, std::string_view name,
                          std::vector<std::string> arguments) {
  TraceEntry& traced = state.trace.emplace_back();
  traced.position = state.plan.counting ? state.plan.counted : 0;
  traced.kind = kind;
  traced.entry = std::string(name);
  traced.arguments = std::move(arguments);
  traced.thread = TraceThread(state);
  if (state.plan.counting && !state.plan.record.empty()) traced.failed = state.plan.record.back().failed;
  return traced;
}

void TraceCall(HostState& state, Entry entry, std::vector<std::string> arguments, const CallAnswer& answer) {
  std::vector<std::string> shown;
  for (const std::string& argument : arguments) shown.push_back(ShownHandle(state, argument));
  if (std::optional<std::size_t> at = EncodingArgument(entry); at && *at < shown.size() && AllDigits(shown[*at])) {
    shown[*at] = EncodingLabel(static_cast<std::uint32_t>(std::stoul(shown[*at])));
  }
  TraceEntry& traced = AddTraceEntry(state, CountedKind::kCall, EntryName(entry), std::move(arguments));
  traced.shown = std::move(shown);
  if (answer.kind == CallAnswer::Kind::kThrow) traced.result = "throws " + FaultName(answer.fault);
  tOpenTrace.push_back(state.trace.size() - 1);
}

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

// An entry's answer as the trace shows it.
std::string AnswerText(const HostState&, std::uint8_t flag) { return flag ? "true" : "false"; }
std::string AnswerText(const HostState&, double version) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", version);
  return text;
}
std::string AnswerText(const HostState& state, REALstringHandle string) {
  return ShownHandle(state, StringText(state, string));
}
std::string AnswerText(const HostState& state, REALobjectHandle object) {
  return ShownHandle(state, ObjectText(state, object));
}
std::string AnswerText(const HostState& state, REALarrayHandle array) {
  return ShownHandle(state, ArrayText(state, array));
}

// Notes the answer of the innermost open trace entry of this thread, if the
// call opened one; on the way out of a throw it only closes it.
class TraceAnswer {
 public:
  TraceAnswer() : open_(tOpenTrace.size()) {}
  ~TraceAnswer() {
    if (tOpenTrace.size() > open_) tOpenTrace.pop_back();
  }
  TraceAnswer(const TraceAnswer&) = delete;
  TraceAnswer& operator=(const TraceAnswer&) = delete;

  template <typename Answer>
  void Note(const Answer& answer) {
    HostState* state = gActiveState.load(std::memory_order_acquire);
    if (!state || tOpenTrace.size() <= open_) return;
    std::lock_guard lock(state->mutex);
    TraceEntry& traced = state->trace[tOpenTrace.back()];
    if (traced.result.empty()) traced.result = AnswerText(*state, answer);
  }

 private:
  std::size_t open_;
};

// An entry with the same signature that also notes its answer in the trace.
template <auto Function>
struct Traced;
template <typename Result, typename... Parameters, Result (*Function)(Parameters...)>
struct Traced<Function> {
  static Result Call(Parameters... parameters) {
    TraceAnswer answer;
    if constexpr (std::is_void_v<Result>) {
      Function(parameters...);
    } else {
      Result result = Function(parameters...);
      answer.Note(result);
      return result;
    }
  }
};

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

std::string FaultName(NativeFault fault) {
  switch (fault) {
    case NativeFault::kNone: return "nothing";
    case NativeFault::kBadAlloc: return "std::bad_alloc";
    case NativeFault::kBadArrayNewLength: return "std::bad_array_new_length";
    case NativeFault::kOutOfRange: return "std::out_of_range";
    case NativeFault::kRangeError: return "std::range_error";
    case NativeFault::kOverflowErrorEmpty: return "std::overflow_error";
    case NativeFault::kUnderflowError: return "std::underflow_error";
    case NativeFault::kBadCast: return "std::bad_cast";
    case NativeFault::kPlainException: return "std::exception";
    case NativeFault::kNonStandard: return "int";
    case NativeFault::kAccessViolation: return "an access violation";
  }
  return "nothing";
}

void ThrowFault(NativeFault fault) {
  switch (fault) {
    case NativeFault::kNone: break;
    case NativeFault::kBadAlloc: throw std::bad_alloc();
    case NativeFault::kBadArrayNewLength: {
      // With the text the host's own runtime gives it, not libstdc++'s.
      struct BadArrayNewLength : std::bad_array_new_length {
        const char* what() const noexcept override { return "bad array new length"; }
      };
      throw BadArrayNewLength();
    }
    case NativeFault::kOutOfRange: throw std::out_of_range("index");
    case NativeFault::kRangeError: throw std::range_error("range");
    case NativeFault::kOverflowErrorEmpty: throw std::overflow_error("");
    case NativeFault::kUnderflowError: throw std::underflow_error("underflow");
    case NativeFault::kBadCast: throw std::bad_cast();
    case NativeFault::kPlainException: {
      // libstdc++'s plain std::exception says "std::exception"; the host's runtime says this.
      struct UnknownException : std::exception {
        const char* what() const noexcept override { return "Unknown exception"; }
      };
      throw UnknownException();
    }
    case NativeFault::kNonStandard: throw 42;
    case NativeFault::kAccessViolation: {
      volatile int* volatile nowhere = nullptr;
      *nowhere = 1;
      std::abort();  // not reached: the fault ends the call
    }
  }
  throw std::logic_error("no fault to throw");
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
