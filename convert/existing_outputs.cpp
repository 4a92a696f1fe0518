// The outputs that exist already, from the listing where it holds them.
#include "convert/existing_outputs.h"

void BeginExistingOutputs(const std::vector<InputFile>& files, OutputFormat format,
                          ExistingOutputs* outputs) {
  // Only a name with the output's extension can be an output, but under -f scr,
  // whose outputs may keep their input's.
  const std::string_view extension = OutputExtension(format);
  for (const InputFile& file : files) {
    const std::string_view path = file.path;
    if (file.ownFacts && file.error == 0 &&
        (format == OutputFormat::kScr ||
         (path.size() > extension.size() &&
          path.compare(path.size() - extension.size(), extension.size(), extension) == 0)))
      outputs->listed.emplace(path, &file);
  }
}

void EndExistingOutputs(ExistingOutputs* outputs) {
  EndFolderLookUp(&outputs->folder);
  outputs->listed.clear();
}

bool LookUpOutput(const InputFile& input, const std::string& target, bool besideInputs,
                  ExistingOutputs* outputs, FileFacts* facts) {
  if (besideInputs) {
    outputs->beside.assign(input.path, 0, NameStartOf(input.path));
    outputs->beside.append(target, NameStartOf(target));
    const auto found = outputs->listed.find(outputs->beside);
    if (found != outputs->listed.end()) {
      const InputFile& file = *found->second;
      facts->regular = file.regular;
      facts->folder = file.folder;
      facts->size = file.size;
      facts->modified = file.modified;
      facts->device = file.device;
      facts->inode = file.inode;
      return true;
    }
  }
  return LookUpNameInFolder(&outputs->folder, target, facts);
}
