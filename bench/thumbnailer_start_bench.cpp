// mirn-thumbnailer from process start to exit with its PNG written, natively,
// as a file manager starts it once a file: each run a fresh process, timed
// from the spawn to its reaping. Beside it, the same spawn of a program that
// does nothing (the floor any program pays) and, when given, gdk-pixbuf's own
// thumbnailer on the same picture as a PNG file. Prints figures; asserts none.
//   thumbnailer_start_bench MIRN_THUMBNAILER SCREEN [RUNS [PNG_OF_SCREEN]]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr char kGdkPixbufThumbnailer[] = "/usr/bin/gdk-pixbuf-thumbnailer";
constexpr char kDoNothing[] = "/bin/true";

// Milliseconds of one run, or a negative number when it failed.
double TimeRun(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

void Report(const char* what, const std::vector<std::string>& args, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double ms = TimeRun(args);
    if (ms < 0) {
      std::printf("%-44s failed: %s\n", what, args[0].c_str());
      return;
    }
    times.push_back(ms);
  }
  std::sort(times.begin(), times.end());
  const auto at = [&](double share) { return times[size_t(share * double(times.size() - 1))]; };
  std::printf("%-44s median %6.2f ms  (10%% %5.2f, 90%% %5.2f, fastest %5.2f) of %d runs\n", what,
              at(0.5), at(0.1), at(0.9), times.front(), runs);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: thumbnailer_start_bench MIRN_THUMBNAILER SCREEN [RUNS [PNG]]\n");
    return 2;
  }
  const std::string program = argv[1], screen = argv[2];
  const int runs = argc > 3 ? std::atoi(argv[3]) : 201;
  const char* base = std::getenv("TMPDIR");
  const std::string output = std::string(base && *base ? base : "/tmp") +
                             "/mirn-thumbnailer-bench-" + std::to_string(long(getpid())) + ".png";
  Report("a program that does nothing", {kDoNothing}, runs);
  for (int side : {128, 256, 512}) {
    const std::string what = "mirn-thumbnailer -s " + std::to_string(side) + " on a screen";
    Report(what.c_str(), {program, "-s", std::to_string(side), screen, output}, runs);
  }
  Report("mirn-thumbnailer -s 256 by file:// URI",
         {program, "-s", "256", "file://" + screen, output}, runs);
  if (argc > 4 && access(kGdkPixbufThumbnailer, X_OK) == 0)
    Report("gdk-pixbuf-thumbnailer -s 256 on its PNG",
           {kGdkPixbufThumbnailer, "-s", "256", argv[4], output}, runs);
  unlink(output.c_str());
  return 0;
}
