// Zoom and on-top rules of the settings record.
#include "core/settings.h"

#include "core/forms/spectrum_screen.h"

int ZoomFactorOf(int32_t zoom) {
  return (zoom == 1 || zoom == 2) ? zoom : 3;
}

int ApplyZoomTo(ViewerSettings* settings) {
  const int factor = ZoomFactorOf(settings->Zoom);
  settings->Width = kScreenWidth * factor;
  settings->Height = kScreenHeight * factor;
  return factor;
}

int FittingZoom(int32_t width, int32_t height, int factor, int32_t roomWidth, int32_t roomHeight) {
  if (roomWidth <= 0 || roomHeight <= 0) return factor;
  while (factor > 1 &&
         (int64_t(width) * factor > roomWidth || int64_t(height) * factor > roomHeight))
    --factor;
  return factor;
}

void StepZoomUp(ViewerSettings* settings) {
  // Unsigned, so that a stored INT32_MAX wraps instead of overflowing.
  int32_t zoom = int32_t((uint32_t(settings->Zoom) + 1) & 3);
  settings->Zoom = zoom == 0 ? 1 : zoom;
}

void StepZoomDown(ViewerSettings* settings) {
  int32_t zoom = int32_t(uint32_t(settings->Zoom) - 1);
  settings->Zoom = zoom == 0 ? 3 : zoom;
}

void ToggleZOrder(ViewerSettings* settings) {
  settings->ZOrder ^= 1;
}

void NormalizeZOrder(ViewerSettings* settings) {
  if (settings->ZOrder != kZOrderOnTop) settings->ZOrder = kZOrderNormal;
}
