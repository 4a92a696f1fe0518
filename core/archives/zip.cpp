// Zip archives as a container: the members in the directory's order, each read
// only when its name and stated size could be a screen file or a container.
// Stored and deflated members are read; encrypted ones, other methods and
// entries that lie about where their bytes are are passed over, at the top
// level and inside another archive alike. An archive inside it is read one
// level deep. The whole walk draws on one budget.
#include "core/container.h"
#include "core/cursor.h"
#include "core/archives/packed_member.h"
#include "core/archives/read_window.h"
#include "core/archives/zip_directory.h"
#include "core/archives/zip_names.h"

namespace {

constexpr const char* kMisplacedMember = "member not where its entry says";

struct Walk {
  ScreenFound found;
  void* context;
  bool handedOut;
};

bool HandOut(void* context, const ContainerScreen& screen) {
  auto* walk = static_cast<Walk*>(context);
  walk->handedOut = true;
  return walk->found(walk->context, screen);
}

ContainerResult ListMembers(const ByteSource& file, const ZipDirectory& directory,
                            bool insideArchive, InflateBudget* budget, ScreenFound found,
                            void* context, const char** reason) {
  Walk walk = {found, context, false};
  bool misplaced = false;
  for (size_t i = 0; i < directory.count; ++i) {
    // An entry the directory shows to lie is passed over without reading it again.
    if (directory.states[i] != ZipEntryState::kSound) {
      misplaced = misplaced || directory.states[i] == ZipEntryState::kMisplaced;
      continue;
    }
    ZipEntry entry;
    if (!ReadZipEntry(file, directory, i, &entry))
      return Lie(reason, "bad central directory entry");
    ZipEntryUse use = CheckZipEntry(entry);
    if (use == ZipEntryUse::kReadable) {
      char name[kContainerScreenNameBytes];
      CopyZipEntryBaseName(file, entry, name, sizeof name);
      if (!MayHoldPackedScreen(name, entry.size, insideArchive)) continue;
      use = LocateZipEntry(file, directory, &entry);
      PackedFile member;
      if (use == ZipEntryUse::kReadable && OpenZipMember(file, entry, budget, &member)) {
        const MemberStep step =
            ListPackedMember(member, name, HandOut, &walk, reason, insideArchive);
        if (step == MemberStep::kStop) return ContainerResult::kDone;
        if (step == MemberStep::kLies) return ContainerResult::kLies;
      }
    }
    misplaced = misplaced || use == ZipEntryUse::kMisplaced;
  }
  // A zip whose every screen is lost to misplaced entries is told as lying.
  if (misplaced && !walk.handedOut) return Lie(reason, kMisplacedMember);
  return ContainerResult::kDone;
}

ContainerResult ListZip(const ByteSource& raw, ScreenFound found, void* context,
                        const char** reason) {
  ReadWindow window;
  const ByteSource file = WindowedSource(&window, raw);
  ZipDirectory directory;
  const ContainerResult read = ReadZipDirectory(file, &directory, reason);
  if (read != ContainerResult::kDone) return read;
  InflateBudget own;
  const ContainerResult result = ListMembers(file, directory, IsInsideArchive(raw),
                                             ArchiveBudget(raw, &own), found, context, reason);
  ReleaseZipDirectory(&directory);
  return result;
}

// A member's local header, its central entry and the end record, around a
// deflated screen of a few bytes.
constexpr uint64_t kSmallestZip = kZipLocalHeaderBytes + kZipCentralEntryBytes + kZipEndRecordBytes;

}  // namespace

extern const ContainerFormat kZipContainer = {"ZIP", "zip", 0, kSmallestZip, ListZip};
