// The host-string routines, linked in and bound to hostsim, with each host
// call and each platform block request failing in turn: byte text, UTF-16 and
// UTF-32 on the host versions that change their path, the UTF-32 conversion
// in a platform block, and a host exception raised from a native exception of
// each kind. The routines that convert UTF-16 and UTF-32 are swept through
// REALBuildUnicodeString, the guarded way in that the plug-in uses: on their
// own they pass a host's native exception on by design. The sweep itself and
// its checks are in call_sweep.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/resolver.h"
#include "hostsim/host.h"
#include "hostsim/linked_plugin.h"
#include "plugin/plugin_state.h"
#include "tests/reliability/call_sweep.h"
#include "tests/seam/test_seam.h"
#include "tests/support/captured_lines.h"
#include "text/host_string.h"
#include "text/string_guard.h"
#include "text/text_encoding.h"

namespace {

using reliability::PathResult;

// The plug-in's side of one in-process run: fresh entry slots, the host
// version and debug switch set, its lines caught, and its platform blocks
// asked of the Host, so that the fault plan counts and refuses them.
void TakeThePlugInsPlace(double version) {
  dorvane::test_seam::UnbindAllHostEntries();
  dorvane::SetHostResolver(&hostsim::LinkedPlugin::Resolve);
  dorvane::hostVersion = version;
  dorvane::debugEnabled = true;
  dorvane::testing::StartCapturingLines();
  dorvane::test_seam::SetGlobalBlockGate(&hostsim::LinkedPlugin::AdmitPlatformBlock);
}

void GiveThePlugInsPlaceBack() {
  dorvane::test_seam::SetGlobalBlockGate(nullptr);
  dorvane::testing::StopCapturingLines();
  dorvane::test_seam::UnbindAllHostEntries();
  dorvane::SetHostResolver(nullptr);
  dorvane::hostVersion = 0.0;
  dorvane::debugEnabled = false;
}

std::int64_t BlocksOutstanding() { return dorvane::test_seam::GlobalBlocksOutstanding(); }

using Build = std::function<REALstring()>;

// The host's first build throws this kind, for the paths that raise from it.
struct FirstBuildThrows {
  hostsim::NativeFault fault;
  const char* entry;
};

class StringRun : public reliability::PathRun {
 public:
  StringRun(double version, Build build, std::optional<FirstBuildThrows> throws, bool passesThrowsOn,
            bool convertsText)
      : build_(std::move(build)), throws_(throws), passesThrowsOn_(passesThrowsOn), convertsText_(convertsText) {
    host_.emplace();
    TakeThePlugInsPlace(version);
  }
  ~StringRun() override {
    host_.reset();
    GiveThePlugInsPlaceBack();
  }
  hostsim::Host& Host() override { return *host_; }

  PathResult Run() override {
    if (throws_) host_->PlanFailure({1, hostsim::CallFailure::kThrow, throws_->fault, throws_->entry});
    const std::size_t raisedBefore = host_->RaisedCount();
    REALstring built = nullptr;
    PathResult result{"nil", {}};
    try {
      built = build_();
    } catch (...) {
      if (!passesThrowsOn_) throw;
      result.result = "a native exception passed on";
    }
    if (built) {
      const std::optional<hostsim::StringInfo> info = host_->String(built);
      result.result = info ? hostsim::QuotedBytes(info->bytes) + " in " + std::to_string(info->encoding)
                           : "unknown string handle";
      host_->ReleaseString(built);
    }
    const std::vector<hostsim::RaisedException> raised = host_->RaisedExceptions();
    result.raised.assign(raised.begin() + static_cast<std::ptrdiff_t>(raisedBefore), raised.end());
    return result;
  }

  // No platform block is left over. Converted text is the plain string or
  // nil: anything else is text the host was handed under the wrong encoding.
  // Only a tag that did not happen (the entry missing this once or for good,
  // so the step is skipped, or a call of it answering empty) leaves the units
  // to the host's conversion untagged.
  std::vector<std::string> OwnProblems(const PathResult& first, const PathResult* plainFirst,
                                       const std::vector<hostsim::CountedCall>& counted) override {
    std::vector<std::string> problems;
    if (BlocksOutstanding() != 0) {
      problems.push_back(std::to_string(BlocksOutstanding()) + " platform block(s) not given back");
    }
    if (!plainFirst || !convertsText_ || first.result == plainFirst->result || first.result == "nil" ||
        first.result == "a native exception passed on") {
      return problems;
    }
    for (const hostsim::CountedCall& call : counted) {
      if (call.entry == "REALSetStringEncoding" && call.failed) {
        return problems;
      }
    }
    problems.push_back("converted text came back as " + first.result + ", not " + plainFirst->result + " or nil");
    return problems;
  }

  std::vector<std::string> LogLines() override { return dorvane::testing::CapturedLines(); }
  bool GuardsNativeExceptions() override { return !passesThrowsOn_; }


 private:
  std::optional<hostsim::Host> host_;
  Build build_;
  std::optional<FirstBuildThrows> throws_;
  bool passesThrowsOn_;
  bool convertsText_;
};

constexpr double kBefore2012 = 2011.04;
constexpr double kBefore2013 = 2012.01;
constexpr double kCurrent = hostsim::kCurrentHostVersion;

// UTF-32 text of `units` values, astral ones included, so that the UTF-16
// made of it has surrogate pairs.
std::vector<char32_t> UTF32Text(std::size_t units) {
  std::vector<char32_t> text;
  for (std::size_t i = 0; i < units; ++i) text.push_back(i % 2 ? U'\U0001F600' : U'a' + static_cast<char32_t>(i % 26));
  return text;
}

Build BuildOf(std::string bytes, std::uint32_t encoding) {
  return [bytes, encoding] {
    return dorvane::REALBuildUnicodeString(bytes.data(), static_cast<std::int64_t>(bytes.size()), encoding);
  };
}

Build UTF32BuildOf(std::size_t units) {
  return [text = UTF32Text(units)] {
    return dorvane::REALBuildUnicodeString(text.data(), static_cast<std::int64_t>(4 * text.size()),
                                           dorvane::kREALTextEncodingUTF32);
  };
}

struct StringPath {
  std::string name;
  double version;
  Build build;
  std::optional<FirstBuildThrows> throws;
  std::size_t leastCalls = 1;  // what the plain run must at least call
  bool passesThrowsOn = false;  // a routine without the guard
  bool convertsText = false;    // UTF-16 or UTF-32 text the host converts to UTF-8
  friend void PrintTo(const StringPath& path, std::ostream* out) { *out << path.name; }
};

const std::u16string kUTF16Text = u"Gr\u00FC\u00DFe \U0001F600";

std::vector<StringPath> StringPaths() {
  std::vector<StringPath> paths = {
      {"CString2RB_UTF8_Before2012", kBefore2012, [] { return dorvane::CString2RB("Gr\xC3\xBC\xC3\x9F" "e", dorvane::kREALTextEncodingUTF8); }, std::nullopt, 4},
      {"CString2RB_UTF8_Current", kCurrent, [] { return dorvane::CString2RB("Gr\xC3\xBC\xC3\x9F" "e", dorvane::kREALTextEncodingUTF8); }, std::nullopt, 2},
      {"BuildUnicodeString_Latin1_Before2012", kBefore2012, BuildOf("caf\xE9", dorvane::kREALTextEncodingISOLatin1), std::nullopt, 4},
      {"BuildUnicodeString_Latin1_Current", kCurrent, BuildOf("caf\xE9", dorvane::kREALTextEncodingISOLatin1), std::nullopt, 2},
      {"BuildUnicodeString_PlainMacRomanAsASCII_Current", kCurrent, BuildOf("plain", dorvane::kREALTextEncodingMacRoman), std::nullopt, 2},
      {"BuildUnicodeStringUTF16_Before2012", kBefore2012,
       BuildOf(std::string(reinterpret_cast<const char*>(kUTF16Text.data()), 2 * kUTF16Text.size()), dorvane::kREALTextEncodingUTF16), std::nullopt, 8, false, true},
      {"BuildUnicodeStringUTF16_Current", kCurrent,
       BuildOf(std::string(reinterpret_cast<const char*>(kUTF16Text.data()), 2 * kUTF16Text.size()), dorvane::kREALTextEncodingUTF16), std::nullopt, 6, false, true},
      {"BuildUnicodeStringUTF32_Before2012", kBefore2012, UTF32BuildOf(7), std::nullopt, 8, false, true},
      {"BuildUnicodeStringUTF32_Before2013", kBefore2013, UTF32BuildOf(7), std::nullopt, 6, false, true},
      {"BuildUnicodeStringUTF32_Current", kCurrent, UTF32BuildOf(7), std::nullopt, 6, false, true},
      {"UTF32InPlatformBlock_Before2012", kBefore2012, UTF32BuildOf(200), std::nullopt, 9, false, true},
      {"UTF32InPlatformBlock_Before2013", kBefore2013, UTF32BuildOf(200), std::nullopt, 7, false, true},
  };
  // The two conversions on their own, without the guard.
  auto utf16Direct = [] {
    return dorvane::REALBuildUnicodeStringUTF16(kUTF16Text.data(), static_cast<std::int32_t>(2 * kUTF16Text.size()));
  };
  auto utf32Direct = [](std::size_t units) {
    return [text = UTF32Text(units)] {
      return dorvane::REALBuildUnicodeStringUTF32(text.data(), static_cast<std::int64_t>(4 * text.size()));
    };
  };
  paths.push_back({"UTF16Unguarded_Before2012", kBefore2012, utf16Direct, std::nullopt, 8, true, true});
  paths.push_back({"UTF16Unguarded_Current", kCurrent, utf16Direct, std::nullopt, 6, true, true});
  paths.push_back({"UTF32Unguarded_Before2013", kBefore2013, utf32Direct(7), std::nullopt, 6, true, true});
  paths.push_back({"UTF32UnguardedInPlatformBlock_Before2012", kBefore2012, utf32Direct(200), std::nullopt, 9, true, true});
  paths.push_back({"UTF32Unguarded_Current", kCurrent, utf32Direct(7), std::nullopt, 6, true, true});

  // A host exception raised from each native kind: the host's first build
  // throws it, inside REALBuildUnicodeString's guard.
  for (const reliability::Way& kind : reliability::kThrows) {
    for (auto [version, band, entry] : {std::tuple{kCurrent, "Current", "REALBuildStringWithEncoding"},
                                        std::tuple{kBefore2012, "Before2012", "REALBuildString"}}) {
      paths.push_back({std::string("RaiseFrom") + (kind.name + 5) + "_" + band, version,
                       BuildOf("text", dorvane::kREALTextEncodingUTF8), FirstBuildThrows{kind.fault, entry}, 12});
    }
  }
  return paths;
}

class CallSweepStrings : public ::testing::TestWithParam<StringPath> {};

TEST_P(CallSweepStrings, EveryHostCallFailsInEveryWay) {
  const StringPath& path = GetParam();
  const reliability::SweepFigures figures = reliability::SweepOnePath(
      {path.name, [&] { return std::make_unique<StringRun>(path.version, path.build, path.throws, path.passesThrowsOn,
                                               path.convertsText); }});
  EXPECT_GE(figures.calls, path.leastCalls);
}

INSTANTIATE_TEST_SUITE_P(Reliability, CallSweepStrings, ::testing::ValuesIn(StringPaths()),
                         [](const auto& row) { return row.param.name; });

// Findings of the sweep, each kept as the scenario that showed it.
struct StringRegression {
  const char* description;
  const char* path;
  const char* entry;
  hostsim::CountedKind kind;
  reliability::Way way;
};

const StringRegression kStringRegressions[] = {
    // A host before 2012 without REALSetStringEncoding: the tag is skipped and
    // the units still go to the conversion, whose intermediate string is
    // released where the guard sees that release fail.
    {"UTF16UntaggedConverted", "BuildUnicodeStringUTF16_Before2012", "REALSetStringEncoding",
     hostsim::CountedKind::kLookUp, reliability::kMissing},
    {"UTF32UntaggedConverted", "UTF32InPlatformBlock_Before2012", "REALSetStringEncoding",
     hostsim::CountedKind::kLookUp, reliability::kThrows[2]},
};

TEST(ReliabilityCallSweepRegressions, StringFindingsStayFixed) {
  const std::vector<StringPath> paths = StringPaths();
  for (const StringRegression& row : kStringRegressions) {
    SCOPED_TRACE(row.description);
    const auto path = std::find_if(paths.begin(), paths.end(), [&](const StringPath& p) { return p.name == row.path; });
    ASSERT_NE(path, paths.end());
    EXPECT_TRUE(reliability::SweepOneScenario(
        {std::string(row.description) + " " + path->name,
         [&] {
           return std::make_unique<StringRun>(path->version, path->build, path->throws, path->passesThrowsOn,
                                              path->convertsText);
         }},
        [&](const hostsim::CountedCall& call) { return call.entry == row.entry && call.kind == row.kind; }, row.way));
  }
}

}  // namespace
