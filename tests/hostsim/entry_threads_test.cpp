// hostsim's host entries called from many threads at once, as the host
// allows: every entry of the list, each thread on values of its own and on
// values all threads share. Under the tsan preset ThreadSanitizer watches
// every access; in every build the record must add up afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "hostsim/host.h"
#include "hostsim/records.h"
#include "tests/support/host_entries.h"

namespace {

using namespace hostsim;
using support::HostEntries;

constexpr int kThreads = 16;
constexpr int kRounds = 50;

TEST(EntriesOnManyThreads, EveryEntryAtOnceKeepsTheRecordWhole) {
  HostOptions options;
  options.trace = true;  // the trace is written from every thread too
  Host host(options);
  const HostEntries entries = support::ResolveEntries();
  REALstringHandle sharedText = entries.REALBuildString("shared", 6);
  REALobjectHandle sharedObject = entries.PluginNewInstance("RuntimeException");
  ASSERT_NE(sharedObject, nullptr);
  static RawClass late = {.version = 13, .name = "LateFromAThread", .dataSize = 8};

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        EXPECT_GT(entries.REALGetRBVersion(), 0);
        entries.RegisterPluginVersion(13);
        entries.PluginRegisterClass(reinterpret_cast<entry_types::ClassRecord*>(&late));
        entries.REALinRuntime();
        REALstringHandle text = entries.REALBuildString("text", 4);
        REALstringHandle wide = entries.REALBuildStringWithEncoding("\x41\x00", 2, kEncodingUTF16);
        entries.REALSetStringEncoding(text, kEncodingUTF8);
        REALstringHandle converted = entries.REALConvertString(sharedText, kEncodingUTF16);
        REALobjectHandle exception = entries.PluginNewInstance("RuntimeException");
        EXPECT_EQ(entries.REALSetPropValueString(exception, "Message", text), 1);
        EXPECT_EQ(entries.REALSetPropValueInteger(exception, "ErrorNumber", round), 1);
        entries.REALSetPropValueString(sharedObject, "Message", sharedText);  // all threads on one object
        entries.REALSetPropValueInteger(sharedObject, "ErrorNumber", round);
        entries.RuntimeRaiseException(exception);
        REALarrayHandle array = entries.RuntimeArrayCreateSingleDimBoundedArray(3, round);
        host.ReleaseArray(array);
        entries.REALUnlockObject(exception);
        entries.REALUnlockString(converted);
        entries.REALUnlockString(wide);
        entries.REALUnlockString(text);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  entries.REALUnlockObject(sharedObject);
  entries.REALUnlockString(sharedText);

  constexpr std::uint64_t kCalls = std::uint64_t{kThreads} * kRounds;
  std::uint64_t total = 0;
  for (std::string_view entry : kEntryNames) {
    total += host.CallCount(entry);
    const std::uint64_t expected = entry == "REALBuildString" || entry == "PluginNewInstance" ||
                                           entry == "REALUnlockString" || entry == "REALUnlockObject"
                                       ? kCalls * (entry == "REALUnlockString" ? 3 : 1) + 1
                                   : entry == "REALSetPropValueString" || entry == "REALSetPropValueInteger"
                                       ? 2 * kCalls
                                       : kCalls;
    EXPECT_EQ(host.CallCount(entry), expected) << entry;
  }
  EXPECT_EQ(host.RaisedCount(), kCalls);
  EXPECT_EQ(host.Classes().size(), kCalls);  // no REALPluginMain ran: a test registers at any time
  EXPECT_EQ(host.Calls().size(), total);  // every call in the record, none lost to another thread's
  host.ClearRaisedExceptions();
  LeakReport leaks = host.Leaks();
  EXPECT_TRUE(leaks.Clean()) << leaks.lines.front();
}

}  // namespace
