// Rendering a screen in the asked palette and scale, and encoding the pictures.
#include "convert/screen_conversion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "convert/archive.h"
#include "convert/encoders.h"
#include "convert/text_wrap.h"
#include "core/picture/bmp_image.h"
#include "core/container.h"
#include "core/forms/spectrum_screen.h"

namespace {

constexpr int kGigaFrameCentiseconds = 2;

}  // namespace

bool ConvertIdentifiedScreen(const uint8_t* file, const IdentifiedScreen& screen,
                             const ConvertOptions& options, ConvertScratch* scratch,
                             std::string* reason) {
  const ScreenFormat& form = *screen.format;
  const uint8_t* body = file + screen.bodyOffset;
  if (options.format == OutputFormat::kScr) {
    scratch->output.assign(body, body + screen.bodyBytes);
    return true;
  }
  const bool gif = options.format == OutputFormat::kGif;
  const bool flicker = gif && options.giga == GigaMode::kFlicker && form.frames > 1;
  PixelBounds flashBounds;
  const bool animate = !flicker && gif && options.animateFlash && form.findFlash &&
                       form.findFlash(body, screen.bodyBytes, &flashBounds);
  const int frameCount = flicker ? form.frames : animate ? 2 : 1;
  // Written as the viewer shows it: a form of 512 or 640 columns with each
  // line repeated, so that the picture keeps its shape.
  const bool stretched = options.scale > 1 || form.lineRepeat > 1;
  for (int f = 0; f < frameCount; ++f) {
    RenderOptions render;
    render.palette = options.palette;
    render.flashPhase = animate ? f : 0;
    render.frame = flicker ? f : RenderOptions::kBlendFrames;
    form.render(body, screen.bodyBytes, render, &scratch->frames[f]);
    if (stretched)
      StretchPicture(scratch->frames[f], options.scale, options.scale * form.lineRepeat,
                     &scratch->scaled[f]);
  }
  const Picture* pictures = stretched ? scratch->scaled : scratch->frames;

  bool ok = true;
  switch (options.format) {
    case OutputFormat::kPng:
      ok = EncodePng(pictures[0], &scratch->output, reason);
      break;
    case OutputFormat::kBmp:
      // The same depth as the viewer's Save: 4 bits while 16 colours suffice.
      EncodeBmp(pictures[0], BmpBitsFor(pictures[0]), &scratch->output);
      break;
    case OutputFormat::kGif:
      ok = EncodeGif(pictures, frameCount,
                     flicker ? kGigaFrameCentiseconds : kFlashDelayCentiseconds, &scratch->output,
                     reason);
      break;
    case OutputFormat::kScr:
      break;
  }
  if (!ok) *reason = "cannot encode: " + *reason;
  return ok;
}

bool ConvertScreenBytes(const uint8_t* file, size_t size, const ConvertOptions& options,
                        ConvertScratch* scratch, std::string* reason, const char* name) {
  IdentifiedScreen screen;
  if (!IdentifyScreenBytes(file, size, name, &screen)) {
    *reason = "not a screen: " + std::to_string(size) + " bytes";
    return false;
  }
  return ConvertIdentifiedScreen(file, screen, options, scratch, reason);
}

std::string DescribeForms(size_t columns) {
  std::string text = "Forms, each bare or behind a Hobeta or +3DOS header:\n";
  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  // The names' column is as wide as the longest, so that every row is in line.
  int nameColumn = 0;
  for (size_t i = 0; i < count; ++i)
    nameColumn = std::max(nameColumn, int(std::strlen(forms[i]->name)));
  for (size_t i = 0; i < count; ++i) {
    const ScreenFormat& form = *forms[i];
    std::string exts = form.extensions;
    std::replace(exts.begin(), exts.end(), ';', ' ');
    char line[160];
    std::snprintf(line, sizeof line, "  %-*s %-8s %s\n", nameColumn, form.name,
                  form.bytes ? std::to_string(form.bytes).c_str() : "header", exts.c_str());
    text += line;
  }
  std::string containerLine = "Tapes, disks and snapshots (by extension):";
  size_t containers = 0;
  const ContainerFormat* const* formats = ContainerFormats(&containers);
  for (size_t i = 0; i < containers; ++i) {
    // zip and gzip are read as archives, whose members are files of their own.
    if (IsArchiveName(std::string("x.") + formats[i]->extensions)) continue;
    containerLine += std::string(" ") + formats[i]->extensions;
  }
  text += WrapText(containerLine, columns);
  text += std::string("\n") + kArchivesRead;
  return text;
}
