// A frame to a PNG exactly as funsetup writes its screenshot (libpng, 8-bit RGB, zlib level 1, no
// filter, written beside the target, synced, renamed), so the encoder costs the same.
#pragma once

#include <QImage>
#include <QString>

namespace peer {

bool WritePngLikeFunsetup(const QImage& image, const QString& path, QString* why);

}  // namespace peer
