#pragma once

#include <string>

namespace corvalen {

class FrameRecording;

// Renders the frame at its recorded size, `scale` pixels to a unit as on a
// screen of that scale, and saves it as a PNG, to standard output when the
// path is "-"; returns an error message, or an empty string on success.
std::string savePng(const FrameRecording& frame, const std::string& path, int scale = 1);

// The largest side of a picture, in pixels.
inline constexpr int kMaxPictureSide = 16384;

}  // namespace corvalen
