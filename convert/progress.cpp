// The lines of finished jobs in input order, the progress bar, the summary.
#include "convert/progress.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "convert/console.h"
#include "convert/signals.h"

namespace {

constexpr int kProgressBarWidth = 30;
constexpr auto kPrintWait = std::chrono::milliseconds(100);
// The bar is drawn at most this often: more would only fill the terminal.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// Every line goes out through here: a reader that went away (a pipe into
// `head`) stops the run as SIGPIPE would, but between files, so that only
// whole outputs are left. The stop is asked for once the run's lock, which
// printing may hold, is let go.
std::atomic<bool> pipeClosed{false};

void Say(const std::string& text) {
  if (!WriteErrorText(text)) pipeClosed.store(true);
}

void StopIfPipeClosed() {
  if (pipeClosed.load()) StopForClosedPipe();
}

std::string FormatDuration(double seconds) {
  const long s = long(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// done/total, a bar, the rate and the time left, on one line rewritten in
// place; the bar narrows, and the line is cut, to stay within the terminal's
// width, since a line that wraps is never rewritten in place.
void DrawProgress(size_t done, size_t total, double seconds) {
  const double rate = seconds > 0 ? double(done) / seconds : 0;
  const std::string left = rate > 0 ? FormatDuration(double(total - done) / rate) : "-:--";
  char counts[64], tail[64];
  std::snprintf(counts, sizeof counts, "%zu/%zu [", done, total);
  std::snprintf(tail, sizeof tail, "] %.0f files/s, %s left", rate, left.c_str());
  const int columns = TerminalColumns() - 1;  // the last column would wrap on some terminals
  const int room = columns - int(std::strlen(counts) + std::strlen(tail));
  const int width = std::max(0, std::min(kProgressBarWidth, room));
  const int filled = total ? int(double(done) * width / double(total)) : width;
  std::string line =
      counts + std::string(size_t(filled), '#') + std::string(size_t(width - filled), ' ') + tail;
  if (int(line.size()) > columns) line.resize(size_t(std::max(0, columns)));
  Say("\r\033[K" + line);
}

void PrintFinished(Printer* printer, bool redraw) {
  Run& run = *printer->run;
  const size_t total = run.jobs.size();
  std::unique_lock<std::mutex> hold(run.lock);
  bool cleared = false;
  for (; printer->printed < total && run.states[printer->printed].unfinished.load() == 0;
       ++printer->printed) {
    std::vector<Line>& lines = run.states[printer->printed].lines;
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.key < b.key; });
    for (const Line& line : lines) {
      if (printer->showProgress && !cleared) Say("\r\033[K");
      cleared = true;
      Say(line.text + "\n");
    }
    lines.clear();
    lines.shrink_to_fit();
  }
  hold.unlock();
  StopIfPipeClosed();
  const Clock::time_point now = Clock::now();
  if (printer->showProgress && redraw && IsRedrawDue(now, printer->drawn)) {
    printer->drawn = now;
    DrawProgress(run.done.load(), total,
                 std::chrono::duration<double>(now - printer->start).count());
  }
}

}  // namespace

bool IsRedrawDue(Clock::time_point now, Clock::time_point drawn) {
  return now - drawn >= kRedrawInterval;
}

void PrintWhileRunning(Printer* printer) {
  Run& run = *printer->run;
  const size_t total = run.jobs.size();
  while (printer->printed < total && !run.stop.load()) {
    {
      std::unique_lock<std::mutex> hold(run.lock);
      run.wake.wait_for(hold, kPrintWait, [&] {
        return run.stop.load() || run.done.load() == total ||
               run.states[printer->printed].unfinished.load() == 0;
      });
    }
    PrintFinished(printer, true);
  }
}

void PrintTheRest(Printer* printer) {
  Run& run = *printer->run;
  PrintFinished(printer, false);
  // The jobs a stop left unfinished: their messages so far still go out, in order.
  if (run.stop.load()) {
    for (size_t i = printer->printed; i < run.jobs.size(); ++i)
      for (const Line& line : run.states[i].lines) Say(line.text + "\n");
  }
  if (printer->showProgress) Say("\r\033[K");
  StopIfPipeClosed();
}

void PrintSummary(const Run& run, double seconds) {
  const auto count = [&](Outcome outcome) { return run.counts[size_t(outcome)].load(); };
  std::string text = "mirn-convert: " + std::to_string(count(Outcome::kConverted)) +
                     " converted, " + std::to_string(count(Outcome::kSkipped)) + " skipped, " +
                     std::to_string(count(Outcome::kFailed)) + " failed";
  const auto add = [&](Outcome outcome, const char* one, const char* many) {
    const size_t n = count(outcome);
    if (n > 0) text += ", " + std::to_string(n) + (n == 1 ? one : many);
  };
  add(Outcome::kUpToDate, " up to date", " up to date");
  add(Outcome::kExists, " output exists already (--force replaces it)",
      " outputs exist already (--force replaces them)");
  add(Outcome::kSameFile, " other name of a file converted once",
      " other names of files converted once");
  add(Outcome::kPassedOver, " other file passed over", " other files passed over");
  char tail[48];
  std::snprintf(tail, sizeof tail, ", in %.2f s\n", seconds);
  Say(text + tail);
}
