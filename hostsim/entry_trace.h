// How the entries write a call down: its arguments for the record of calls,
// and, when the Host keeps a trace, the trace entry each call and look-up
// opens and the answer it notes there.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "hostsim/host_state.h"

namespace hostsim {

// A text argument as the record shows it: quoted, or nil.
std::string QuotedText(const char* text);
std::string QuotedCountedBytes(const void* bytes, std::int32_t count);

// Opens the trace entry of a call, or of a look-up. Expects the lock.
TraceEntry& AddTraceEntry(HostState& state, CountedKind kind, std::string_view name,
                          std::vector<std::string> arguments);
// Opens the trace entry of an entry call on this thread, its arguments also
// shown as the host holds them. Expects the lock.
void TraceCall(HostState& state, Entry entry, std::vector<std::string> arguments, const CallAnswer& answer);

// Notes the answer of the innermost open trace entry of this thread, if the
// call opened one; on the way out of a throw it only closes it.
class TraceAnswer {
 public:
  TraceAnswer() noexcept;
  ~TraceAnswer();
  TraceAnswer(const TraceAnswer&) = delete;
  TraceAnswer& operator=(const TraceAnswer&) = delete;

  // One for each result type of the entry list.
  void Note(entry_types::HostFlag flag);
  void Note(double version);
  void Note(entry_types::REALstring string);
  void Note(entry_types::REALobject object);
  void Note(entry_types::REALarray array);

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

}  // namespace hostsim
