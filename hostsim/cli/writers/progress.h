// How far a long run has got. The modes that run many children (--matrix,
// --lint, the version search, --sweep, --fuzz) report to the run's one
// Progress: the work they begin, in units, and each unit done with the
// findings it showed (the child pool's completion callback is where a unit
// ends). A ProgressLine draws it on standard error when that is a terminal;
// an interruption's lines say what it had done.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace hostsim::cli {

struct ProgressFigures {
  std::string what;   // "sweeping the host calls"
  std::string units;  // "runs"
  std::size_t done = 0;
  std::size_t total = 0;
  std::size_t findings = 0;
  std::optional<double> secondsLeft;  // once it can be estimated
};

class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  // `count` more units of `what` begin; they are added to the total, and
  // the time left is estimated from the units of this stage alone.
  void Begin(std::string_view what, std::string_view units, std::size_t count);
  // One unit ended, showing `findings`.
  void Done(std::size_t findings = 0);
  bool Begun() const;
  ProgressFigures Figures() const;
  // Called after every change, under the progress's own lock, from whichever
  // thread reported it; empty: no one watches.
  void Watch(std::function<void(const ProgressFigures&, bool begun)> watcher);

  // For tests: the clock that estimates time left.
  void SetClock(std::function<Clock::time_point()> now);

 private:
  ProgressFigures FiguresLocked() const;

  mutable std::mutex mutex_;
  ProgressFigures figures_;
  bool begun_ = false;
  Clock::time_point stageStart_;
  std::size_t stageDoneAtStart_ = 0;
  std::function<Clock::time_point()> now_ = [] { return Clock::now(); };
  std::function<void(const ProgressFigures&, bool)> watcher_;
};

// The run's progress, which every mode reports to.
Progress& RunProgress();

// The line for these figures, at most `columns` wide (0: any width):
// "sweeping the host calls: 12/340 runs, 1 finding, about 2 min left".
std::string ProgressText(const ProgressFigures& figures, std::size_t columns = 0);

// What was done, as an interruption says it: "12 of 340 runs done, 1 finding so far".
std::string DoneSoFar(const ProgressFigures& figures);

// Draws RunProgress() on standard error, rewriting one line in place (a
// carriage return and blanks, no escape), while it lives and `draw` is true
// (standard error is a terminal); blanks it out at the end. At most ten redraws a second, besides the start of each stage.
class ProgressLine {
 public:
  explicit ProgressLine(bool draw);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

 private:
  bool draw_;
  bool drawn_ = false;
  std::size_t shownWidth_ = 0;
  Progress::Clock::time_point lastDrawn_;
};

}  // namespace hostsim::cli
