// hostsim's objects, arrays, raised exceptions, faults and leak report, used
// by hand as a plug-in would use them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>
#include <typeinfo>

#include "hostsim/host.h"
#include "tests/support/host_entries.h"
#include "tests/support/printers.h"

namespace {

using namespace hostsim;
using support::HostEntries;

class Values : public ::testing::Test {
 protected:
  Host host;
  HostEntries entries = support::ResolveEntries();

  REALstringHandle Utf8(const char* text) {
    return entries.REALBuildStringWithEncoding(text, static_cast<std::int32_t>(std::strlen(text)), kEncodingUTF8);
  }
};

TEST_F(Values, ARaiseAsThePluginDoesItIsCleanAndRecorded) {
  REALstringHandle message = Utf8("components is nil");
  REALobjectHandle exception = entries.PluginNewInstance("NilObjectException");
  ASSERT_NE(exception, nullptr);
  EXPECT_EQ(entries.REALSetPropValueString(exception, "Message", message), 1);
  EXPECT_EQ(entries.REALSetPropValueInteger(exception, "ErrorNumber", 0), 1);
  entries.RuntimeRaiseException(exception);
  entries.REALUnlockObject(exception);
  entries.REALUnlockString(message);

  EXPECT_EQ(host.RaisedExceptions(),
            (std::vector<RaisedException>{{"NilObjectException", "components is nil", 0}}));
  // The host still holds the exception, and the exception its message.
  EXPECT_EQ(host.Object(exception)->references, 1);
  EXPECT_EQ(host.Object(exception)->stringProperties.at("Message"), "components is nil");
  EXPECT_EQ(host.String(message)->references, 1);
  EXPECT_TRUE(host.Leaks().Clean()) << host.Leaks().lines.front();

  host.ClearRaisedExceptions();
  EXPECT_EQ(host.Object(exception), std::nullopt);
  EXPECT_EQ(host.String(message), std::nullopt);
  EXPECT_TRUE(host.Leaks().Clean());
}

TEST_F(Values, MessageSetToNilOrNeverSetIsNullopt) {
  REALobjectHandle withNil = entries.PluginNewInstance("RuntimeException");
  entries.REALSetPropValueString(withNil, "Message", nullptr);
  entries.RuntimeRaiseException(withNil);
  entries.REALUnlockObject(withNil);
  REALobjectHandle unset = entries.PluginNewInstance("OutOfBoundsException");
  entries.RuntimeRaiseException(unset);
  entries.REALUnlockObject(unset);

  EXPECT_EQ(host.RaisedExceptions(), (std::vector<RaisedException>{{"RuntimeException", std::nullopt, std::nullopt},
                                                                     {"OutOfBoundsException", std::nullopt, std::nullopt}}));
  EXPECT_TRUE(host.Leaks().Clean());
}

TEST_F(Values, UnknownClassesAndObjectsGiveNilAndFalse) {
  EXPECT_EQ(entries.PluginNewInstance("NoSuchException"), nullptr);
  EXPECT_EQ(entries.PluginNewInstance(nullptr), nullptr);
  EXPECT_EQ(entries.REALSetPropValueInteger(nullptr, "ErrorNumber", 0), 0);
  EXPECT_TRUE(host.Leaks().Clean());
}

// --- The leak report ---

struct LeakCase {
  std::string description;
  std::function<void(Host&, const HostEntries&)> run;
  std::string finding;  // the one line expected, in part
  friend void PrintTo(const LeakCase& c, std::ostream* out) { *out << c.description; }
};

class LeakFinding : public ::testing::TestWithParam<LeakCase> {};

TEST_P(LeakFinding, IsReportedOnceAndNothingElse) {
  Host host;
  GetParam().run(host, support::ResolveEntries());
  auto report = host.Leaks();
  std::string all;
  for (const auto& line : report.lines) all += line + "\n";
  ASSERT_EQ(report.lines.size(), 1u) << all;
  EXPECT_NE(report.lines[0].find(GetParam().finding), std::string::npos) << report.lines[0];
}

int gLocal = 0;
const auto kForeignObject = reinterpret_cast<REALobjectHandle>(&gLocal);

INSTANTIATE_TEST_SUITE_P(
    Report, LeakFinding,
    ::testing::ValuesIn(std::vector<LeakCase>{
        {"BuiltStringNotReleased", [](Host&, const HostEntries& e) { e.REALBuildString("abc", 3); },
         "s1 (string \"abc\", no encoding) made by REALBuildString was never released"},
        {"ConvertedStringNotReleased",
         [](Host&, const HostEntries& e) {
           REALstringHandle s = e.REALBuildStringWithEncoding("abc", 3, kEncodingASCII);
           e.REALConvertString(s, kEncodingUTF8);
           e.REALUnlockString(s);
         },
         "s2 (string \"abc\", UTF-8) made by REALConvertString was never released"},
        {"ObjectNotReleased", [](Host&, const HostEntries& e) { e.PluginNewInstance("RuntimeException"); },
         "o1 (RuntimeException) made by PluginNewInstance was never released"},
        {"ArrayNotReleased",
         [](Host&, const HostEntries& e) { e.RuntimeArrayCreateSingleDimBoundedArray(3, -1); },
         "a1 (array of type 3, upper bound -1) made by RuntimeArrayCreateSingleDimBoundedArray was never released"},
        {"StringReleasedTwice",
         [](Host&, const HostEntries& e) {
           REALstringHandle s = e.REALBuildString("abc", 3);
           e.REALUnlockString(s);
           e.REALUnlockString(s);
         },
         "REALUnlockString(s1): the handle was already released"},
        {"PropertyStringReleasedTwice",
         [](Host& host, const HostEntries& e) {
           REALstringHandle s = e.REALBuildStringWithEncoding("m", 1, kEncodingUTF8);
           REALobjectHandle o = e.PluginNewInstance("RuntimeException");
           e.REALSetPropValueString(o, "Message", s);
           e.REALUnlockString(s);
           e.REALUnlockString(s);  // would take the object's own reference
           EXPECT_EQ(host.Object(o)->stringProperties.at("Message"), "m");
           e.REALUnlockObject(o);
         },
         "REALUnlockString(s1): released more often than it was handed over"},
        {"ObjectReleasedTwice",
         [](Host&, const HostEntries& e) {
           REALobjectHandle o = e.PluginNewInstance("RuntimeException");
           e.REALUnlockObject(o);
           e.REALUnlockObject(o);
         },
         "REALUnlockObject(o1): the handle was already released"},
        {"RaisedObjectReleasedTwice",
         [](Host&, const HostEntries& e) {
           REALobjectHandle o = e.PluginNewInstance("RuntimeException");
           e.RuntimeRaiseException(o);
           e.REALUnlockObject(o);
           e.REALUnlockObject(o);
         },
         "REALUnlockObject(o1): released more often than it was handed over"},
        {"StringHandleNeverMade",
         [](Host&, const HostEntries& e) { e.REALUnlockString(reinterpret_cast<REALstringHandle>(0x7770)); },
         "REALUnlockString(0x7770): a handle hostsim never made"},
        {"ObjectHandleNeverMade", [](Host&, const HostEntries& e) { e.REALUnlockObject(kForeignObject); },
         "a handle hostsim never made"},
        {"ConvertingAReleasedString",
         [](Host&, const HostEntries& e) {
           REALstringHandle s = e.REALBuildString("abc", 3);
           e.REALUnlockString(s);
           EXPECT_EQ(e.REALConvertString(s, kEncodingUTF8), nullptr);
         },
         "REALConvertString(s1): the handle was already released"},
        {"TestStringReleasedByThePlugin",
         [](Host& host, const HostEntries& e) {
           REALstringHandle s = host.NewString("borrowed", kEncodingUTF8);
           e.REALUnlockString(s);
           host.ReleaseString(s);
         },
         "ReleaseString(s1): the handle was already released"},
        {"ArrayResultReleasedTwice",
         [](Host& host, const HostEntries& e) {
           REALarrayHandle a = e.RuntimeArrayCreateSingleDimBoundedArray(3, -1);
           host.ReleaseArray(a);
           host.ReleaseArray(a);
         },
         "ReleaseArray(a1): the handle was already released"},
    }),
    [](const auto& param) { return param.param.description; });

TEST_F(Values, TheTestsOwnValuesAreNotLeaksUntilReleased) {
  host.NewString("kept by the test", kEncodingUTF8);
  REALobjectHandle object = host.NewInstance("RuntimeException");
  EXPECT_TRUE(host.Leaks().Clean());
  host.ReleaseObject(object);
  EXPECT_TRUE(host.Leaks().Clean());
}

TEST_F(Values, ArraysAreDescribedAndReturnedResultsGivenBack) {
  REALarrayHandle array = entries.RuntimeArrayCreateSingleDimBoundedArray(3, -1);
  EXPECT_EQ(host.Array(array), (ArrayInfo{3, -1, 1}));
  EXPECT_EQ(entries.RuntimeArrayCreateSingleDimBoundedArray(3, -2), nullptr);
  host.ReleaseArray(array);
  EXPECT_EQ(host.Array(array), std::nullopt);
  EXPECT_TRUE(host.Leaks().Clean());
}

// --- Faults ---

struct FaultCase {
  std::string description;
  NativeFault fault;
  std::string thrown;  // what() of the exception, or "int"
  friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.description; }
};

class Fault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Fault, IsThrownAfterTheCallIsRecordedAndBeforeAnythingIsMade) {
  Host host;
  host.SetFault("REALBuildStringWithEncoding", GetParam().fault);
  auto entries = support::ResolveEntries();
  std::string thrown;
  try {
    entries.REALBuildStringWithEncoding("abc", 3, kEncodingUTF8);
  } catch (const std::exception& exception) {
    thrown = exception.what();
  } catch (int) {
    thrown = "int";
  }
  EXPECT_EQ(thrown, GetParam().thrown);
  EXPECT_EQ(host.CallsTo("REALBuildStringWithEncoding").size(), 1u);
  EXPECT_TRUE(host.Leaks().Clean());

  host.SetFault("REALBuildStringWithEncoding", NativeFault::kNone);
  REALstringHandle string = entries.REALBuildStringWithEncoding("abc", 3, kEncodingUTF8);
  EXPECT_EQ(host.StringAsUTF8(string), "abc");
  entries.REALUnlockString(string);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Fault,
                         ::testing::ValuesIn(std::vector<FaultCase>{
                             {"BadAlloc", NativeFault::kBadAlloc, std::bad_alloc().what()},
                             {"BadArrayNewLength", NativeFault::kBadArrayNewLength, "bad array new length"},
                             {"OutOfRange", NativeFault::kOutOfRange, "index"},
                             {"RangeError", NativeFault::kRangeError, "range"},
                             {"OverflowErrorEmpty", NativeFault::kOverflowErrorEmpty, ""},
                             {"UnderflowError", NativeFault::kUnderflowError, "underflow"},
                             {"BadCast", NativeFault::kBadCast, std::bad_cast().what()},
                             {"PlainException", NativeFault::kPlainException, "Unknown exception"},
                             {"NonStandard", NativeFault::kNonStandard, "int"},
                         }),
                         [](const auto& param) { return param.param.description; });

// --- Registered classes and their instances ---

int gConstructed = 0;
int gDestroyed = 0;
void CountConstruction(REALobjectHandle) { ++gConstructed; }
void CountDestruction(REALobjectHandle) { ++gDestroyed; }

RawProperty gProperties[] = {{nullptr, "Handle", "Integer", 6, 0, kStoredValueAccessor, kStoredValueAccessor, 0,
                              nullptr, 0, nullptr, 0, nullptr}};

TEST_F(Values, RegisteredClassesAreCopiedAndTheirInstancesLaidOutAsTheHostDoes) {
  RawClass record{};
  record.version = 13;
  record.name = "ProbeZVK";
  record.dataSize = 16;
  record.constructor = reinterpret_cast<void*>(&CountConstruction);
  record.destructor = reinterpret_cast<void*>(&CountDestruction);
  record.properties = gProperties;
  record.propertyCount = 1;
  record.methodCount = 5;  // with a null table: nothing to read
  entries.PluginRegisterClass(reinterpret_cast<hostsim::entry_types::ClassRecord*>(&record));  // as a plug-in hands its own record type
  record.name = "ChangedAfterwards";

  const RegisteredClass* registered = host.FindClass("ProbeZVK");
  ASSERT_NE(registered, nullptr);
  EXPECT_EQ(registered->record, &record);
  EXPECT_EQ(registered->properties.size(), 1u);
  EXPECT_EQ(registered->properties[0].getter, kStoredValueAccessor);
  EXPECT_TRUE(registered->methods.empty());

  gConstructed = gDestroyed = 0;
  REALobjectHandle object = entries.PluginNewInstance("ProbeZVK");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(gConstructed, 1);
  auto* bytes = reinterpret_cast<const unsigned char*>(object);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
  host.Handle(object) = 5;
  std::int64_t stored;
  std::memcpy(&stored, bytes + 48, sizeof stored);
  EXPECT_EQ(stored, 5);

  entries.REALUnlockObject(object);
  EXPECT_EQ(gDestroyed, 1);
  EXPECT_TRUE(host.Leaks().Clean());
}

// --- Many threads at once ---

TEST_F(Values, EntriesMayBeCalledFromManyThreadsAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this] {
      for (int i = 0; i < kRounds; ++i) {
        REALstringHandle message = Utf8("busy");
        REALobjectHandle exception = entries.PluginNewInstance("RuntimeException");
        entries.REALSetPropValueString(exception, "Message", message);
        entries.RuntimeRaiseException(exception);
        entries.REALUnlockObject(exception);
        entries.REALUnlockString(message);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(host.RaisedExceptions().size(), static_cast<std::size_t>(kThreads * kRounds));
  EXPECT_EQ(host.Calls().size(), static_cast<std::size_t>(kThreads * kRounds * 6));
  EXPECT_TRUE(host.Leaks().Clean());
}

}  // namespace
