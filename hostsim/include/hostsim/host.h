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
// process at a time. They may be called from any thread at any time: once
// the Host has ended they answer empty.
#pragma once

#include "hostsim/language.h"
#if HOSTSIM_LANGUAGE_OK

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostsim/output_lines.h"
#include "hostsim/vocabulary.h"

namespace hostsim {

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

  // --- What the plug-in did ---
  std::optional<std::int32_t> ReportedLevel() const;   // argument of RegisterPluginVersion
  std::vector<std::string> LogLines() const;           // debugger-output lines, in order
  CapturedLines CapturedLog() const;                   // the same, with what their bound left out
  CapturedLines CapturedOutput() const;                // the plug-in's standard output as lines
  void EndPartialLines();                              // a partial last line of each stream becomes a line
  std::vector<HostCall> Calls() const;                 // every call into the host, in order
  std::vector<HostCall> CallsTo(std::string_view entry) const;
  std::uint64_t CallCount(std::string_view entry) const;  // every call to that entry, kept in the record or not
  void ClearRecord();                                  // forget calls, look-ups and log lines so far
  int LookUps(std::string_view entry) const;           // resolver look-ups of that name
  int LookUpsTotal() const;                            // resolver look-ups of any name
  // Names the plug-in looked up that are no entry hostsim plays (kEntryNames),
  // in name order: each got null, as a host without that entry answers, so
  // the plug-in's paths that need one are not exercised.
  std::vector<std::string> UnplayedLookUps() const;
  // Records handed to PluginRegisterClass, in order: once REALPluginMain has
  // returned, the list no longer changes (a test that calls the plug-in's
  // registration without REALPluginMain registers at any time).
  const std::vector<RegisteredClass>& Classes() const;
  // Names of the classes registered outside REALPluginMain (from a thread of
  // the plug-in's, after it returned), which the host refuses.
  std::vector<std::string> LateRegistrations() const;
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
  void ReleaseArray(REALarrayHandle array);
  std::vector<RaisedException> RaisedExceptions() const;  // those kept
  std::size_t RaisedCount() const;                     // exceptions raised so far, from any thread, kept or not
  // Those raised by the calling thread from index `first` on (all of them
  // after a clear made the record shorter than `first`).
  std::vector<RaisedException> RaisedOnThisThreadSince(std::size_t first) const;
  void ClearRaisedExceptions();

  // --- Faults ---
  void SetFault(std::string_view entry, NativeFault fault);  // the entry throws it on every call

  // The k-th host call of a scenario, counted from a point the test chooses.
  // Every look-up through the resolver, every entry call and every platform
  // block request counts. A planned failure takes the place of a SetFault.
  void CountFromHere();                        // counts from zero again; turns counting on
  void PlanFailure(const PlannedFailure& failure);
  void ClearPlan();                            // no failures; missing entries come back
  std::vector<CountedCall> CountedCalls() const;  // since CountFromHere, in order

  // Every host call and look-up so far, with its answer and thread, when
  // HostOptions::trace is on.
  std::vector<TraceEntry> Trace() const;

  // --- Members ---
  // Calls a registered member as the host would: instance members on a new
  // instance (whose Handle is set first when given), with the arguments
  // converted to the declared parameter types. Properties are read by name;
  // Assign writes a property or a method's setter instead. A member is
  // named by name (with "#N" for the N-th member of that name) or by its full
  // declaration; a member that does not exist or arguments that do not fit it
  // throw std::invalid_argument saying so.
  //
  // Results: a string comes back as its text and an array as its
  // description; Call gives both back to the plug-in's count itself. An
  // object result (ObjectRef) is held by the Host until the Host ends: the
  // caller may read it, call members on it and pass it on, and does not
  // release it (a ReleaseObject of it is refused and reported).
  CallOutcome Call(std::string_view className, std::string_view member,
                   const std::vector<Value>& arguments = {},
                   std::optional<std::int64_t> handle = std::nullopt);
  CallOutcome Assign(std::string_view className, std::string_view member, const Value& value,
                     std::optional<std::int64_t> handle = std::nullopt);
  // The same on an instance the caller has (from NewInstance or an object
  // result), so that one member sees what another set: a property assigned,
  // then a method called on that instance. Its class is the instance's own.
  CallOutcome CallOn(REALobjectHandle instance, std::string_view member, const std::vector<Value>& arguments = {});
  CallOutcome AssignOn(REALobjectHandle instance, std::string_view member, const Value& value);

  // Parses and runs 'Class.member(args)' with literal arguments: nil,
  // integers, doubles, "quoted strings", True/False, `new Class`. Returns
  // nullopt and an error line when the text does not parse or names no
  // registered member.
  std::optional<CallOutcome> CallExpression(std::string_view expression, std::string& error,
                                            std::optional<std::int64_t> handle = std::nullopt);
  // The same on an instance the caller has, as CallOn runs a member: an
  // instance member runs on `instance` (of the expression's class or one
  // under it), so that calls from many threads can share one instance.
  std::optional<CallOutcome> CallExpressionOn(REALobjectHandle instance, std::string_view expression,
                                              std::string& error);

  // Strings, objects and arrays handed to the plug-in and not released,
  // released twice, or unknown handles released. The test's own values count
  // once they are released.
  //
  // Each reference an entry hands out (REALBuildString, REALBuildStringWith-
  // Encoding, REALConvertString, PluginNewInstance, the array entry) must come
  // back exactly once: through REALUnlockString / REALUnlockObject, or as a
  // member's result (which Call takes, see above). hostsim's own references
  // (a string held as a property, a raised exception, an object result) are
  // not the plug-in's to give back: a release that would take one is refused
  // and reported. So is a release, or any use, of a handle already freed or
  // never made. Values made with NewString / NewInstance are the test's, given
  // back with ReleaseString / ReleaseObject: left unreleased they are not
  // findings.
  LeakReport Leaks() const;

 private:
  friend struct LinkedPlugin;  // hostsim's own tests of a plug-in linked in (linked_plugin.h)

  // The resolver handed to REALPluginMain.
  static void* Resolve(const char* entryName);
  // A platform block request of `bytes`, counted like a host call: false
  // when the plan refuses it; true while no Host is alive.
  static bool AdmitPlatformBlock(std::int64_t bytes);

  CallOutcome CallMember(std::string_view className, std::string_view member, const std::vector<Value>& arguments,
                         std::optional<std::int64_t> handle, REALobjectHandle instance);
  CallOutcome AssignMember(std::string_view className, std::string_view member, const Value& value,
                           std::optional<std::int64_t> handle, REALobjectHandle instance);
  void HoldResult(REALobjectHandle object);  // the caller's reference becomes the Host's
  std::optional<CallOutcome> RunExpression(std::string_view expression, std::string& error,
                                           std::optional<std::int64_t> handle, REALobjectHandle instance);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace hostsim

#endif  // HOSTSIM_LANGUAGE_OK
