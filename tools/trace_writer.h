#pragma once

#include "frame_recording.h"

#include <string>

namespace corvalen {

// Appends one line per recorded call, in call order, to out. Numbers are
// written as the shortest text that reads back as the same float.
void appendTrace(const FrameRecording& frame, std::string& out);

}  // namespace corvalen
