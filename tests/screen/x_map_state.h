// Whether the display shows a window of ours yet, kept apart from GoogleTest (Xlib's macros clash with it).
#pragma once

#include <string>

namespace screen_test {

// Top-level windows on the display that are mapped; -1 when the display cannot be reached.
int MappedTopLevelWindows(const std::string& display);

}  // namespace screen_test
