// The real mirn-convert run as a separate process on folders the tests make:
// its exit status, its stderr, and the files it leaves.
#ifndef MIRN_TESTS_CONVERT_RUN_CONVERT_H
#define MIRN_TESTS_CONVERT_RUN_CONVERT_H

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/container_fixtures.h"
#include "tests/support/host_command.h"
#include "tests/support/reference_forms.h"

extern char** environ;

namespace convert_test {

namespace fs = std::filesystem;

struct RunResult {
  int status;                      // the exit status, or 128 + the signal that ended it
  int killedBy = 0;                // the signal that ended it, 0 when it exited
  std::vector<std::string> lines;  // stderr
  std::string out;                 // stdout
  double stopSeconds = 0;          // from the signal sent to the program's end
};

struct RunSetup {
  std::vector<std::string> environment;  // NAME=value added to the test's own
  bool ignoreHangUp = false;             // started as nohup starts it
  std::string program;                   // empty: mirn-convert; else run args as given
  // The test build of mirn-convert, which reads MIRN_CONVERT_SIGNAL_AFTER.
  bool stopping = false;
  // When above 0, the signal is sent to the program this long after it starts.
  int signalAfterMs = 0;
  int signal = SIGTERM;
};

// Runs the program with these arguments (no shell), stderr captured.
inline RunResult RunWith(const RunSetup& setup, const std::vector<std::string>& args) {
  const std::string errPath = ref::ScratchFolder() + "mirn_convert_stderr.txt";
  const std::string outPath = ref::ScratchFolder() + "mirn_convert_stdout.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> copy;
  if (setup.program.empty())
    copy.push_back(setup.stopping ? MIRN_CONVERT_STOPPING_PROGRAM : MIRN_CONVERT_PROGRAM);
  copy.insert(copy.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = setup.environment;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // An ignored signal stays ignored across exec; the spawn's own attributes
  // can only reset signals to their default.
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  if (setup.ignoreHangUp) sigaction(SIGHUP, &ignore, &old);
  pid_t pid;
  RunResult run{-1, 0, {}, {}};
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  if (setup.ignoreHangUp) sigaction(SIGHUP, &old, nullptr);
  if (spawned == 0) {
    int status = 0;
    const auto signalled =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(setup.signalAfterMs);
    if (setup.signalAfterMs > 0) {
      std::this_thread::sleep_until(signalled);
      kill(pid, setup.signal);
    }
    waitpid(pid, &status, 0);
    if (setup.signalAfterMs > 0)
      run.stopSeconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.killedBy = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  posix_spawn_file_actions_destroy(&actions);
  const std::vector<uint8_t> out = ref::ReadWholeFile(outPath);
  run.out.assign(out.begin(), out.end());
  const std::vector<uint8_t> err = ref::ReadWholeFile(errPath);
  std::istringstream in(std::string(err.begin(), err.end()));
  for (std::string line; std::getline(in, line);) run.lines.push_back(line);
  return run;
}

inline RunResult RunConvert(const std::vector<std::string>& args) {
  return RunWith({}, args);
}

// Runs another program (argv[0] looked up in PATH) the same way.
inline RunResult RunOther(const std::vector<std::string>& argv) {
  RunSetup setup;
  setup.program = argv.empty() ? std::string() : argv[0];
  return RunWith(setup, argv);
}

inline std::string Fresh(const std::string& name) {
  const std::string dir = ref::ScratchFolder() + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline void Put(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f) << path;
  if (!bytes.empty()) {
    EXPECT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), f));
  }
  EXPECT_EQ(0, std::fclose(f)) << path;
}

// Every file name under a folder, relative, sorted.
inline std::vector<std::string> Tree(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

inline bool HasLine(const RunResult& run, const std::string& line) {
  return std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end();
}

inline std::string Lines(const RunResult& run) {
  std::string all;
  for (const auto& l : run.lines) all += l + "\n";
  return all;
}

inline bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The summary line's counts, up to " in ".
inline std::string Summary(const RunResult& run) {
  if (run.lines.empty()) return "(no output)";
  const std::string& last = run.lines.back();
  const size_t in = last.rfind(", in ");
  return in == std::string::npos ? last : last.substr(0, in);
}

// A tape (.tap) image: each block is its 2-byte little-endian length, then a
// flag byte, the data and an XOR checksum of flag and data.
inline void AddTapBlock(std::vector<uint8_t>* tape, uint8_t flag,
                        const std::vector<uint8_t>& data) {
  AppendBytes(*tape, MakeTap({MakeTapeBlock(flag, data)}));
}

// A CODE file of the screen's bytes, header then data, as SAVE "name" SCREEN$ writes it.
inline void AddTapScreen(std::vector<uint8_t>* tape, const std::string& name,
                         const std::vector<uint8_t>& screen) {
  AppendBytes(*tape, MakeTap({MakeTapeHeader(kTapeCode, name.c_str(), uint16_t(screen.size()),
                                             uint16_t(kScreenAddress)),
                              MakeTapeBlock(kDataFlag, screen)}));
}

// A BASIC loader's header and a short program block, as tapes begin.
inline void AddTapLoader(std::vector<uint8_t>* tape) {
  std::vector<uint8_t> header = {0};
  for (char c : std::string("Loader    ")) header.push_back(uint8_t(c));
  header.insert(header.end(), {5, 0, 10, 0, 5, 0});
  AddTapBlock(tape, 0x00, header);
  AddTapBlock(tape, 0xFF, {0x00, 0x0A, 0x01, 0x00, 0x0D});
}

}  // namespace convert_test

#endif
