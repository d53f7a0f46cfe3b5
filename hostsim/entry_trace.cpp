// The trace's formatting: each argument and answer as the host holds it
// (s1 "text" (UTF-8), o2 (NilObjectException)), and the trace entries the
// entries open and close.
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hostsim/encodings.h"
#include "hostsim/entry_trace.h"

namespace hostsim {

namespace {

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

std::string QuotedText(const char* text) { return text ? QuotedBytes(text) : "nil"; }

std::string QuotedCountedBytes(const void* bytes, std::int32_t count) {
  if (!bytes) return "nil";
  if (count <= 0) return "\"\"";
  return QuotedBytes({static_cast<const char*>(bytes), static_cast<std::size_t>(count)});
}

namespace {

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

}  // namespace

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
  if (state.options.traceBegun) state.options.traceBegun(traced);
}

TraceAnswer::TraceAnswer() noexcept : open_(tOpenTrace.size()) {}

TraceAnswer::~TraceAnswer() {
  if (tOpenTrace.size() > open_) tOpenTrace.pop_back();
}

namespace {

template <typename Answer>
void NoteAnswer(std::size_t open, const Answer& answer) {
  HostState* state = gActiveState.load(std::memory_order_acquire);
  if (!state || tOpenTrace.size() <= open) return;
  std::lock_guard lock(state->mutex);
  TraceEntry& traced = state->trace[tOpenTrace.back()];
  if (traced.result.empty()) traced.result = AnswerText(*state, answer);
}

}  // namespace

void TraceAnswer::Note(entry_types::HostFlag flag) { NoteAnswer(open_, flag); }
void TraceAnswer::Note(double version) { NoteAnswer(open_, version); }
void TraceAnswer::Note(entry_types::REALstring string) { NoteAnswer(open_, string); }
void TraceAnswer::Note(entry_types::REALobject object) { NoteAnswer(open_, object); }
void TraceAnswer::Note(entry_types::REALarray array) { NoteAnswer(open_, array); }

}  // namespace hostsim
