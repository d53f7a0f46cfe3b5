// The figures, their line, and its drawing on a terminal.
#include "hostsim/cli/writers/progress.h"

#include <cmath>

#include "hostsim/cli/writers/counted.h"
#include "hostsim/cli/writers/terminal.h"

namespace hostsim::cli {
namespace {

// Too early an estimate jumps about: none before this much of a stage.
constexpr double kSecondsBeforeAnEstimate = 2;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::string TimeText(double seconds) {
  if (seconds < 60) return std::to_string(std::max(1L, std::lround(seconds))) + " s";
  if (seconds < 3600) return std::to_string(std::lround(seconds / 60)) + " min";
  long minutes = std::lround(seconds / 60);
  return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

}  // namespace

void Progress::Begin(std::string_view what, std::string_view units, std::size_t count) {
  std::lock_guard lock(mutex_);
  figures_.what = what;
  figures_.units = units;
  figures_.total += count;
  begun_ = true;
  stageStart_ = now_();
  stageDoneAtStart_ = figures_.done;
  if (watcher_) watcher_(FiguresLocked(), true);
}

void Progress::Done(std::size_t findings) {
  std::lock_guard lock(mutex_);
  ++figures_.done;
  figures_.findings += findings;
  if (watcher_) watcher_(FiguresLocked(), false);
}

bool Progress::Begun() const {
  std::lock_guard lock(mutex_);
  return begun_;
}

ProgressFigures Progress::Figures() const {
  std::lock_guard lock(mutex_);
  return FiguresLocked();
}

ProgressFigures Progress::FiguresLocked() const {
  ProgressFigures figures = figures_;
  const double elapsed = std::chrono::duration<double>(now_() - stageStart_).count();
  const std::size_t doneInStage = figures.done - stageDoneAtStart_;
  if (doneInStage > 0 && elapsed >= kSecondsBeforeAnEstimate && figures.total > figures.done) {
    figures.secondsLeft = elapsed / static_cast<double>(doneInStage) * static_cast<double>(figures.total - figures.done);
  }
  return figures;
}

void Progress::Watch(std::function<void(const ProgressFigures&, bool)> watcher) {
  std::lock_guard lock(mutex_);
  watcher_ = std::move(watcher);
}

void Progress::SetClock(std::function<Clock::time_point()> now) {
  std::lock_guard lock(mutex_);
  now_ = std::move(now);
}

Progress& RunProgress() {
  static Progress progress;
  return progress;
}

std::string ProgressText(const ProgressFigures& figures, std::size_t columns) {
  std::string text = figures.what + ": " + std::to_string(figures.done) + "/" + std::to_string(figures.total) + " " +
                     figures.units + ", " + Counted(figures.findings, "finding", "findings");
  if (figures.secondsLeft) text += ", about " + TimeText(*figures.secondsLeft) + " left";
  if (columns > 0 && text.size() >= columns) text.resize(columns - 1);  // the last column would wrap
  return text;
}

std::string DoneSoFar(const ProgressFigures& figures) {
  return std::to_string(figures.done) + " of " + std::to_string(figures.total) + " " + figures.units + " done, " +
         Counted(figures.findings, "finding", "findings") + " so far";
}

ProgressLine::ProgressLine(bool draw) : draw_(draw) {
  if (!draw_) return;
  RunProgress().Watch([this](const ProgressFigures& figures, bool begun) {
    const auto now = Progress::Clock::now();
    if (!begun && drawn_ && now - lastDrawn_ < kRedrawEvery) return;
    lastDrawn_ = now;
    drawn_ = true;
    // Blanks over what is left of the last line, not an escape: a terminal
    // under NO_COLOR gets no escape byte at all.
    std::string text = ProgressText(figures, TerminalColumns(StandardStream::kError));
    const std::size_t width = text.size();
    if (width < shownWidth_) text.append(shownWidth_ - width, ' ');
    shownWidth_ = width;
    WriteToStandardError("\r" + text);
  });
}

ProgressLine::~ProgressLine() {
  if (!draw_) return;
  RunProgress().Watch(nullptr);  // under the lock: no draw is under way once it returns
  if (drawn_) WriteToStandardError("\r" + std::string(shownWidth_, ' ') + "\r");
}

}  // namespace hostsim::cli
