// A frame to a PNG exactly as funsetup writes its screenshot: through funsetup's own encoder and
// file write (screen::WriteRgbPng), so the encoder costs the same.
#pragma once

#include <QImage>
#include <QString>

namespace peer {

bool WritePngLikeFunsetup(const QImage& image, const QString& path, QString* why);

}  // namespace peer
