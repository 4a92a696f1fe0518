// Ctrl-C and SIGTERM heeded inside one slow file and while the run is still
// planning: the run ends killed by the signal, leaving only whole outputs.
// Each fixture would keep an unstopped run going for many seconds; the time
// the stop took is printed, and only a bound far above the goal is held.
#include <signal.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/convert/run_convert.h"

namespace {

using namespace convert_test;

constexpr double kFarAboveTheGoalSeconds = 5.0;

// One gzip member of these bytes.
std::vector<uint8_t> GzipMember(const std::vector<uint8_t>& bytes) {
  z_stream z = {};
  EXPECT_EQ(Z_OK, deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY));
  std::vector<uint8_t> out(deflateBound(&z, uLong(bytes.size())) + 32);
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = uInt(bytes.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  EXPECT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A ustar header of one regular file.
std::vector<uint8_t> TarHeader(const std::string& name, uint64_t size) {
  std::vector<uint8_t> h(512, 0);
  std::snprintf(reinterpret_cast<char*>(h.data()), 100, "%s", name.c_str());
  std::snprintf(reinterpret_cast<char*>(&h[100]), 8, "%07o", 0644);
  std::snprintf(reinterpret_cast<char*>(&h[108]), 8, "%07o", 0);
  std::snprintf(reinterpret_cast<char*>(&h[116]), 8, "%07o", 0);
  std::snprintf(reinterpret_cast<char*>(&h[124]), 12, "%011llo",
                static_cast<unsigned long long>(size));
  std::snprintf(reinterpret_cast<char*>(&h[136]), 12, "%011o", 0);
  h[156] = '0';
  std::memcpy(&h[257],
              "ustar\0"
              "00",
              8);
  std::memset(&h[148], ' ', 8);
  unsigned sum = 0;
  for (uint8_t b : h) sum += b;
  std::snprintf(reinterpret_cast<char*>(&h[148]), 8, "%06o", sum);
  return h;
}

// A .tar.gz of a screen, then a member of almost 8 GiB of zeros that holds no
// screen and must be inflated to be passed, then another screen: gzip members
// one after another, so that the 8 MB file is made in a moment.
void PutSlowTarGz(const std::string& path) {
  constexpr size_t kMiB = size_t(1) << 20;
  constexpr size_t kZeroMiBs = 8191;
  std::vector<uint8_t> head = TarHeader("Dizzy (1987) [a].scr", 6912);
  AppendBytes(head, ref::RandomScreen(3));
  head.resize(512 + 7168, 0);
  AppendBytes(head, TarHeader("Demo Tape & Data.v2.bin", uint64_t(kZeroMiBs) * kMiB));
  std::vector<uint8_t> file = GzipMember(head);
  const std::vector<uint8_t> zeros = GzipMember(std::vector<uint8_t>(kMiB, 0));
  for (size_t i = 0; i < kZeroMiBs; ++i) AppendBytes(file, zeros);
  std::vector<uint8_t> tail = TarHeader("Zzz & Last.scr", 6912);
  AppendBytes(tail, ref::RandomScreen(4));
  tail.resize(512 + 7168 + 1024, 0);
  AppendBytes(file, GzipMember(tail));
  Put(path, file);
}

struct Stop {
  const char* what;
  int signal;
};

const Stop kStops[] = {{"SIGTERM", SIGTERM}, {"Ctrl-C", SIGINT}};

TEST(ConvertStopping, ASignalStopsTheRunInsideOneSlowArchive) {
  const std::string in = Fresh("mirn_slow_in");
  PutSlowTarGz(in + "/Hewson Collection (1984-1987) [tape images].tar.gz");
  for (const Stop& stop : kStops) {
    SCOPED_TRACE(stop.what);
    const std::string out = Fresh("mirn_slow_out");
    RunSetup setup;
    setup.signalAfterMs = 400;
    setup.signal = stop.signal;
    const RunResult run = RunWith(setup, {"-q", "-o", out, in});
    std::printf("[ figures  ] %s inside one slow archive: stopped %.3f s after the signal\n",
                stop.what, run.stopSeconds);
    EXPECT_EQ(128 + stop.signal, run.status) << Lines(run);
    // Killed by the signal once it has cleaned up, so that a shell loop stops too.
    EXPECT_EQ(stop.signal, run.killedBy) << Lines(run);
    EXPECT_LT(run.stopSeconds, kFarAboveTheGoalSeconds);
    EXPECT_TRUE(Tree(out).empty());
  }
}

// Twenty thousand tapes under -r with --all, each one read to count its
// screens before anything is written.
TEST(ConvertStopping, ASignalStopsTheRunWhilePlanning) {
  const std::string in = Fresh("mirn_planning_in");
  std::vector<uint8_t> tape;
  AddTapLoader(&tape);
  AddTapScreen(&tape, "title", ref::RandomScreen(5));
  for (int folder = 0; folder < 40; ++folder) {
    const std::string dir = in + "/Side " + std::to_string(folder) + " [a&b]";
    fs::create_directories(dir);
    for (int i = 0; i < 500; ++i) Put(dir + "/Game (" + std::to_string(i) + ").v1.tap", tape);
  }
  for (const Stop& stop : kStops) {
    SCOPED_TRACE(stop.what);
    const std::string out = Fresh("mirn_planning_out");
    RunSetup setup;
    setup.signalAfterMs = 150;
    setup.signal = stop.signal;
    const RunResult run = RunWith(setup, {"-q", "-r", "--all", "-j", "1", "-o", out, in});
    std::printf("[ figures  ] %s while planning 20,000 tapes: stopped %.3f s after the signal\n",
                stop.what, run.stopSeconds);
    EXPECT_EQ(128 + stop.signal, run.status) << Lines(run);
    // Killed by the signal once it has cleaned up, so that a shell loop stops too.
    EXPECT_EQ(stop.signal, run.killedBy) << Lines(run);
    EXPECT_LT(run.stopSeconds, kFarAboveTheGoalSeconds);
    for (const std::string& name : Tree(out))
      EXPECT_FALSE(StartsWith(fs::path(name).filename().string(), ".mirn-convert-")) << name;
  }
}

}  // namespace

namespace {

// Stops asked for from two threads at once while runs are listened to, let go
// and destroyed; under the address sanitizer one that reached a run after its
// end kills the program.
TEST(ConvertStopping, AStopNeverReachesARunAfterItsEnd) {
  RunSetup setup;
  setup.program = MIRN_CONVERT_STOP_RACE_PROGRAM;
  const RunResult run = RunWith(setup, {MIRN_CONVERT_STOP_RACE_PROGRAM});
  EXPECT_EQ(0, run.killedBy) << Lines(run);
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_EQ("300000 rounds\n", run.out) << Lines(run);
}

}  // namespace
