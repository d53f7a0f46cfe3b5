// hostsim's vocabulary: the host's names and codes, and the values that a Host
// reports (calls, strings, objects, exceptions, leaks, member results), shared
// by the Host, its insides, the command-line tool and the tests.
#pragma once

#include "hostsim/language.h"
#if HOSTSIM_LANGUAGE_OK

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hostsim/entry_list.h"
#include "hostsim/records.h"

namespace hostsim {

// The host version a Host plays unless it is given another.
inline constexpr double kCurrentHostVersion = 2025.01;

// The host's one-byte flag, as its entries answer it: non-zero is true.
using entry_types::HostFlag;

// The fifteen host entries that the resolver answers, by the host's names.
inline constexpr std::array kEntryNames = {
#define HOSTSIM_ENTRY_NAME(name, result, parameters) std::string_view{#name},
    HOSTSIM_HOST_ENTRIES(HOSTSIM_ENTRY_NAME)
#undef HOSTSIM_ENTRY_NAME
};

// Exception classes that PluginNewInstance makes besides the registered ones.
inline constexpr std::array<std::string_view, 6> kHostExceptionClasses = {
    "NilObjectException",   "UnsupportedOperationException", "OutOfBoundsException",
    "OutOfMemoryException", "RuntimeException",              "IllegalCastException",
};

// Classes of the host's own that PluginNewInstance (and `new` in a call)
// makes as plain objects without instance data, so that a member declared
// with one can be given a value of it.
inline constexpr std::array<std::string_view, 3> kHostValueClasses = {"Date", "DateTime", "Dictionary"};

// Text-encoding codes of the host. A string made by REALBuildString has no
// known encoding and carries kEncodingUnspecified until REALSetStringEncoding
// tags it; converting from or to that code copies the bytes unchanged.
inline constexpr std::uint32_t kEncodingMacRoman = 0x0;
inline constexpr std::uint32_t kEncodingUTF16 = 0x100;
inline constexpr std::uint32_t kEncodingISOLatin1 = 0x201;
inline constexpr std::uint32_t kEncodingWindowsLatin1 = 0x500;
inline constexpr std::uint32_t kEncodingASCII = 0x600;
inline constexpr std::uint32_t kEncodingUnspecified = 0xFFFF;
inline constexpr std::uint32_t kEncodingUTF8 = 0x8000100;
inline constexpr std::uint32_t kEncodingUTF32 = 0xC000100;

// A native exception that a host entry throws back into the plug-in, or a
// processor fault it makes there.
enum class NativeFault {
  kNone,
  kBadAlloc,             // std::bad_alloc
  kBadArrayNewLength,    // std::bad_array_new_length whose what() is "bad array new length"
  kOutOfRange,           // std::out_of_range("index")
  kRangeError,           // std::range_error("range")
  kOverflowErrorEmpty,   // std::overflow_error("")
  kUnderflowError,       // std::underflow_error("underflow")
  kBadCast,              // std::bad_cast
  kPlainException,       // a plain std::exception whose what() is "Unknown exception"
  kNonStandard,          // an int
  kAccessViolation,      // a write through a null pointer: no C++ exception at all
};

// What a counted host call was: a resolver look-up, a call of an entry, or a
// request for a block of the platform's global memory (which tests that link
// the plug-in route through the Host).
enum class CountedKind { kLookUp, kCall, kPlatformBlock };

// How a planned host call fails.
enum class CallFailure {
  kMissing,  // the entry is gone from this call on: its look-ups yield null, its calls answer empty
  kEmpty,    // this one call answers empty: nil, 0 or false, null for a look-up, a refused block
  kThrow,    // this one call throws a native exception
};

// A failure planned at the `position`-th host call counted since
// Host::CountFromHere (1 is the first). With an `entry`, only the calls of
// that entry are counted for it (its look-ups are not).
struct PlannedFailure {
  std::size_t position = 1;
  CallFailure failure = CallFailure::kEmpty;
  NativeFault fault = NativeFault::kNone;  // what kThrow throws
  std::string entry;
};

// One host call counted since Host::CountFromHere, and how it failed.
struct CountedCall {
  std::string entry;  // the entry's name; "GlobalAlloc" for a platform block
  CountedKind kind = CountedKind::kCall;
  std::optional<CallFailure> failed;  // nullopt: answered normally
  bool operator==(const CountedCall&) const = default;
};

struct TraceEntry;

struct HostOptions {
  std::optional<double> version = kCurrentHostVersion;  // nullopt: no REALGetRBVersion; NaN allowed
  bool inRuntime = false;                                // a built application, not the IDE
  HostFlag runtimeFlag = 1;                              // the byte REALinRuntime answers then: any but 0
  bool nullResolver = false;                             // REALPluginMain gets null
  std::set<std::string> missingEntries;                  // the host lacks these entries
  std::map<std::string, int> absentForLookups;           // missing for the first N look-ups, then present
  std::map<std::string, std::string> environment;        // set in the process before REALPluginMain
  std::set<std::string> unsetEnvironment;                // removed before REALPluginMain
  // true: the Host takes the process's standard output and error (on Windows
  // the debugger output) while it lives, and hands what was written back as
  // lines (LogLines, CapturedLog, CapturedOutput). false, the default: the
  // test's own streams are left alone and those lines are empty.
  bool captureLog = false;
  std::filesystem::path copyFolder;                      // where the private copy goes; empty: the temporary folder
  // false: the library stays loaded when the Host ends, as the host itself
  // leaves its plug-ins (a plug-in thread may still run its code).
  bool unloadAtEnd = true;
  // Bounded record mode, for long runs: only the last N host calls and
  // raised exceptions are kept (none for 0), and the host holds no raised
  // exception object past the raise. Counts (CallCount, RaisedCount) stay
  // exact. nullopt: everything is kept.
  std::optional<std::size_t> recordWindow;
  bool trace = false;  // keep a TraceEntry of every host call and look-up (Host::Trace)
  // With trace: called as each entry is made, its answer not yet known, with
  // the host's lock held (it must not call the host), so that what ends the
  // process in the middle of a call still leaves every call up to it shown.
  std::function<void(const TraceEntry&)> traceBegun;
};

// One host call or resolver look-up as the host saw it.
struct TraceEntry {
  std::size_t position = 0;  // its place in the fault plan's count (0 when not counting)
  CountedKind kind = CountedKind::kCall;
  std::string entry;
  std::vector<std::string> arguments;  // as HostCall writes them: "s1", "o2", quoted bytes, numbers
  // As the host holds them: strings with their text, decoded from their
  // encoding, and the encoding; objects with their class; encoding codes by name.
  std::vector<std::string> shown;
  std::string result;  // the answer, shown the same way; "" for none; "throws ..." for a planned throw
  int thread = 0;      // 1 for the first thread that called the host, 2 for the next, ...
  std::optional<CallFailure> failed;  // how the fault plan failed it
  bool operator==(const TraceEntry&) const = default;
};

// A native exception that came out of plug-in code (REALPluginMain, a
// member, a constructor or a destructor): a host does not survive that. No
// std::exception, so that no handler of hostsim's own errors takes it.
struct EscapedException {
  std::string what;  // "std::bad_alloc (std::bad_alloc)", "an exception of no standard kind"
};

// One call into the host, with its arguments written out: handles as
// "s1"/"o2"/"a3" (or "nil"), texts quoted, numbers in decimal.
struct HostCall {
  std::string entry;
  std::vector<std::string> arguments;
  bool operator==(const HostCall&) const = default;
};

// Bytes as a HostCall argument writes them: in double quotes, with '"' and
// '\\' escaped and other bytes outside printable ASCII as \xHH; runs longer
// than 4096 bytes end in "...".
std::string QuotedBytes(std::string_view bytes);

struct StringInfo {
  std::string bytes;
  std::uint32_t encoding = 0;
  int references = 0;
  bool operator==(const StringInfo&) const = default;
};

struct ObjectInfo {
  std::string className;
  int references = 0;
  std::map<std::string, std::string> stringProperties;  // UTF-8; absent key: never set
  std::map<std::string, std::int64_t> integerProperties;
  std::set<std::string> nilProperties;                  // set to a nil string
};

struct RaisedException {
  std::string className;
  std::optional<std::string> message;  // UTF-8; nullopt when Message was set to nil or never set
  std::optional<std::int64_t> errorNumber;
  bool operator==(const RaisedException&) const = default;
};

struct ArrayInfo {
  std::int32_t elementType = 0;
  std::int64_t upperBound = 0;
  int references = 0;
  bool operator==(const ArrayInfo&) const = default;
};

// How a handle was mistreated: kept, given back once too often (by a release
// entry, or found gone when hostsim gives back what it handed over), or used
// (or released) after it was freed, or never made.
enum class LeakKind { kNeverReleased, kReleasedTwice, kUsedAfterRelease };

// One handle mistreated, as the host saw it.
struct Leak {
  LeakKind kind = LeakKind::kNeverReleased;
  std::string handle;  // "s3", "o2", "a1", or the text of a handle hostsim never made
  std::string entry;   // the entry (or test call) that made a kept handle; the one that misused any other
  std::string line;    // the one human-readable line: "s3 (string \"x\", UTF-8) made by ... was never released"
  bool operator==(const Leak&) const = default;
};

// What was handed to the plug-in and not given back, or given back wrongly.
struct LeakReport {
  std::vector<std::string> lines;  // one human-readable line per finding: leaks[i].line
  std::vector<Leak> leaks;
  bool Clean() const { return lines.empty(); }
};

// A value passed to or returned from a member; values compare with ==.
struct Nil {
  bool operator==(const Nil&) const = default;
};
struct ObjectRef {
  REALobjectHandle handle;
  bool operator==(const ObjectRef&) const = default;
};
// A string argument in a chosen encoding, its bytes as given (valid or not);
// a plain std::string is UTF-8.
struct EncodedText {
  std::string bytes;
  std::uint32_t encoding = kEncodingUTF8;
  bool operator==(const EncodedText&) const = default;
};
// Every integer type is std::int64_t (Currency its count of ten-thousandths,
// Ptr its address), Double and Single are double, CString and WString text
// std::string.
using Value = std::variant<Nil, std::int64_t, double, bool, std::string, ObjectRef, EncodedText>;

struct CallOutcome {
  std::string resultType;                 // declared result type, "" for none
  Value result;                           // Nil for none, nil object, or a nil string handle
  std::vector<RaisedException> raised;    // exceptions raised during the call
  std::string call;                       // the call as written: "Counter.Add(5)"
  std::string resultText;                 // the result written out: Currency with four decimals, Ptr as an address
  std::string Describe() const;           // one line, as the command-line tool prints it
};

using PluginMain = void (*)(void* (*resolver)(const char*));

}  // namespace hostsim

#endif  // HOSTSIM_LANGUAGE_OK
