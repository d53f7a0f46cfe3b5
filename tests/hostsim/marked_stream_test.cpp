// The reader's markers in the plug-in's output stream: counted and taken out
// however the reads split them, and nothing of the plug-in's bytes held back
// once a marker behind them has arrived.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostsim/marked_stream.h"

namespace hostsim {
namespace {

struct Fed {
  std::string passed;
  std::uint64_t markers = 0;
};

Fed FeedAll(const std::vector<std::string>& reads) {
  MarkedStream stream("<M!>");
  Fed fed;
  for (const std::string& read : reads) {
    stream.Feed(read, [&](std::string_view bytes) { fed.passed.append(bytes); });
  }
  fed.markers = stream.MarkersSeen();
  return fed;
}

TEST(MarkedStream, TakesOutMarkersHoweverTheReadsSplitThem) {
  const std::string written = "ab<M<M!>c<M!><M!><M";
  // Every split of the stream into two and into three reads.
  for (std::size_t first = 0; first <= written.size(); ++first) {
    for (std::size_t second = first; second <= written.size(); ++second) {
      Fed fed = FeedAll({written.substr(0, first), written.substr(first, second - first), written.substr(second)});
      SCOPED_TRACE(testing::Message() << "reads end at " << first << " and " << second);
      EXPECT_EQ(fed.markers, 3u);
      // "<M" at the end may yet be a marker, so it is held back.
      EXPECT_EQ(fed.passed, "ab<Mc");
    }
  }
}

TEST(MarkedStream, PassesOnWhatOnlyLookedLikeAMarkerOnceItIsNotOne) {
  EXPECT_EQ(FeedAll({"x<M", "!", "y"}).passed, "x<M!y");
  EXPECT_EQ(FeedAll({"x<M", "!", "y"}).markers, 0u);
  EXPECT_EQ(FeedAll({"<M<M", "!>"}).passed, "<M");
  EXPECT_EQ(FeedAll({"<M<M", "!>"}).markers, 1u);
  EXPECT_EQ(FeedAll({"<", "", "<M!>"}).passed, "<");
}

TEST(MarkedStream, EachStreamHasAMarkerOfItsOwn) {
  MarkedStream one, other;
  EXPECT_EQ(one.Marker().size(), 16u);
  EXPECT_NE(one.Marker(), other.Marker());
}

}  // namespace
}  // namespace hostsim
