// A window icon from the window system as an SDL surface, for the desktop window's decoration.
#pragma once

#include "platform/screen/render.h"

namespace screen {

// The 32-pixel image of the group, else its largest; null when the icon has no usable image.
SurfacePtr IconSurface(HICON icon);

}  // namespace screen
