// hostsim: the host's side of the plug-in interface, played for real.
//
// A Host loads a plug-in (a private copy of its file, so every Host gets a
// fresh plug-in with fresh process-wide values), hands REALPluginMain a
// resolver for the fifteen host entry points, and then keeps what the
// plug-in did: every host call in order, the look-ups per name, the interface
// level reported, the class records registered, the diagnostic lines, the
// strings and objects it made and released, and the exceptions raised.
//
// The entry points are plain C functions, so only one Host is active in a
// process at a time.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/host_entry_list.h"
#include "hostsim/records.h"

namespace hostsim {

inline constexpr double kCurrentHostVersion = 2025.01;

// The host's one-byte flag, as its entries answer it: non-zero is true.
using HostFlag = std::uint8_t;

// The type names that the rows of the host's entry list use.
namespace entry_types {
using REALstring = REALstringHandle;
using REALobject = REALobjectHandle;
using REALarray = REALarrayHandle;
using ClassRecord = const RawClass;
using hostsim::HostFlag;
}  // namespace entry_types

// The fifteen host entries that the resolver answers, by the host's names.
inline constexpr std::array kEntryNames = {
#define HOSTSIM_ENTRY_NAME(name, result, parameters) std::string_view{#name},
    DORVANE_HOST_ENTRIES(HOSTSIM_ENTRY_NAME)
#undef HOSTSIM_ENTRY_NAME
};

// Exception classes that PluginNewInstance makes besides the registered ones.
inline constexpr std::array<std::string_view, 6> kHostExceptionClasses = {
    "NilObjectException",   "UnsupportedOperationException", "OutOfBoundsException",
    "OutOfMemoryException", "RuntimeException",              "IllegalCastException",
};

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

// A native exception that a host entry throws back into the plug-in.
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
};

struct HostOptions {
  std::optional<double> version = kCurrentHostVersion;  // nullopt: no REALGetRBVersion; NaN allowed
  bool inRuntime = false;                                // a built application, not the IDE
  bool nullResolver = false;                             // REALPluginMain gets null
  std::set<std::string> missingEntries;                  // the host lacks these entries
  std::map<std::string, int> absentForLookups;           // missing for the first N look-ups, then present
  std::map<std::string, std::string> environment;        // set in the process before REALPluginMain
  std::set<std::string> unsetEnvironment = {"ZVKDEBUG"}; // removed before REALPluginMain
  bool captureLog = true;                                // false: fd 2 is left alone, LogLines() stays empty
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

// What was handed to the plug-in and not given back, or given back wrongly.
struct LeakReport {
  std::vector<std::string> lines;  // one human-readable line per finding
  bool Clean() const { return lines.empty(); }
};

// A value passed to or returned from a member.
struct Nil {};
struct ObjectRef { REALobjectHandle handle; };
using Value = std::variant<Nil, std::int64_t, double, bool, std::string, ObjectRef>;

struct CallOutcome {
  std::string resultType;                 // declared result type, "" for none
  Value result;                           // Nil for none, nil object, or a nil string handle
  std::vector<RaisedException> raised;    // exceptions raised during the call
  std::string call;                       // the call as written: "NSCalendarZVK.dateFromComponents(nil)"
  std::string resultText;                 // the result written out; objects and arrays before release
  std::string Describe() const;           // one line, as the command-line tool prints it
};

using PluginMain = void (*)(void* (*resolver)(const char*));

class Host {
 public:
  explicit Host(HostOptions options = {});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Loads a private copy of the plug-in file and calls its REALPluginMain.
  // On failure returns one line saying what was wrong (no such file, not a
  // loadable library with the loader's reason, no REALPluginMain).
  std::optional<std::string> Load(const std::filesystem::path& plugin);

  // Calls an in-process REALPluginMain, for tests that link the plug-in.
  void Start(PluginMain pluginMain);

  // Calls REALPluginMain once more, as a second start-up in one process.
  void StartAgain();

  // Makes the host able to answer entry look-ups before any REALPluginMain,
  // for tests that call the plug-in's internals directly with Resolver().
  static void* Resolve(const char* entryName);

  // --- What the plug-in did ---
  std::optional<std::int32_t> ReportedLevel() const;   // argument of RegisterPluginVersion
  std::vector<std::string> LogLines() const;           // debugger-output lines, in order
  std::vector<HostCall> Calls() const;                 // every call into the host, in order
  std::vector<HostCall> CallsTo(std::string_view entry) const;
  void ClearRecord();                                  // forget calls, look-ups and log lines so far
  int LookUps(std::string_view entry) const;           // resolver look-ups of that name
  int LookUpsTotal() const;                            // resolver look-ups of any name
  const std::vector<RegisteredClass>& Classes() const; // records handed to PluginRegisterClass, in order
  const RegisteredClass* FindClass(std::string_view name) const;

  // --- Host values ---
  REALstringHandle NewString(std::string_view bytes, std::uint32_t encoding);  // held by the test
  std::optional<StringInfo> String(REALstringHandle string) const;
  std::optional<std::string> StringAsUTF8(REALstringHandle string) const;
  void ReleaseString(REALstringHandle string);
  REALobjectHandle NewInstance(std::string_view className);  // a registered class runs its constructor
  std::optional<ObjectInfo> Object(REALobjectHandle object) const;
  std::int64_t& Handle(REALobjectHandle object);              // the 64-bit word at byte 48
  void ReleaseObject(REALobjectHandle object);
  std::optional<ArrayInfo> Array(REALarrayHandle array) const;
  void ReleaseArray(REALarrayHandle array);                   // gives back a member's array result
  std::vector<RaisedException> RaisedExceptions() const;
  std::size_t RaisedCount() const;                     // exceptions raised so far, from any thread
  // Those raised by the calling thread from index `first` on (all of them
  // after a clear made the record shorter than `first`).
  std::vector<RaisedException> RaisedOnThisThreadSince(std::size_t first) const;
  void ClearRaisedExceptions();

  // --- Faults ---
  void SetFault(std::string_view entry, NativeFault fault);  // the entry throws it on every call

  // --- Members ---
  // Calls a registered member as the host would: instance members on a new
  // instance (whose Handle is set first when given), with the arguments
  // converted to the declared parameter types. Properties are read by name;
  // `assign` writes a property or a method's setter instead. A member is
  // named by name (with "#N" for the N-th member of that name) or by its full
  // declaration; a member that does not exist or arguments that do not fit it
  // throw std::invalid_argument saying so.
  CallOutcome Call(std::string_view className, std::string_view member,
                   const std::vector<Value>& arguments = {},
                   std::optional<std::int64_t> handle = std::nullopt);
  CallOutcome Assign(std::string_view className, std::string_view member, const Value& value,
                     std::optional<std::int64_t> handle = std::nullopt);

  // Parses and runs 'Class.member(args)' with literal arguments: nil,
  // integers, doubles, "quoted strings", True/False, `new Class`. Returns
  // nullopt and an error line when the text does not parse or names no
  // registered member.
  std::optional<CallOutcome> CallExpression(std::string_view expression, std::string& error,
                                            std::optional<std::int64_t> handle = std::nullopt);

  // Strings, objects and arrays handed to the plug-in and not released,
  // released twice, or unknown handles released. The test's own values count
  // once they are released.
  //
  // Each reference an entry hands out (REALBuildString, REALBuildStringWith-
  // Encoding, REALConvertString, PluginNewInstance, the array entry) must come
  // back exactly once: through REALUnlockString / REALUnlockObject, or as a
  // member's result that the caller gives back (ReleaseString, ReleaseObject,
  // ReleaseArray). hostsim's own references (a string held as a property, a
  // raised exception) are not the plug-in's to give back: a release that would
  // take one is refused and reported. So is a release, or any use, of a handle
  // already freed or never made. Values made with NewString / NewInstance are
  // the test's: left unreleased they are not findings.
  LeakReport Leaks() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace hostsim
