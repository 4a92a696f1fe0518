// A picture larger than the room the work area leaves is shown at the largest
// zoom that fits; the stored zoom, and the standard screen's sizes, stay.
#include <gtest/gtest.h>

#include <vector>

#include "core/forms/screen_format.h"
#include "core/settings.h"
#include "tests/support/reference_gallery_forms_b.h"
#include "viewer/viewer_state.h"

namespace {

TEST(ZoomFit, TheLargestZoomAtWhichThePictureFitsTheRoom) {
  struct Case {
    int32_t width, height;
    int factor;
    int32_t roomWidth, roomHeight;
    int shown;
  } cases[] = {
      {256, 192, 3, 1274, 994, 3},    // the standard screen's size fits at every zoom
      {512, 384, 3, 1274, 994, 2},    // Timex hi-res at 3 would be 1536 wide
      {512, 384, 2, 1024, 768, 2},    // exactly the room is a fit
      {512, 384, 2, 1023, 768, 1},    // one pixel short across
      {512, 384, 2, 1024, 767, 1},    // one pixel short down
      {2040, 2040, 3, 1274, 994, 1},  // too large even at 1: shown at 1
      {256, 360, 3, 1274, 994, 2},    // a tall character-cell picture: 1080 high at 3
      {640, 256, 1, 100, 100, 1},     // the stored zoom is never raised
      {640, 256, 3, 0, 0, 3},         // no room measured yet
      {640, 256, 3, -6, 994, 3},      // nor a room of nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.shown, FittingZoom(c.width, c.height, c.factor, c.roomWidth, c.roomHeight))
        << c.width << " x " << c.height << " at " << c.factor;
}

// Loads a body of a form into the viewer state and decodes it, as a read does.
void Show(const ScreenFormat& form, const std::vector<uint8_t>& body) {
  std::copy(body.begin(), body.end(), gViewer.body);
  gViewer.screen.format = &form;
  gViewer.screen.bodyBytes = uint32_t(body.size());
  gViewer.hasPending = true;
  DecodeScreen();
}

TEST(ZoomFit, ApplyZoomFitsALargePictureAndKeepsTheStoredZoom) {
  ResetViewerState();
  gViewer.settings.Zoom = 3;
  gViewer.roomWidth = 1274;
  gViewer.roomHeight = 994;
  IdentifiedScreen cells{};
  const std::vector<uint8_t> tall = galleryb::MakeChr(32, 45, 9, 1);
  ASSERT_TRUE(IdentifyScreenBytes(tall.data(), tall.size(), "Tall (2011).chr$", &cells));
  Show(*cells.format, tall);
  EXPECT_EQ(3, ApplyZoom()) << "the menu marks the stored zoom";
  EXPECT_EQ(2, ShownZoom());
  EXPECT_EQ(512, gViewer.settings.Width);
  EXPECT_EQ(720, gViewer.settings.Height);
  EXPECT_EQ(3, gViewer.settings.Zoom);

  // The standard screen keeps its sizes whatever the room.
  gViewer.screen.format = &kStandardScreen;
  gViewer.hasPending = true;
  DecodeScreen();
  gViewer.roomWidth = 300;
  gViewer.roomHeight = 200;
  EXPECT_EQ(3, ApplyZoom());
  EXPECT_EQ(3, ShownZoom());
  EXPECT_EQ(768, gViewer.settings.Width);
  EXPECT_EQ(576, gViewer.settings.Height);
}

}  // namespace
