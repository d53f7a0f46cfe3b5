// A minimal Windows host that loads the real dorvane.dll, answers its host entries and checks what it sees.
//   smoke_host.exe PATH\TO\dorvane.dll [VERSION]   (VERSION with two decimals, default 2019.02)
// One line per check; the exit status is 1 when any check fails.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/records.h"

namespace {

constexpr std::uint32_t kEncodingUTF8 = 0x08000100;
constexpr std::uint32_t kEncodingUnknown = 0xFFFF;

// ---- Host records behind the handles -------------------------------------------------------

struct HostString {
  std::string bytes;
  std::uint32_t encoding;
  const char* madeBy;  // the entry that created it
  int unlocks = 0;
};

struct ObjectInfo {
  std::string className;
  bool madeForPlugin;  // created through PluginNewInstance, so the plug-in must release it
  int unlocks = 0;
  std::vector<std::pair<std::string, HostString*>> stringProperties;
  std::vector<std::pair<std::string, std::int64_t>> integerProperties;
};

// The plug-in reads instance data at byte 48 of the object, so the header is exactly 48 bytes.
struct HostObject {
  ObjectInfo* info;
  unsigned char headerRest[40];
  alignas(16) unsigned char data[64];
};
static_assert(offsetof(HostObject, data) == 48);

struct HostArray {
  std::int32_t elementType;
  std::int64_t upperBound;
};

// The host's class record as hostsim declares it, with its offsets proven there.
using ClassRecord = hostsim::RawClass;

// ---- What the host observed -----------------------------------------------------------------

double gVersion = 2019.02;
std::vector<std::int32_t> gReportedLevels;
std::vector<const ClassRecord*> gRegistered;
std::vector<std::unique_ptr<HostString>> gStrings;
std::vector<std::unique_ptr<ObjectInfo>> gObjectInfos;
std::vector<std::unique_ptr<HostObject>> gObjects;
std::vector<std::unique_ptr<HostArray>> gArrays;
std::vector<HostObject*> gRaised;
std::vector<std::string> gFaults;      // misuse of a handle, seen inside an entry
std::vector<std::string> gUnknownEntries;
std::vector<std::string> gDebugLines;  // each OutputDebugStringA call, bytes as passed

HostString* FindString(const void* handle) {
  for (auto& s : gStrings)
    if (s.get() == handle) return s.get();
  return nullptr;
}

HostObject* FindObject(const void* handle) {
  for (auto& o : gObjects)
    if (o.get() == handle) return o.get();
  return nullptr;
}

const ClassRecord* FindClass(const char* name) {
  for (auto* record : gRegistered)
    if (record->name && std::strcmp(record->name, name) == 0) return record;
  return nullptr;
}

HostObject* MakeObject(const char* className, bool forPlugin) {
  gObjectInfos.push_back(std::make_unique<ObjectInfo>(ObjectInfo{className, forPlugin, 0, {}, {}}));
  gObjects.push_back(std::make_unique<HostObject>());
  HostObject* object = gObjects.back().get();
  std::memset(object, 0, sizeof *object);
  object->info = gObjectInfos.back().get();
  return object;
}

HostString* MakeString(const void* bytes, std::int32_t count, std::uint32_t encoding, const char* madeBy) {
  std::string text;
  if (bytes && count > 0) text.assign(static_cast<const char*>(bytes), static_cast<std::size_t>(count));
  gStrings.push_back(std::make_unique<HostString>(HostString{std::move(text), encoding, madeBy, 0}));
  return gStrings.back().get();
}

// ---- The host entries, with the C signatures the plug-in calls them by ----------------------

double REALGetRBVersion() { return gVersion; }

void RegisterPluginVersion(std::int32_t level) { gReportedLevels.push_back(level); }

void PluginRegisterClass(const ClassRecord* record) { gRegistered.push_back(record); }

std::uint8_t REALinRuntime() { return 0; }  // the development environment

HostString* REALBuildString(const void* bytes, std::int32_t count) {
  return MakeString(bytes, count, kEncodingUnknown, "REALBuildString");
}

HostString* REALBuildStringWithEncoding(const void* bytes, std::int32_t count, std::uint32_t encoding) {
  return MakeString(bytes, count, encoding, "REALBuildStringWithEncoding");
}

void REALSetStringEncoding(HostString* string, std::uint32_t encoding) {
  if (HostString* s = FindString(string)) s->encoding = encoding;
  else gFaults.push_back("REALSetStringEncoding on an unknown string");
}

HostString* REALConvertString(HostString* string, std::uint32_t encoding) {
  HostString* s = FindString(string);
  if (!s) {
    gFaults.push_back("REALConvertString on an unknown string");
    return nullptr;
  }
  std::string bytes = s->bytes;  // copied first: MakeString may move the records
  return MakeString(bytes.data(), static_cast<std::int32_t>(bytes.size()), encoding, "REALConvertString");
}

void REALUnlockString(HostString* string) {
  if (HostString* s = FindString(string)) ++s->unlocks;
  else gFaults.push_back("REALUnlockString on an unknown string");
}

HostObject* PluginNewInstance(const char* className) {
  static const char* const kExceptionClasses[] = {"NilObjectException", "UnsupportedOperationException",
                                                  "OutOfBoundsException", "OutOfMemoryException",
                                                  "RuntimeException", "IllegalCastException"};
  if (!className) return nullptr;
  bool known = FindClass(className) != nullptr;
  for (const char* name : kExceptionClasses) known = known || std::strcmp(name, className) == 0;
  return known ? MakeObject(className, true) : nullptr;
}

std::uint8_t REALSetPropValueString(HostObject* object, const char* name, HostString* value) {
  HostObject* o = FindObject(object);
  if (!o || !name || (value && !FindString(value))) {
    gFaults.push_back("REALSetPropValueString with an unknown handle");
    return 0;
  }
  o->info->stringProperties.emplace_back(name, value);
  return 1;
}

std::uint8_t REALSetPropValueInteger(HostObject* object, const char* name, std::int64_t value) {
  HostObject* o = FindObject(object);
  if (!o || !name) {
    gFaults.push_back("REALSetPropValueInteger with an unknown handle");
    return 0;
  }
  o->info->integerProperties.emplace_back(name, value);
  return 1;
}

void RuntimeRaiseException(HostObject* object) {
  if (HostObject* o = FindObject(object)) gRaised.push_back(o);
  else gFaults.push_back("RuntimeRaiseException with an unknown object");
}

void REALUnlockObject(HostObject* object) {
  if (HostObject* o = FindObject(object)) ++o->info->unlocks;
  else gFaults.push_back("REALUnlockObject on an unknown object");
}

HostArray* RuntimeArrayCreateSingleDimBoundedArray(std::int32_t elementType, std::int64_t upperBound) {
  gArrays.push_back(std::make_unique<HostArray>(HostArray{elementType, upperBound}));
  return gArrays.back().get();
}

template <typename F>
void* Address(F function) {
  return reinterpret_cast<void*>(function);
}

void* Resolve(const char* name) {
  struct Entry {
    const char* name;
    void* address;
  };
  const Entry entries[] = {
      {"REALGetRBVersion", Address(REALGetRBVersion)},
      {"RegisterPluginVersion", Address(RegisterPluginVersion)},
      {"PluginRegisterClass", Address(PluginRegisterClass)},
      {"REALinRuntime", Address(REALinRuntime)},
      {"REALBuildString", Address(REALBuildString)},
      {"REALBuildStringWithEncoding", Address(REALBuildStringWithEncoding)},
      {"REALSetStringEncoding", Address(REALSetStringEncoding)},
      {"REALConvertString", Address(REALConvertString)},
      {"REALUnlockString", Address(REALUnlockString)},
      {"PluginNewInstance", Address(PluginNewInstance)},
      {"REALSetPropValueString", Address(REALSetPropValueString)},
      {"REALSetPropValueInteger", Address(REALSetPropValueInteger)},
      {"RuntimeRaiseException", Address(RuntimeRaiseException)},
      {"REALUnlockObject", Address(REALUnlockObject)},
      {"RuntimeArrayCreateSingleDimBoundedArray", Address(RuntimeArrayCreateSingleDimBoundedArray)},
  };
  if (!name) return nullptr;
  for (const Entry& entry : entries)
    if (std::strcmp(entry.name, name) == 0) return entry.address;
  gUnknownEntries.emplace_back(name);
  return nullptr;
}

// OutputDebugStringA raises DBG_PRINTEXCEPTION_C with the length (terminator included) and the
// address of the text; continuing execution takes the line without any debugger.
LONG CALLBACK CaptureDebugString(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  if (record->ExceptionCode != DBG_PRINTEXCEPTION_C || record->NumberParameters < 2)
    return EXCEPTION_CONTINUE_SEARCH;
  const auto* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
  const auto length = static_cast<std::size_t>(record->ExceptionInformation[0]);
  gDebugLines.emplace_back(text ? std::string(text, length) : std::string());
  return EXCEPTION_CONTINUE_EXECUTION;
}

// ---- Checks ---------------------------------------------------------------------------------

int gFailures = 0;

void Check(bool passed, const std::string& what) {
  std::printf("%s: %s\n", passed ? "PASS" : "FAIL", what.c_str());
  if (!passed) ++gFailures;
}

std::string Quoted(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    }
  }
  return out + "\"";
}

bool StartsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void CheckClass(const char* name, std::uint64_t properties, std::uint64_t methods,
                std::uint64_t sharedMethods) {
  const ClassRecord* r = FindClass(name);
  if (!r) {
    Check(false, std::string(name) + " registered");
    return;
  }
  char line[256];
  std::snprintf(line, sizeof line,
                "%s: version %u (want 13), dataSize %llu (want 16), %llu properties (want %llu), "
                "%llu methods (want %llu), %llu shared methods (want %llu)",
                name, r->version, static_cast<unsigned long long>(r->dataSize),
                static_cast<unsigned long long>(r->propertyCount), static_cast<unsigned long long>(properties),
                static_cast<unsigned long long>(r->methodCount), static_cast<unsigned long long>(methods),
                static_cast<unsigned long long>(r->sharedMethodCount),
                static_cast<unsigned long long>(sharedMethods));
  Check(r->version == 13 && r->dataSize == 16 && r->propertyCount == properties && r->methodCount == methods &&
            r->sharedMethodCount == sharedMethods,
        line);
}

template <typename To>
To FunctionAt(void* address) {
  return reinterpret_cast<To>(address);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: smoke_host PATH\\TO\\dorvane.dll [VERSION]\n");
    return 2;
  }
  const std::string versionText = argc == 3 ? argv[2] : "2019.02";
  gVersion = std::strtod(versionText.c_str(), nullptr);
  if (!(gVersion >= 2013.04)) {
    std::fprintf(stderr, "this host expects a version of 2013.04 or later (interface level 13)\n");
    return 2;
  }
  const bool dateTimeMembers = gVersion >= 2019.02;
  std::printf("host version %s\n", versionText.c_str());

  AddVectoredExceptionHandler(1, CaptureDebugString);

  // Both environments: the Win32 block and the C runtime's copy that getenv reads.
  SetEnvironmentVariableA("ZVKDEBUG", "1");
  _putenv("ZVKDEBUG=1");

  std::string path = argv[1];
  for (char& c : path)
    if (c == '/') c = '\\';
  std::wstring widePath(path.size() + 1, L'\0');
  widePath.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath.data(), static_cast<int>(widePath.size()))));
  HMODULE library = LoadLibraryW(widePath.c_str());
  Check(library != nullptr, "LoadLibraryW " + path);
  if (!library) return 1;
  using PluginMain = void (*)(void* (*)(const char*));
  auto pluginMain =
      reinterpret_cast<PluginMain>(reinterpret_cast<void (*)()>(GetProcAddress(library, "REALPluginMain")));
  Check(pluginMain != nullptr, "GetProcAddress REALPluginMain");
  if (!pluginMain) return 1;

  pluginMain(Resolve);

  // Level and registration.
  Check(gReportedLevels.size() == 1 && gReportedLevels[0] == 13,
        "RegisterPluginVersion called once with 13 (got " + std::to_string(gReportedLevels.size()) + " calls" +
            (gReportedLevels.empty() ? std::string() : ", first " + std::to_string(gReportedLevels[0])) + ")");
  std::string order;
  for (auto* record : gRegistered) order += std::string(order.empty() ? "" : ", ") + (record->name ? record->name : "(null)");
  Check(order == "NSCalendarZVK, NSDateComponentsZVK, NSTimeZoneZVK", "classes registered in order: " + order);
  CheckClass("NSCalendarZVK", 1, dateTimeMembers ? 18 : 15, 19);
  CheckClass("NSDateComponentsZVK", dateTimeMembers ? 22 : 21, 4, 1);
  CheckClass("NSTimeZoneZVK", 7, 5, 7);

  // The load line, as OutputDebugStringA received it: the text, its zero byte, nothing else.
  const std::string expectedLine = "Loading Dorvane in Xojo " + versionText + " and plugin SDK version 13...";
  std::string seen;
  for (auto& line : gDebugLines) seen += (seen.empty() ? "" : ", ") + Quoted(line);
  Check(gDebugLines.size() == 1 && gDebugLines[0] == expectedLine + std::string(1, '\0'),
        "debugger output during load is exactly the load line: " + (seen.empty() ? "(none)" : seen));
  const std::size_t linesAfterLoad = gDebugLines.size();

  // dateFromComponents(nil) on a new calendar.
  const ClassRecord* calendar = FindClass("NSCalendarZVK");
  if (calendar && calendar->methods && calendar->methodCount > 0 &&
      StartsWith(calendar->methods[0].declaration, "dateFromComponents(")) {
    using DateFromComponents = HostObject* (*)(HostObject*, HostObject*);
    auto dateFromComponents = FunctionAt<DateFromComponents>(calendar->methods[0].function);
    HostObject* self = MakeObject("NSCalendarZVK", false);
    const std::size_t raisedBefore = gRaised.size();
    HostObject* result = dateFromComponents(self, nullptr);
    Check(result == nullptr, "dateFromComponents(nil) returns nil");
    const bool oneRaise = gRaised.size() == raisedBefore + 1;
    Check(oneRaise, "dateFromComponents(nil) raises once (" + std::to_string(gRaised.size() - raisedBefore) + ")");
    if (oneRaise) {
      const ObjectInfo& exception = *gRaised.back()->info;
      Check(exception.className == "NilObjectException", "raised class " + exception.className);
      HostString* message = nullptr;
      int messageSets = 0;
      for (auto& [key, value] : exception.stringProperties)
        if (key == "Message") ++messageSets, message = value;
      Check(messageSets == 1 && message && message->bytes == "components is nil" &&
                message->encoding == kEncodingUTF8 &&
                std::strcmp(message->madeBy, "REALBuildStringWithEncoding") == 0,
            "Message " + (message ? Quoted(message->bytes) : std::string("nil")) + ", encoding 0x" +
                [&] {
                  char hex[16];
                  std::snprintf(hex, sizeof hex, "%X", message ? message->encoding : 0u);
                  return std::string(hex);
                }() +
                ", made by " + (message ? message->madeBy : "nothing"));
      int numberSets = 0;
      std::int64_t number = -1;
      for (auto& [key, value] : exception.integerProperties)
        if (key == "ErrorNumber") ++numberSets, number = value;
      Check(numberSets == 1 && number == 0, "ErrorNumber set once to 0 (" + std::to_string(numberSets) +
                                                " times, last " + std::to_string(number) + ")");
    }
  } else {
    Check(false, "calendar's first method is dateFromComponents");
  }

  // knownTimeZoneNames: a new empty string array from the host.
  const ClassRecord* timeZone = FindClass("NSTimeZoneZVK");
  if (timeZone && timeZone->sharedMethods && timeZone->sharedMethodCount > 1 &&
      StartsWith(timeZone->sharedMethods[1].declaration, "knownTimeZoneNames")) {
    using KnownTimeZoneNames = HostArray* (*)();
    auto known = FunctionAt<KnownTimeZoneNames>(timeZone->sharedMethods[1].function);
    const std::size_t arraysBefore = gArrays.size(), raisedBefore = gRaised.size();
    HostArray* array = known();
    const bool oneArray = gArrays.size() == arraysBefore + 1;
    Check(oneArray && array == gArrays.back().get() && array->elementType == 3 && array->upperBound == -1 &&
              gRaised.size() == raisedBefore,
          "knownTimeZoneNames returns the host's new array of element type " +
              (oneArray ? std::to_string(gArrays.back()->elementType) + ", upper bound " +
                              std::to_string(gArrays.back()->upperBound)
                        : std::to_string(gArrays.size() - arraysBefore) + " arrays asked for"));
  } else {
    Check(false, "time zone's second shared method is knownTimeZoneNames");
  }

  // Every handle the plug-in was given is released once; the host's own objects never.
  std::string balance;
  for (auto& s : gStrings)
    if (s->unlocks != 1) balance += " string " + Quoted(s->bytes) + " unlocked " + std::to_string(s->unlocks) + "x;";
  for (auto& info : gObjectInfos)
    if (info->unlocks != (info->madeForPlugin ? 1 : 0))
      balance += " object " + info->className + " unlocked " + std::to_string(info->unlocks) + "x;";
  std::size_t handedObjects = 0;
  for (auto& info : gObjectInfos) handedObjects += info->madeForPlugin ? 1 : 0;
  for (auto& fault : gFaults) balance += " " + fault + ";";
  Check(balance.empty(), std::to_string(gStrings.size()) + " strings and " + std::to_string(handedObjects) +
                             " objects handed over, each released once" + balance);
  Check(gDebugLines.size() == linesAfterLoad,
        "no debugger output after the load (" + std::to_string(gDebugLines.size() - linesAfterLoad) + " lines)");
  for (auto& name : gUnknownEntries) std::printf("note: asked for an entry this host lacks: %s\n", name.c_str());

  std::printf("%s: %d failed\n", gFailures ? "FAILED" : "ALL PASSED", gFailures);
  std::fflush(stdout);
  return gFailures ? 1 : 0;
}
