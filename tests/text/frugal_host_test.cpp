// Against a tiny host that reads no bytes and allocates nothing: the largest
// byte count the host takes, and a raise when no memory is left to compose
// its message. This executable replaces operator new so a test can refuse
// every allocation for the length of one call.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host_entries.h"
#include "host/resolver.h"
#include "plugin/plugin_state.h"
#include "tests/seam/test_seam.h"
#include "text/host_exception.h"
#include "text/host_string.h"
#include "text/string_guard.h"

namespace {

std::atomic<bool> gRefuseAllocations{false};

}  // namespace

void* operator new(std::size_t size) {
  if (gRefuseAllocations.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

// --- The frugal host: fixed slots, texts copied only when short ---

struct FrugalString {
  std::int32_t count = 0;
  std::uint32_t encoding = 0;
  char shortBytes[128] = {};
  bool live = false;
};

struct FrugalHost {
  FrugalString strings[4];
  int builds = 0;
  char instanceClass[64] = {};
  bool instanceLive = false;
  FrugalString* message = nullptr;
  struct Raised {
    char className[64] = {};
    char message[128] = {};
    bool messageNil = true;
  } raised[4];
  int raises = 0;
};

FrugalHost gHost;

REALstring AddString(std::int32_t count, std::uint32_t encoding, const void* bytes) {
  for (FrugalString& slot : gHost.strings) {
    if (slot.live) continue;
    slot = FrugalString{count, encoding, {}, true};
    if (bytes && count > 0 && count < static_cast<std::int32_t>(sizeof slot.shortBytes)) {
      std::memcpy(slot.shortBytes, bytes, static_cast<std::size_t>(count));
    }
    return reinterpret_cast<REALstring>(&slot);
  }
  return nullptr;
}

FrugalString* StringOf(REALstring string) { return reinterpret_cast<FrugalString*>(string); }

REALstring BuildStringWithEncoding(const void* bytes, std::int32_t count, std::uint32_t encoding) {
  ++gHost.builds;
  return AddString(count, encoding, bytes);
}
REALstring ConvertString(REALstring string, std::uint32_t encoding) {
  return string ? AddString(StringOf(string)->count, encoding, nullptr) : nullptr;
}
void UnlockString(REALstring string) { StringOf(string)->live = false; }
REALobject NewInstance(const char* className) {
  std::snprintf(gHost.instanceClass, sizeof gHost.instanceClass, "%s", className);
  gHost.instanceLive = true;
  return reinterpret_cast<REALobject>(&gHost);
}
std::uint8_t SetPropValueString(REALobject, const char* name, REALstring value) {
  if (std::string_view(name) == "Message") gHost.message = StringOf(value);
  return 1;
}
std::uint8_t SetPropValueInteger(REALobject, const char*, std::int64_t) { return 1; }
void RaiseException(REALobject) {
  if (gHost.raises == static_cast<int>(std::size(gHost.raised))) return;
  FrugalHost::Raised& raised = gHost.raised[gHost.raises++];
  std::snprintf(raised.className, sizeof raised.className, "%s", gHost.instanceClass);
  std::snprintf(raised.message, sizeof raised.message, "%s", gHost.message ? gHost.message->shortBytes : "");
  raised.messageNil = gHost.message == nullptr;
}
void UnlockObject(REALobject) { gHost.instanceLive = false; }

template <typename Function>
void* AddressOf(Function* function) {
  return reinterpret_cast<void*>(function);
}

void* ResolveFrugal(const char* name) {
  const std::string_view entry = name;
  if (entry == "REALBuildStringWithEncoding") return AddressOf(&BuildStringWithEncoding);
  if (entry == "REALConvertString") return AddressOf(&ConvertString);
  if (entry == "REALUnlockString") return AddressOf(&UnlockString);
  if (entry == "PluginNewInstance") return AddressOf(&NewInstance);
  if (entry == "REALSetPropValueString") return AddressOf(&SetPropValueString);
  if (entry == "REALSetPropValueInteger") return AddressOf(&SetPropValueInteger);
  if (entry == "RuntimeRaiseException") return AddressOf(&RaiseException);
  if (entry == "REALUnlockObject") return AddressOf(&UnlockObject);
  return nullptr;
}

std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}
void KeepLine(const char* line) { Lines().emplace_back(line); }

class FrugalHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gHost = FrugalHost{};
    dorvane::test_seam::UnbindAllHostEntries();
    dorvane::SetHostResolver(&ResolveFrugal);
    dorvane::hostVersion = hostsimVersion;
    dorvane::debugEnabled = true;
    Lines().clear();
    dorvane::test_seam::SetDebugLineSink(&KeepLine);
  }
  void TearDown() override {
    gRefuseAllocations = false;
    dorvane::test_seam::SetDebugLineSink(nullptr);
    dorvane::test_seam::UnbindAllHostEntries();
    dorvane::SetHostResolver(nullptr);
    for (const FrugalString& slot : gHost.strings) EXPECT_FALSE(slot.live && &slot != last_) << "string leaked";
    EXPECT_FALSE(gHost.instanceLive) << "instance leaked";
  }
  static constexpr double hostsimVersion = 2025.01;
  const FrugalString* last_ = nullptr;  // the result the test itself holds
};

// --- The count limit, without bytes behind the count ---

struct CountCase {
  const char* description;
  std::int64_t count;
  std::uint32_t encoding;
  bool built;
};

class CountLimit : public FrugalHostTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountLimit, TheLargestHostCountIsBuiltAndOneMoreRefused) {
  const CountCase& c = GetParam();
  static const char kFewBytes[8] = "abcdefg";  // the host here never reads past the count it records
  REALstring result = dorvane::REALBuildUnicodeString(kFewBytes, c.count, c.encoding);
  last_ = StringOf(result);
  if (c.built) {
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(gHost.strings[0].count, 2147483647);
    EXPECT_TRUE(Lines().empty());
  } else {
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(gHost.builds, 0);
    EXPECT_EQ(Lines(), std::vector<std::string>{"ZVK Debug: Count too big for REALBuildUnicodeString."});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Counts, CountLimit,
    ::testing::ValuesIn(std::vector<CountCase>{
        {"UTF8Largest", 2147483647, 0x8000100, true},
        {"UTF16Largest", 2147483647, 0x100, true},
        {"UTF32LargestOnANewHost", 2147483647, 0xC000100, true},
        {"UTF8OneMore", 2147483648LL, 0x8000100, false},
        {"UTF32OneMore", 2147483648LL, 0xC000100, false},
        {"FarTooMany", INT64_MAX, 0x0, false},
    }),
    [](const ::testing::TestParamInfo<CountCase>& row) { return std::string(row.param.description); });

// --- No memory left while translating ---

TEST_F(FrugalHostTest, ComposedMessageWhenMemoryIsThere) {
  const std::out_of_range caught(std::string(200, 'i'));
  dorvane::TranslateStdException(caught);
  EXPECT_EQ(gHost.raises, 1);
  EXPECT_STREQ(gHost.raised[0].className, "OutOfBoundsException");
  EXPECT_EQ(gHost.strings[0].count, static_cast<std::int32_t>(std::strlen("C++ reports range error: ") + 200));
}

TEST_F(FrugalHostTest, FixedTextWhenTheMessageCannotBeComposed) {
  const std::out_of_range caught(std::string(200, 'i'));  // made before memory runs out
  gRefuseAllocations = true;
  dorvane::TranslateStdException(caught);
  gRefuseAllocations = false;
  EXPECT_EQ(gHost.raises, 1);
  EXPECT_STREQ(gHost.raised[0].className, "OutOfBoundsException");
  EXPECT_STREQ(gHost.raised[0].message, "C++ reports range error");
}

TEST_F(FrugalHostTest, GuardRaisesEvenWithoutMemory) {
  // A host build that fails for want of memory, met by a plug-in that has none.
  static auto failingBuild = +[](const void* bytes, std::int32_t count, std::uint32_t encoding) -> REALstring {
    if (encoding == 0x100) throw std::bad_alloc();
    return AddString(count, encoding, bytes);
  };
  dorvane::test_seam::UnbindAllHostEntries();
  dorvane::SetHostResolver(+[](const char* name) -> void* {
    if (std::string_view(name) == "REALBuildStringWithEncoding") return reinterpret_cast<void*>(failingBuild);
    return ResolveFrugal(name);
  });
  const char16_t units[] = u"ab";
  gRefuseAllocations = true;
  REALstring result = dorvane::REALBuildUnicodeString(units, 4, 0x100);
  gRefuseAllocations = false;
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(gHost.raises, 1);
  EXPECT_STREQ(gHost.raised[0].className, "OutOfMemoryException");
  EXPECT_STREQ(gHost.raised[0].message, "Failed to allocate memory");
}

// A member's raise whose message build throws once: the guard's translation
// comes first, with its own message, then the member's exception without one.
struct ThrowOnceCase {
  const char* description;
  void (*fault)();
  const char* translatedClass;
  const char* translatedMessage;
  std::vector<std::string> lines;
};

void (*gBuildFault)() = nullptr;  // thrown by the next build, once

REALstring BuildAfterFault(const void* bytes, std::int32_t count, std::uint32_t encoding) {
  if (auto fault = std::exchange(gBuildFault, nullptr)) fault();
  return AddString(count, encoding, bytes);
}

class MessageBuildThrowsOnce : public FrugalHostTest, public ::testing::WithParamInterface<ThrowOnceCase> {};

TEST_P(MessageBuildThrowsOnce, TheTranslationComesFirstThenTheRaiseWithoutMessage) {
  const ThrowOnceCase& c = GetParam();
  gBuildFault = c.fault;
  dorvane::SetHostResolver(+[](const char* name) -> void* {
    if (std::string_view(name) == "REALBuildStringWithEncoding") return AddressOf(&BuildAfterFault);
    return ResolveFrugal(name);
  });
  dorvane::RaiseHostException("NilObjectException", "components is nil");
  ASSERT_EQ(gHost.raises, 2);
  EXPECT_STREQ(gHost.raised[0].className, c.translatedClass);
  EXPECT_STREQ(gHost.raised[0].message, c.translatedMessage);
  EXPECT_STREQ(gHost.raised[1].className, "NilObjectException");
  EXPECT_TRUE(gHost.raised[1].messageNil);
  EXPECT_EQ(Lines(), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MessageBuildThrowsOnce,
    ::testing::ValuesIn(std::vector<ThrowOnceCase>{
        {"BadAlloc", [] { throw std::bad_alloc(); }, "OutOfMemoryException",
         "Failed to allocate memory: std::bad_alloc", {}},
        {"NonStandard", [] { throw 7; }, "RuntimeException", "Sorry, but there was an unnamed C++ Exception.",
         {"ZVK Debug: Unnamed C++ Exception."}},
    }),
    [](const ::testing::TestParamInfo<ThrowOnceCase>& row) { return std::string(row.param.description); });

}  // namespace
