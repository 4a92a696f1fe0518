// Temporary names of this process, and the leftovers of an earlier run, by
// process numbers and the owner and age of files.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "convert/temp_names.h"

std::string TempNameStart(const std::string& folder) {
  return folder + "/" + kTempPrefix + std::to_string(getpid()) + "-";
}

void RemoveLeftovers(const std::string& folder, int64_t runStartSeconds) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const pid_t self = getpid();
  const uid_t user = geteuid();
  while (const dirent* entry = readdir(dir)) {
    const pid_t process = pid_t(TempNameProcess(entry->d_name));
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
