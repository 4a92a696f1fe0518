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

void EndOutputLookUp(OutputLookUp* lookUp) {
  EndFolderLookUp(&lookUp->folder);
}

bool LookUpOutput(const InputFile& input, const std::string& target, bool besideInputs,
                  const ExistingOutputs& outputs, OutputLookUp* lookUp, FileFacts* facts) {
  if (besideInputs) {
    lookUp->beside.assign(input.path, 0, NameStartOf(input.path));
    lookUp->beside.append(target, NameStartOf(target));
    const auto found = outputs.listed.find(lookUp->beside);
    if (found != outputs.listed.end()) {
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
  return LookUpNameInFolder(&lookUp->folder, target, facts);
}
