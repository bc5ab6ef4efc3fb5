// Packed 8-bit RGB rows to a PNG file: the encoder settings and the file write of every screenshot,
// free of SDL so that the side-by-side benchmark's Qt peer writes its PNG the very same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace screen {

// rows: height rows of width * 3 bytes, each `stride` bytes apart. False and a reason when the
// image cannot be encoded or the file cannot be written.
bool WriteRgbPng(const std::uint8_t* rows, int width, int height, std::size_t stride, const std::string& path,
                 std::string* why);

}  // namespace screen
