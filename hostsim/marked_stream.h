// A byte stream that its reader marks: the reader writes a marker of its own
// into the stream and knows, once the marker comes back out, that every byte
// written before it has arrived. Markers are counted and taken out; every
// other byte passes on, in order. A marker may arrive split over reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hostsim {

class MarkedStream {
 public:
  // A marker no writer can know: 16 random bytes.
  MarkedStream();
  explicit MarkedStream(std::string marker) : marker_(std::move(marker)) {}

  const std::string& Marker() const { return marker_; }
  std::uint64_t MarkersSeen() const { return markersSeen_; }

  // The bytes of one read: calls pass(std::string_view) with what is not a
  // marker, holding back only a tail that may be the start of one.
  template <class Pass>
  void Feed(std::string_view bytes, Pass&& pass) {
    std::string data = held_;
    data.append(bytes);
    held_.clear();
    std::string_view rest(data);
    for (std::size_t at; (at = rest.find(marker_)) != std::string_view::npos;) {
      if (at > 0) pass(rest.substr(0, at));
      ++markersSeen_;
      rest.remove_prefix(at + marker_.size());
    }
    std::size_t keep = HeldBack(rest);
    if (rest.size() > keep) pass(rest.substr(0, rest.size() - keep));
    held_.assign(rest.substr(rest.size() - keep));
  }

 private:
  // How many bytes at the end of text are a proper start of the marker.
  std::size_t HeldBack(std::string_view text) const;

  std::string marker_;
  std::string held_;
  std::uint64_t markersSeen_ = 0;
};

}  // namespace hostsim
