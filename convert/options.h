// What a run is asked to do, as the command line sets it.
#ifndef MIRN_CONVERT_OPTIONS_H
#define MIRN_CONVERT_OPTIONS_H

#include <string>

#include "convert/inputs.h"

// The most workers a run makes, whoever asks: each one is a thread.
constexpr int kMaxJobs = 256;

// The exit status of a run that a signal stopped is this plus the signal's number.
constexpr int kSignalStatusBase = 128;

// A form of screens shown in turn (gigascreen, tricolour), as a GIF: their
// blend, or each as a frame, alternating every 20 ms as on the machine.
enum class GigaMode { kBlend, kFlicker };

struct ConvertOptions {
  OutputFormat format = OutputFormat::kPng;
  int palette = 1;
  int scale = 1;
  bool animateFlash = true;
  GigaMode giga = GigaMode::kBlend;
  bool allScreens = false;  // every screen of a tape or disk, not only the first
  bool force = false;
  bool update = false;  // replace only outputs older than their input
  bool recursive = false;
  bool quiet = false;
  int jobs = 1;
  std::string outputDir;  // empty: beside each input
  // Of zip member names that say nothing of theirs; empty: the system's default.
  std::string namesCharset;
};

#endif
