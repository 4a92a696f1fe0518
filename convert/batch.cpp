// Conversion of many files by a pool of workers. Each worker takes the next
// file from a shared index, so the order in which files finish depends on the
// machine, but what each file becomes does not; messages are held back and
// printed in input order.
#include "convert/batch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "convert/encoders.h"
#include "core/forms/screen_format.h"

namespace fs = std::filesystem;

namespace {

// The longest file that can still be a screen: the largest form behind the
// larger header. One byte more is read, so that a file that grew since its
// size was taken is seen as the length it has now.
const size_t kLongestScreenFile = LargestScreenFile();
constexpr char kTempPrefix[] = ".mirn-convert-";
constexpr int kMaxWorkers = 256;

enum class Outcome : uint8_t { kPending, kConverted, kSkipped, kFailed };

// A worker's output file under its temporary name, known to the signal handler
// so that a run stopped by a signal leaves none behind.
struct TempSlot {
  std::atomic<bool> active{false};
  char path[PATH_MAX];
};

TempSlot gTempSlots[kMaxWorkers];
mode_t gFileMode = 0644;

extern "C" void RemoveTempFilesAndDie(int signal) {
  for (TempSlot& slot : gTempSlots)
    if (slot.active.load()) unlink(slot.path);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void InstallSignalHandlers() {
  struct sigaction action = {};
  action.sa_handler = RemoveTempFilesAndDie;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(s, &action, nullptr);
}

// New files get the mode the user's umask allows, as a plain create would.
void TakeFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  gFileMode = 0666 & ~mask;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= size_t(n);
  }
  return true;
}

// Moves the finished file onto its name. Without force an existing file is
// never replaced, not even one that appears while the run goes on.
int PlaceFile(const char* temp, const std::string& target, bool force) {
  if (force) return rename(temp, target.c_str()) == 0 ? 0 : errno;
  if (renameat2(AT_FDCWD, temp, AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a hard link fails on an existing name too.
  if (link(temp, target.c_str()) == 0) {
    unlink(temp);
    return 0;
  }
  if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  struct stat st;
  if (lstat(target.c_str(), &st) == 0) return EEXIST;
  return rename(temp, target.c_str()) == 0 ? 0 : errno;
}

// Writes under a temporary name in the target's folder, then renames, so the
// target is either absent or complete. Returns 0 or the errno of the failure.
// No fsync: a batch of thousands would spend most of its time waiting on it.
int WriteThroughTempName(const std::string& folder, const std::string& target,
                         const std::vector<uint8_t>& bytes, bool force, TempSlot* slot) {
  const std::string pattern = folder + "/" + kTempPrefix + "XXXXXX";
  if (pattern.size() >= sizeof slot->path) return ENAMETOOLONG;
  std::memcpy(slot->path, pattern.c_str(), pattern.size() + 1);
  const int fd = mkostemp(slot->path, O_CLOEXEC);
  if (fd < 0) return errno;
  slot->active.store(true);

  int error = 0;
  if (fchmod(fd, gFileMode) != 0 || !WriteAll(fd, bytes.data(), bytes.size())) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0) error = PlaceFile(slot->path, target, force);
  if (error != 0) unlink(slot->path);
  slot->active.store(false);
  return error;
}

// The same with a file that has no name until it is complete: nothing is left
// behind however the run ends, and the folder changes once per file instead of
// twice, which matters when every worker writes into the same folder. Gives
// EOPNOTSUPP where the system cannot, and the caller falls back.
int WriteAsUnnamedFile(const std::string& folder, const std::string& target,
                       const std::vector<uint8_t>& bytes) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return (errno == EISDIR || errno == EINVAL) ? EOPNOTSUPP : errno;
  int error = WriteAll(fd, bytes.data(), bytes.size()) ? 0 : errno;
  if (error == 0) {
    // Linking by the descriptor itself needs a privilege; through /proc it does not.
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, self, AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0)
      error = (errno == ENOENT && access(self, F_OK) != 0) ? EOPNOTSUPP : errno;
  }
  close(fd);
  return error;
}

int WriteFileAtomically(const std::string& target, const std::vector<uint8_t>& bytes, bool force,
                        TempSlot* slot) {
  std::string folder = fs::path(target).parent_path().string();
  if (folder.empty()) folder = ".";
  // A link never replaces a name, so --force takes the rename.
  if (!force) {
    const int error = WriteAsUnnamedFile(folder, target, bytes);
    if (error != EOPNOTSUPP) return error;
  }
  return WriteThroughTempName(folder, target, bytes, force, slot);
}

// Reads the whole file with one read where it can, after turning away by its
// size alone every file that cannot be a screen.
Outcome ReadInput(const std::string& input, std::vector<uint8_t>* bytes, std::string* message) {
  // Not blocking, so that a named pipe among the inputs cannot hang the run.
  const int fd = open(input.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *message = std::string("cannot read: ") + std::strerror(errno);
    return Outcome::kFailed;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *message = std::string("cannot read: ") + std::strerror(errno);
    close(fd);
    return Outcome::kFailed;
  }
  if (!S_ISREG(st.st_mode)) {
    *message = S_ISDIR(st.st_mode) ? "a folder (-r descends into folders)" : "not a regular file";
    close(fd);
    return Outcome::kSkipped;
  }
  if (!MayBeScreenSize(uint64_t(st.st_size))) {
    *message = "not a screen: " + std::to_string(st.st_size) + " bytes";
    close(fd);
    return Outcome::kSkipped;
  }
  bytes->resize(kLongestScreenFile + 1);
  size_t have = 0;
  while (have < bytes->size()) {
    const ssize_t n = read(fd, bytes->data() + have, bytes->size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *message = std::string("cannot read: ") + std::strerror(errno);
      close(fd);
      return Outcome::kFailed;
    }
    if (n == 0) break;
    have += size_t(n);
  }
  close(fd);
  bytes->resize(have);
  return Outcome::kConverted;
}

Outcome ConvertFile(const std::string& input, const std::string& target,
                    const ConvertOptions& options, ConvertScratch* scratch, TempSlot* slot,
                    std::string* message) {
  // A screen named like its own output (shot.png in, shot.png out) would be
  // replaced by its conversion under --force. Without it, the write itself
  // refuses any existing name, so nothing is looked up before.
  std::error_code same;
  if (options.force && fs::equivalent(input, target, same)) {
    *message = "is its own output " + target;
    return Outcome::kSkipped;
  }
  const Outcome read = ReadInput(input, &scratch->input, message);
  if (read != Outcome::kConverted) return read;
  if (!ConvertScreenBytes(scratch->input.data(), scratch->input.size(), options, scratch, message,
                          input.c_str()))
    return Outcome::kSkipped;
  const int error = WriteFileAtomically(target, scratch->output, options.force, slot);
  if (error == EEXIST && !options.force) {
    *message = target + " exists (--force replaces it)";
    return Outcome::kSkipped;
  }
  if (error != 0) {
    *message = "cannot write " + target + ": " + std::strerror(error);
    return Outcome::kFailed;
  }
  return Outcome::kConverted;
}

// For each input whose output another, earlier input already claims, the
// index of that earlier input. Only hashes of the names are kept for all files.
std::unordered_map<size_t, size_t> FindSharedTargets(const std::vector<std::string>& files,
                                                     const ConvertOptions& options) {
  std::vector<std::pair<size_t, size_t>> keys;
  keys.reserve(files.size());
  for (size_t i = 0; i < files.size(); ++i)
    keys.emplace_back(
        std::hash<std::string>()(OutputPathFor(files[i], options.outputDir, options.format)), i);
  std::sort(keys.begin(), keys.end());
  std::unordered_map<size_t, size_t> earlier;
  for (size_t run = 0; run < keys.size();) {
    size_t end = run + 1;
    while (end < keys.size() && keys[end].first == keys[run].first) ++end;
    for (size_t a = run + 1; a < end; ++a) {
      const std::string target =
          OutputPathFor(files[keys[a].second], options.outputDir, options.format);
      for (size_t b = run; b < a; ++b) {
        if (earlier.count(keys[b].second)) continue;
        if (OutputPathFor(files[keys[b].second], options.outputDir, options.format) == target) {
          earlier[keys[a].second] = keys[b].second;
          break;
        }
      }
    }
    run = end;
  }
  return earlier;
}

std::string FormatDuration(double seconds) {
  const long s = long(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// done/total, a bar, the rate and the time left, on one line rewritten in place.
void DrawProgress(size_t done, size_t total, double seconds) {
  constexpr int kBarWidth = 30;
  const int filled = total ? int(double(done) * kBarWidth / double(total)) : kBarWidth;
  const double rate = seconds > 0 ? double(done) / seconds : 0;
  const std::string left = rate > 0 ? FormatDuration(double(total - done) / rate) : "-:--";
  std::fprintf(stderr, "\r\033[K%zu/%zu [%s%s] %.0f files/s, %s left", done, total,
               std::string(size_t(filled), '#').c_str(),
               std::string(size_t(kBarWidth - filled), ' ').c_str(), rate, left.c_str());
}

// Names are kept as plain strings: a path object per entry would hold its parsed
// parts too, and a folder of 20,000 screens would cost megabytes.
// The listing's own entry types spare a look-up of every plain file: in a folder
// that every worker writes into, each look-up waits on the folder's lock.
void ListFolder(const std::string& folder, bool recursive, std::vector<std::string>* out) {
  std::vector<std::string> names;
  std::vector<bool> plain;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
    std::error_code typeError;
    plain.push_back(it->is_regular_file(typeError) && !it->is_symlink(typeError) && !typeError);
  }
  if (ec && names.empty()) {
    // The conversion of the folder itself reports why it could not be read.
    out->push_back(folder);
    return;
  }
  std::vector<size_t> order(names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
  const std::string prefix = (!folder.empty() && folder.back() == '/') ? folder : folder + "/";
  for (size_t i : order) {
    const std::string& name = names[i];
    if (name.rfind(kTempPrefix, 0) == 0) continue;
    std::string entry = prefix + name;
    if (plain[i]) {
      out->push_back(std::move(entry));
      continue;
    }
    const fs::file_status link = fs::symlink_status(entry, ec);
    const fs::file_status target = fs::status(entry, ec);
    if (fs::is_directory(target)) {
      // A linked folder may lead back up the tree; it is never entered.
      if (recursive && !fs::is_symlink(link)) ListFolder(entry, recursive, out);
      continue;
    }
    out->push_back(std::move(entry));
  }
}

}  // namespace

const char* OutputExtension(OutputFormat format) {
  switch (format) {
    case OutputFormat::kPng:
      return ".png";
    case OutputFormat::kBmp:
      return ".bmp";
    case OutputFormat::kGif:
      return ".gif";
  }
  return "";
}

std::string OutputPathFor(const std::string& input, const std::string& outputDir,
                          OutputFormat format) {
  const fs::path in(input);
  fs::path name = in.filename();
  name.replace_extension(OutputExtension(format));
  const fs::path folder = outputDir.empty() ? in.parent_path() : fs::path(outputDir);
  return (folder / name).lexically_normal().string();
}

bool ConvertScreenBytes(const uint8_t* file, size_t size, const ConvertOptions& options,
                        ConvertScratch* scratch, std::string* reason, const char* name) {
  IdentifiedScreen screen;
  if (!IdentifyScreenBytes(file, size, name, &screen)) {
    *reason = "not a screen: " + std::to_string(size) + " bytes";
    return false;
  }
  const ScreenFormat& form = *screen.format;
  const uint8_t* body = file + screen.bodyOffset;
  PixelBounds flashBounds;
  const bool animate = options.format == OutputFormat::kGif && options.animateFlash &&
                       form.findFlash && form.findFlash(body, screen.bodyBytes, &flashBounds);
  const int frameCount = animate ? 2 : 1;
  for (int f = 0; f < frameCount; ++f) {
    RenderOptions render;
    render.palette = options.palette;
    render.flashPhase = f;
    form.render(body, screen.bodyBytes, render, &scratch->frames[f]);
    if (options.scale > 1) ScalePicture(scratch->frames[f], options.scale, &scratch->scaled[f]);
  }
  const Picture* pictures = options.scale > 1 ? scratch->scaled : scratch->frames;

  bool ok = true;
  switch (options.format) {
    case OutputFormat::kPng:
      ok = EncodePng(pictures[0], &scratch->output, reason);
      break;
    case OutputFormat::kBmp:
      EncodeBmp(pictures[0], &form == &kStandardScreen ? 4 : 8, &scratch->output);
      break;
    case OutputFormat::kGif:
      ok = EncodeGif(pictures, frameCount, &scratch->output, reason);
      break;
  }
  if (!ok) *reason = "cannot encode: " + *reason;
  return ok;
}

std::vector<std::string> CollectInputFiles(const std::vector<std::string>& inputs, bool recursive) {
  std::vector<std::string> files;
  for (const std::string& input : inputs) {
    std::error_code ec;
    if (fs::is_directory(fs::status(input, ec)))
      ListFolder(input, recursive, &files);
    else
      files.push_back(input);
  }
  return files;
}

int RunBatch(const std::vector<std::string>& files, const ConvertOptions& options) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  TakeFileMode();
  InstallSignalHandlers();

  const size_t total = files.size();
  const std::unordered_map<size_t, size_t> sharedTargets = FindSharedTargets(files, options);
  std::vector<std::atomic<Outcome>> outcomes(total);
  for (auto& o : outcomes) o.store(Outcome::kPending);
  std::map<size_t, std::string> messages;
  std::mutex lock;
  std::condition_variable wake;
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};

  auto work = [&](TempSlot* slot) {
    ConvertScratch scratch;
    for (size_t i; (i = next.fetch_add(1)) < total;) {
      const std::string target = OutputPathFor(files[i], options.outputDir, options.format);
      std::string message;
      Outcome outcome;
      const auto shared = sharedTargets.find(i);
      if (shared != sharedTargets.end()) {
        message = target + " is also the output of " + files[shared->second];
        outcome = Outcome::kSkipped;
      } else {
        outcome = ConvertFile(files[i], target, options, &scratch, slot, &message);
      }
      if (!message.empty()) {
        std::lock_guard<std::mutex> hold(lock);
        messages[i] = files[i] + ": " + message;
      }
      outcomes[i].store(outcome);
      if (done.fetch_add(1) + 1 == total || !message.empty()) {
        // Taken and dropped so that the wake-up cannot fall between the printer's
        // test and its wait.
        { std::lock_guard<std::mutex> hold(lock); }
        wake.notify_one();
      }
    }
  };

  const int workers = int(std::max<size_t>(1, std::min<size_t>(size_t(options.jobs), total)));
  std::vector<std::thread> pool;
  for (int w = 0; w < workers; ++w) pool.emplace_back(work, &gTempSlots[w]);

  const bool showProgress = !options.quiet && isatty(STDERR_FILENO);
  size_t printed = 0;
  size_t counts[4] = {};
  auto printFinished = [&](bool redraw) {
    std::unique_lock<std::mutex> hold(lock);
    bool cleared = false;
    for (; printed < total && outcomes[printed].load() != Outcome::kPending; ++printed) {
      counts[size_t(outcomes[printed].load())]++;
      const auto m = messages.find(printed);
      if (m == messages.end()) continue;
      if (showProgress && !cleared) std::fputs("\r\033[K", stderr);
      cleared = true;
      std::fprintf(stderr, "%s\n", m->second.c_str());
      messages.erase(m);
    }
    hold.unlock();
    if (showProgress && redraw)
      DrawProgress(done.load(), total, std::chrono::duration<double>(Clock::now() - start).count());
  };
  while (printed < total) {
    {
      std::unique_lock<std::mutex> hold(lock);
      wake.wait_for(hold, std::chrono::milliseconds(100), [&] {
        return done.load() == total || outcomes[printed].load() != Outcome::kPending;
      });
    }
    printFinished(true);
  }
  for (std::thread& t : pool) t.join();
  printFinished(false);
  if (showProgress) std::fputs("\r\033[K", stderr);

  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const size_t converted = counts[size_t(Outcome::kConverted)];
  const size_t skipped = counts[size_t(Outcome::kSkipped)];
  const size_t failed = counts[size_t(Outcome::kFailed)];
  if (!options.quiet)
    std::fprintf(stderr, "mirn-convert: %zu converted, %zu skipped, %zu failed, in %.2f s\n",
                 converted, skipped, failed, seconds);
  return converted == total ? 0 : 1;
}
