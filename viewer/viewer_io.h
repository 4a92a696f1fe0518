// The viewer state's reads and writes through Windows: the screen file to show
// and the settings kept between runs.
#ifndef MIRN_VIEWER_VIEWER_IO_H
#define MIRN_VIEWER_VIEWER_IO_H

// On true the screen is pending and the viewer is loaded; on false the viewer
// state is untouched.
bool ReadScreenFile(const char* path);

// The settings record and the Flash choice; the record is stored with the
// standard screen's size for its zoom, whatever picture was on show.
void LoadSettings();
void SaveSettings();

#endif
