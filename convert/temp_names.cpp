// Temporary names and the leftovers of an earlier run.
#include "convert/temp_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr size_t kMostProcessDigits = 10;

bool IsNameLetter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string TempNameStart(const std::string& folder) {
  return folder + "/" + kTempPrefix + std::to_string(getpid()) + "-";
}

pid_t TempNameProcess(const std::string& name) {
  const size_t prefix = sizeof kTempPrefix - 1;
  if (name.compare(0, prefix, kTempPrefix) != 0) return 0;
  size_t i = prefix;
  uint64_t process = 0;
  while (i < name.size() && i - prefix < kMostProcessDigits && name[i] >= '0' && name[i] <= '9')
    process = process * 10 + uint64_t(name[i++] - '0');
  if (i == prefix || i + 1 >= name.size() || name[i] != '-') return 0;
  for (size_t j = i + 1; j < name.size(); ++j)
    if (!IsNameLetter(name[j])) return 0;
  if (process == 0 || process > uint64_t(INT_MAX)) return 0;
  return pid_t(process);
}

void RemoveLeftovers(const std::string& folder, int64_t runStartSeconds) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const pid_t self = getpid();
  const uid_t user = geteuid();
  while (const dirent* entry = readdir(dir)) {
    const pid_t process = TempNameProcess(entry->d_name);
    if (process == 0 || process == self) continue;
    if (kill(process, 0) == 0 || errno != ESRCH) continue;
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != user || int64_t(st.st_mtime) >= runStartSeconds)
      continue;
    unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}
