// Zip archives as a container: the members in the directory's order, each read
// only when its name and stated size could be a screen file or a container.
// Stored and deflated members are read; encrypted ones, other methods and
// entries that lie about where their bytes are are passed over. An archive
// inside it is read one level deep. Between one screen handed out and the next, at most one probe's
// budget is inflated.
#include "core/containers/container.h"
#include "core/containers/cursor.h"
#include "core/containers/packed_member.h"
#include "core/containers/read_window.h"
#include "core/containers/zip_directory.h"
#include "core/containers/zip_names.h"

namespace {

struct Walk {
  ScreenFound found;
  void* context;
  InflateBudget budget;
};

// Each screen handed out starts the next probe afresh.
bool HandOut(void* context, const ContainerScreen& screen) {
  auto* walk = static_cast<Walk*>(context);
  walk->budget = ProbeInflateBudget();
  return walk->found(walk->context, screen);
}

ContainerResult ListMembers(const ByteSource& file, const ZipDirectory& directory,
                            bool insideArchive, ScreenFound found, void* context,
                            const char** reason) {
  Walk walk = {found, context, ProbeInflateBudget()};
  for (size_t i = 0; i < directory.count; ++i) {
    const ZipEntry& entry = directory.entries[i];
    if (entry.state == ZipEntryState::kOverlaps || entry.state == ZipEntryState::kBadZip64 ||
        (entry.flags & kZipEncryptedFlag) ||
        (entry.method != kZipMethodStored && entry.method != kZipMethodDeflated))
      continue;
    char name[kContainerScreenNameBytes];
    CopyZipEntryBaseName(file, entry, name, sizeof name);
    if (!MayHoldPackedScreen(name, entry.size, insideArchive)) continue;
    PackedFile member;
    if (!OpenZipMember(file, entry, &walk.budget, &member))
      return Lie(reason, "member not where its entry says");
    const MemberStep step = ListPackedMember(member, name, HandOut, &walk, reason, insideArchive);
    if (step == MemberStep::kStop) return ContainerResult::kDone;
    if (step == MemberStep::kLies) return ContainerResult::kLies;
  }
  return ContainerResult::kDone;
}

ContainerResult ListZip(const ByteSource& raw, ScreenFound found, void* context,
                        const char** reason) {
  if (raw.size > kLargestArchiveFile) return RefuseTooLarge(reason);
  ReadWindow window;
  const ByteSource file = WindowedSource(&window, raw);
  ZipDirectory directory;
  const ContainerResult read = ReadZipDirectory(file, &directory, reason);
  if (read != ContainerResult::kDone) return read;
  const ContainerResult result =
      ListMembers(file, directory, IsInsideArchive(raw), found, context, reason);
  ReleaseZipDirectory(&directory);
  return result;
}

}  // namespace

extern const ContainerFormat kZipContainer = {"ZIP", "zip", kLargestArchiveFile, ListZip};
