// What is known of the outputs that exist already, for the plan's decision to
// leave one: the listing's facts of the files beside the inputs, taken when
// their folders were read, and for the others a look-up folder by folder.
#ifndef MIRN_CONVERT_EXISTING_OUTPUTS_H
#define MIRN_CONVERT_EXISTING_OUTPUTS_H

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "convert/file_reading.h"
#include "convert/inputs.h"

struct ExistingOutputs {
  // The listed files that may be outputs, by the path the listing gave them.
  std::unordered_map<std::string_view, const InputFile*> listed;
};

// One planner's own look-ups, beside the listing that every planner shares.
struct OutputLookUp {
  FolderLookUp folder;
  std::string beside;  // the output asked for, as its folder's listing names it
};

// Takes the run's files (which outlive outputs) that could be outputs of format.
void BeginExistingOutputs(const std::vector<InputFile>& files, OutputFormat format,
                          ExistingOutputs* outputs);
void EndOutputLookUp(OutputLookUp* lookUp);

// LookUpName of input's output at target; besideInputs when the outputs go
// beside their inputs (no -o), so that the listing of the input's folder holds
// it if it exists.
bool LookUpOutput(const InputFile& input, const std::string& target, bool besideInputs,
                  const ExistingOutputs& outputs, OutputLookUp* lookUp, FileFacts* facts);

#endif
