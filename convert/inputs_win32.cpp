// The listing of folders: each folder read whole through its handle, which
// gives every entry's attributes, size, time and file number at once, so that
// no entry is opened to be looked up.
#include <algorithm>
#include <cstring>
#include <vector>

#include "convert/file_names.h"
#include "convert/file_reading.h"
#include "convert/inputs.h"
#include "convert/signals.h"
#include "convert/system_win32.h"
#include "convert/temp_names.h"

const char kPathSeparators[] = "/\\";

namespace {

// What a look-up told of a file, as its input keeps it.
void TakeFacts(const FileFacts& facts, InputFile* file) {
  file->regular = facts.regular;
  file->folder = facts.folder;
  file->size = facts.size;
  file->modified = facts.modified;
  file->device = facts.device;
  file->inode = facts.inode;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr size_t kListingBlockBytes = 64 * 1024;

struct FolderId {
  bool known;
  uint64_t device;
  uint64_t inode;
};

struct Entry {
  std::string name;
  DWORD attributes;
  uint64_t size;
  int64_t modified;
  uint64_t inode;
};

void KeepFailedListing(const std::string& folder, int error, std::vector<InputFile>* out) {
  InputFile failed;
  failed.path = folder;
  failed.listing = true;
  failed.error = error;
  out->push_back(failed);
}

// The folder's entries, but for "." and ".." and temporary outputs; 0, or the
// error that ended the listing (after the entries it gave).
int ReadEntries(HANDLE folder, std::vector<Entry>* entries) {
  std::vector<uint64_t> block(kListingBlockBytes / sizeof(uint64_t));
  FILE_INFO_BY_HANDLE_CLASS step = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (StopRequested()) return 0;
    if (!GetFileInformationByHandleEx(folder, step, block.data(), DWORD(kListingBlockBytes))) {
      const DWORD error = GetLastError();
      return error == ERROR_NO_MORE_FILES ? 0 : ErrorFromSystem(error);
    }
    step = FileIdBothDirectoryInfo;
    const auto* at = reinterpret_cast<const uint8_t*>(block.data());
    for (;;) {
      const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
      const std::string name = Utf8Text(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (name != "." && name != ".." && name.compare(0, sizeof kTempPrefix - 1, kTempPrefix) != 0)
        entries->push_back(Entry{name, info->FileAttributes, uint64_t(info->EndOfFile.QuadPart),
                                 NanosecondsSince1970(info->LastWriteTime),
                                 uint64_t(info->FileId.QuadPart)});
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
  }
}

void ListFolder(const std::string& folder, const std::string& subfolder, bool recursive,
                const FolderId& skip, std::vector<InputFile>* out) {
  if (StopRequested()) return;
  const HANDLE handle = CreateFileW(SystemPath(folder).c_str(), FILE_LIST_DIRECTORY, kShareAll,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION self;
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &self)) {
    const int error = ErrorFromSystem(GetLastError());
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    KeepFailedListing(folder, error, out);
    return;
  }
  std::vector<Entry> entries;
  const int listError = ReadEntries(handle, &entries);
  CloseHandle(handle);
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  const char last = folder.back();
  const std::string prefix = last == '/' || last == '\\' ? folder : folder + "\\";
  for (const Entry& entry : entries) {
    if (StopRequested()) break;
    InputFile file;
    file.path = prefix + entry.name;
    file.subfolder = subfolder;
    const bool link = (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A linked folder (a junction, a symbolic link) may lead back up the
      // tree; it is never entered.
      const bool skipped =
          skip.known && self.dwVolumeSerialNumber == skip.device && entry.inode == skip.inode;
      if (recursive && !link && !skipped)
        ListFolder(file.path, subfolder.empty() ? entry.name : subfolder + "/" + entry.name,
                   recursive, skip, out);
      continue;
    }
    if (link) {
      // A linked file is what it leads to, as the look-up of a name tells it.
      FileFacts facts;
      const int error = LookUpPath(file.path, &facts);
      if (error != 0) {
        file.error = error;  // a dangling link among them
        out->push_back(std::move(file));
        continue;
      }
      TakeFacts(facts, &file);
    } else {
      file.regular = (entry.attributes & FILE_ATTRIBUTE_DEVICE) == 0;
      file.size = entry.size;
      file.modified = entry.modified;
      file.device = self.dwVolumeSerialNumber;
      file.inode = entry.inode;
      file.ownFacts = true;
    }
    out->push_back(std::move(file));
  }
  if (listError != 0) KeepFailedListing(folder, listError, out);
}

// A file or folder named on the command line, or matched there by a wildcard.
void CollectNamed(const std::string& input, bool recursive, const FolderId& skip,
                  std::vector<InputFile>* files) {
  InputFile file;
  file.path = input;
  file.named = true;
  FileFacts facts;
  const int error = LookUpPath(input, &facts);
  if (error != 0) {
    file.error = error;
  } else {
    TakeFacts(facts, &file);
    if (file.folder) {
      ListFolder(input, std::string(), recursive, skip, files);
      return;
    }
  }
  files->push_back(std::move(file));
}

// The names in a wildcard's folder that its last part matches, each joined to
// that folder as given, in name order. Only long names are matched: the
// system's own search (FindFirstFileW, and the C runtime's expansion over it)
// matches the short 8.3 names too, so that "*.scr" finds "c.scrap" by C~1.SCR.
std::vector<std::string> MatchWildcard(const std::string& input) {
  const size_t cut = input.find_last_of("/\\:");
  const std::string prefix = cut == std::string::npos ? std::string() : input.substr(0, cut + 1);
  const std::string pattern = input.substr(prefix.size());
  std::vector<std::string> matches;
  const HANDLE handle = CreateFileW(SystemPath(prefix.empty() ? std::string(".") : prefix).c_str(),
                                    FILE_LIST_DIRECTORY, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return matches;
  std::vector<Entry> entries;
  ReadEntries(handle, &entries);
  CloseHandle(handle);
  for (const Entry& entry : entries)
    if (MatchesWildcard(pattern, entry.name)) matches.push_back(prefix + entry.name);
  std::sort(matches.begin(), matches.end());
  return matches;
}

}  // namespace

std::vector<InputFile> CollectInputFiles(const std::vector<std::string>& inputs, bool recursive,
                                         const std::string& skipFolder) {
  FolderId skip = {false, 0, 0};
  FileFacts facts;
  if (!skipFolder.empty() && LookUpPath(skipFolder, &facts) == 0 && facts.folder)
    skip = FolderId{true, facts.device, facts.inode};

  std::vector<InputFile> files;
  for (const std::string& input : inputs) {
    const size_t cut = input.find_last_of(kPathSeparators);
    if (!HasWildcard(input.substr(cut == std::string::npos ? 0 : cut + 1))) {
      CollectNamed(input, recursive, skip, &files);
      continue;
    }
    const std::vector<std::string> matches = MatchWildcard(input);
    for (const std::string& match : matches) CollectNamed(match, recursive, skip, &files);
    if (matches.empty()) {
      InputFile unmatched;
      unmatched.path = input;
      unmatched.named = true;
      unmatched.unmatched = true;
      files.push_back(std::move(unmatched));
    }
  }
  return files;
}
