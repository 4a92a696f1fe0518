// The progress bar is redrawn at most about ten times a second, however fast
// files finish or lines go out: the rule alone, and the real program on a
// terminal counted against its own run time.
#include <string>
#include <vector>

#include "convert/progress.h"
#include "tests/convert/run_convert.h"

namespace {

using namespace convert_test;

TEST(ConvertProgress, TheBarIsDueAtMostOnceInEachTenthOfASecond) {
  const struct {
    int everyMs;  // how often the printer wakes
    int draws;    // in ten seconds
  } cases[] = {{1, 100}, {7, 96}, {30, 84}, {100, 100}, {250, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.everyMs);
    const Clock::time_point start = Clock::now();
    Clock::time_point drawn = {};
    int draws = 0;
    for (int ms = 0; ms < 10000; ms += c.everyMs) {
      const Clock::time_point now = start + std::chrono::milliseconds(ms);
      if (IsRedrawDue(now, drawn)) {
        drawn = now;
        ++draws;
      }
    }
    EXPECT_EQ(c.draws, draws);
  }
}

// Four thousand inputs with -j 1, half of them giving a line each, on a
// terminal (script gives the program one).
TEST(ConvertProgress, ARunOnATerminalRedrawsAboutTenTimesASecond) {
  const std::string in = Fresh("mirn_progress_in");
  for (int i = 0; i < 2000; ++i) {
    const std::string n = std::to_string(i);
    Put(in + "/Screen [" + n + "] & co.scr", ref::RandomScreen(uint32_t(i)));
    Put(in + "/Tape (" + n + ").cut.tap", {0xff, 0x00, 0x01});
  }
  const std::string out = Fresh("mirn_progress_out");
  const std::string typescript = ref::ScratchFolder() + "mirn_progress_terminal.txt";
  const auto start = std::chrono::steady_clock::now();
  const RunResult run = RunOther(
      {"script", "-qfec",
       std::string("\"") + MIRN_CONVERT_PROGRAM + "\" -j 1 -o \"" + out + "\" \"" + in + "\"",
       typescript});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(1, run.status);
  const std::vector<uint8_t> bytes = ref::ReadWholeFile(typescript);
  const std::string terminal(bytes.begin(), bytes.end());
  size_t draws = 0;
  for (size_t at = terminal.find(" files/s, "); at != std::string::npos;
       at = terminal.find(" files/s, ", at + 1))
    ++draws;
  std::printf("[ figures  ] %zu redraws and %zu bytes to the terminal in %.2f s\n", draws,
              terminal.size(), seconds);
  EXPECT_GE(draws, 1u);
  EXPECT_LE(double(draws), seconds * 10 + 2);
}

}  // namespace
