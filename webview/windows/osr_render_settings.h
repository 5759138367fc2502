// Render settings of one windowless browser, copied by value into its host window and painter.
#pragma once

#include <cstdint>

struct OsrRenderSettings {
  bool external_begin_frames = false;
  int32_t begin_frame_rate = 30;  // frames per second of the painter's frame timer, > 0
};
