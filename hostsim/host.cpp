// The Host: loading and starting a plug-in, and what tests read back from it.
#include "hostsim/host.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "hostsim/encodings.h"
#include "hostsim/host_state.h"
#include "hostsim/platform/platform.h"
#include "hostsim/plugin_loader.h"

namespace hostsim {

namespace {

std::optional<std::string> CurrentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void SaveOnce(HostState& state, const std::string& name) {
  if (!state.savedEnvironment.contains(name)) state.savedEnvironment[name] = CurrentValue(name);
}

// Sets the environment the options ask for, remembering what it was.
void ApplyEnvironment(HostState& state) {
  if (state.environmentApplied) return;
  state.environmentApplied = true;
  for (const auto& name : state.options.unsetEnvironment) {
    SaveOnce(state, name);
    platform::SetEnvironmentValue(name, std::nullopt);
  }
  for (const auto& [name, value] : state.options.environment) {
    SaveOnce(state, name);
    platform::SetEnvironmentValue(name, value);
  }
}

void RestoreEnvironment(HostState& state) {
  for (const auto& [name, value] : state.savedEnvironment) platform::SetEnvironmentValue(name, value);
}

void RunPluginMain(HostState& state, void* (*resolver)(const char*)) {
  ApplyEnvironment(state);
  {
    std::lock_guard lock(state.mutex);
    state.starting = true;
  }
  try {
    state.pluginMain(state.options.nullResolver ? nullptr : resolver);
  } catch (...) {
    {
      std::lock_guard lock(state.mutex);
      state.starting = false;
      state.started = true;
    }
    RethrowAsEscaped();
  }
  std::lock_guard lock(state.mutex);
  state.starting = false;
  state.started = true;
}

void ReleaseHeld(HostState& state, std::vector<REALobjectHandle> HostState::*list) {
  std::vector<REALobjectHandle> held;
  {
    std::lock_guard lock(state.mutex);
    held.swap(state.*list);
  }
  for (REALobjectHandle object : held) ReleaseObjectReference(state, object, "the host", true);
}

void ReleaseRaisedObjects(HostState& state) { ReleaseHeld(state, &HostState::raisedObjects); }

}  // namespace

void RethrowAsEscaped() {
  try {
    throw;
  } catch (const EscapedException&) {
    throw;
  } catch (const std::exception& escaped) {
    throw EscapedException{"a std::exception (" + std::string(escaped.what()) + ")"};
  } catch (...) {
    throw EscapedException{"an exception of no standard kind"};
  }
}

Host::Host(HostOptions options) : state_(std::make_unique<State>(std::move(options))) {
  state_->previousActive = gActiveState.exchange(state_.get());
}

Host::~Host() {
  ReleaseRaisedObjects(*state_);
  ReleaseHeld(*state_, &HostState::heldResults);
  FreeAllObjects(*state_);
  SwitchActiveState(state_->previousActive);  // from here on a plug-in thread's calls answer empty
  RestoreEnvironment(*state_);
  if (state_->options.unloadAtEnd) UnloadPluginCopy(state_->library, state_->keptCopy);
}

std::optional<std::string> Host::Load(const std::filesystem::path& plugin) {
  if (state_->pluginMain) return "a plug-in is loaded already";
  auto loaded = LoadPluginCopy(plugin, state_->options.copyFolder);
  if (auto* failure = std::get_if<std::string>(&loaded)) return *failure;
  state_->library = std::get<LoadedPlugin>(loaded).library;
  state_->keptCopy = std::get<LoadedPlugin>(loaded).keptCopy;
  state_->pluginMain = std::get<LoadedPlugin>(loaded).pluginMain;
  RunPluginMain(*state_, &Host::Resolve);
  state_->log.EndLines();
  return std::nullopt;
}

void Host::Start(PluginMain pluginMain) {
  state_->pluginMain = pluginMain;
  if (pluginMain) RunPluginMain(*state_, &Host::Resolve);
}

void Host::StartAgain() {
  if (state_->pluginMain) RunPluginMain(*state_, &Host::Resolve);
}

std::optional<std::int32_t> Host::ReportedLevel() const {
  std::lock_guard lock(state_->mutex);
  return state_->reportedLevel;
}

std::vector<std::string> Host::LogLines() const { return state_->log.Lines(); }

CapturedLines Host::CapturedLog() const { return state_->log.Log(); }

CapturedLines Host::CapturedOutput() const { return state_->log.Output(); }

void Host::EndPartialLines() { state_->log.EndLines(); }

std::vector<HostCall> Host::Calls() const {
  std::lock_guard lock(state_->mutex);
  return {state_->calls.begin(), state_->calls.end()};
}

std::uint64_t Host::CallCount(std::string_view entry) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->callCounts.find(entry);
  return found == state_->callCounts.end() ? 0 : found->second;
}

std::vector<HostCall> Host::CallsTo(std::string_view entry) const {
  std::lock_guard lock(state_->mutex);
  std::vector<HostCall> calls;
  for (const auto& call : state_->calls) {
    if (call.entry == entry) calls.push_back(call);
  }
  return calls;
}

void Host::ClearRecord() {
  state_->log.Clear();
  std::lock_guard lock(state_->mutex);
  state_->calls.clear();
  state_->callCounts.clear();
  state_->lookUps.clear();
}

int Host::LookUps(std::string_view entry) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->lookUps.find(entry);
  return found == state_->lookUps.end() ? 0 : found->second;
}

int Host::LookUpsTotal() const {
  std::lock_guard lock(state_->mutex);
  int total = 0;
  for (const auto& [name, count] : state_->lookUps) total += count;
  return total;
}

std::vector<std::string> Host::UnplayedLookUps() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> names;
  for (const auto& [name, count] : state_->lookUps) {
    if (std::find(kEntryNames.begin(), kEntryNames.end(), name) == kEntryNames.end()) names.push_back(name);
  }
  return names;
}

const std::vector<RegisteredClass>& Host::Classes() const { return state_->classes; }

std::vector<std::string> Host::LateRegistrations() const {
  std::lock_guard lock(state_->mutex);
  return {state_->lateRegistrations.begin(), state_->lateRegistrations.end()};
}

const RegisteredClass* Host::FindClass(std::string_view name) const {
  for (const auto& registered : state_->classes) {
    if (registered.name == name) return &registered;
  }
  return nullptr;
}

REALstringHandle Host::NewString(std::string_view bytes, std::uint32_t encoding) {
  std::lock_guard lock(state_->mutex);
  return AddString(*state_, std::string(bytes), encoding, Owner::kTest, "NewString");
}

std::optional<StringInfo> Host::String(REALstringHandle string) const {
  std::lock_guard lock(state_->mutex);
  const StringRecord* record = FindString(*state_, string);
  if (!record) return std::nullopt;
  return StringInfo{record->bytes, record->encoding, record->references};
}

std::optional<std::string> Host::StringAsUTF8(REALstringHandle string) const {
  std::optional<StringInfo> info = String(string);
  if (!info) return std::nullopt;
  return ConvertBytes(info->bytes, info->encoding, kEncodingUTF8);
}

void Host::ReleaseString(REALstringHandle string) {
  std::lock_guard lock(state_->mutex);
  ReleaseStringReference(*state_, string, "ReleaseString");
}

REALobjectHandle Host::NewInstance(std::string_view className) {
  return CreateObject(*state_, className, Owner::kTest, "NewInstance");
}

std::optional<ObjectInfo> Host::Object(REALobjectHandle object) const {
  std::lock_guard lock(state_->mutex);
  const ObjectRecord* record = FindObject(*state_, object);
  if (!record) return std::nullopt;
  ObjectInfo info;
  info.className = record->className;
  info.references = record->references;
  info.integerProperties = record->integerProperties;
  for (const auto& [name, handle] : record->stringProperties) {
    const StringRecord* string = FindString(*state_, handle);
    if (!string) {
      info.nilProperties.insert(name);
      continue;
    }
    info.stringProperties[name] =
        ConvertBytes(string->bytes, string->encoding, kEncodingUTF8).value_or(string->bytes);
  }
  return info;
}

std::int64_t& Host::Handle(REALobjectHandle object) {
  std::lock_guard lock(state_->mutex);
  const ObjectRecord* record = FindObject(*state_, object);
  if (!record) throw std::invalid_argument("Handle of an object hostsim does not hold");
  if (record->size < kObjectHeaderBytes + sizeof(std::int64_t)) {
    throw std::invalid_argument("Handle of an object without 8 bytes of instance data");
  }
  return *reinterpret_cast<std::int64_t*>(record->memory + kObjectHeaderBytes);
}

void Host::ReleaseObject(REALobjectHandle object) { ReleaseObjectReference(*state_, object, "ReleaseObject"); }

void Host::HoldResult(REALobjectHandle object) {
  std::lock_guard lock(state_->mutex);
  ObjectRecord* record = FindObject(*state_, object);
  if (record == nullptr || record->references - record->hostReferences <= 0) return;  // nothing handed over
  ++record->hostReferences;
  state_->heldResults.push_back(object);
}

std::optional<ArrayInfo> Host::Array(REALarrayHandle array) const {
  std::lock_guard lock(state_->mutex);
  auto id = ArrayIdOf(array);
  auto found = id ? state_->arrays.find(*id) : state_->arrays.end();
  if (found == state_->arrays.end()) return std::nullopt;
  return ArrayInfo{found->second.elementType, found->second.upperBound, found->second.references};
}

void Host::ReleaseArray(REALarrayHandle array) {
  std::lock_guard lock(state_->mutex);
  ReleaseArrayReference(*state_, array, "ReleaseArray");
}

std::vector<RaisedException> Host::RaisedExceptions() const {
  std::lock_guard lock(state_->mutex);
  return {state_->raised.begin(), state_->raised.end()};
}

std::size_t Host::RaisedCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->raisedDropped + state_->raised.size();
}

std::vector<RaisedException> Host::RaisedOnThisThreadSince(std::size_t first) const {
  std::lock_guard lock(state_->mutex);
  std::size_t dropped = state_->raisedDropped;
  if (first > dropped + state_->raised.size()) first = 0;  // the record was cleared meanwhile
  std::vector<RaisedException> found;
  for (std::size_t i = std::max(first, dropped) - dropped; i < state_->raised.size(); ++i) {
    if (state_->raisedOn[i] == std::this_thread::get_id()) found.push_back(state_->raised[i]);
  }
  return found;
}

void Host::ClearRaisedExceptions() {
  ReleaseRaisedObjects(*state_);
  std::lock_guard lock(state_->mutex);
  state_->raised.clear();
  state_->raisedOn.clear();
  state_->raisedDropped = 0;
}

void Host::SetFault(std::string_view entry, NativeFault fault) {
  std::lock_guard lock(state_->mutex);
  if (fault == NativeFault::kNone) {
    if (auto found = state_->faults.find(entry); found != state_->faults.end()) state_->faults.erase(found);
  } else {
    state_->faults[std::string(entry)] = fault;
  }
}

void Host::CountFromHere() {
  std::lock_guard lock(state_->mutex);
  hostsim::CountFromHere(state_->plan);
}

void Host::PlanFailure(const PlannedFailure& failure) {
  std::lock_guard lock(state_->mutex);
  state_->plan.failures.push_back(failure);
}

void Host::ClearPlan() {
  std::lock_guard lock(state_->mutex);
  hostsim::ClearPlan(state_->plan);
}

std::vector<TraceEntry> Host::Trace() const {
  std::lock_guard lock(state_->mutex);
  return state_->trace;
}

std::vector<CountedCall> Host::CountedCalls() const {
  std::lock_guard lock(state_->mutex);
  return state_->plan.record;
}

LeakReport Host::Leaks() const {
  std::lock_guard lock(state_->mutex);
  LeakReport report;
  report.leaks = LeakFindings(*state_);
  for (const Leak& leak : report.leaks) report.lines.push_back(leak.line);
  return report;
}

}  // namespace hostsim
