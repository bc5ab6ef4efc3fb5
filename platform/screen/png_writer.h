// PNG files of rendered frames.
#pragma once

#include <SDL.h>

#include <string>

namespace screen {

// Writes an 8-bit RGB PNG; false and a reason when the file cannot be written.
bool WritePng(SDL_Surface* surface, const std::string& path, std::string* why);

}  // namespace screen
