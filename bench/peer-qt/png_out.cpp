#include "bench/peer-qt/png_out.h"

#include <string>

#include "platform/screen/rgb_png.h"

namespace peer {

bool WritePngLikeFunsetup(const QImage& image, const QString& path, QString* why) {
  // Our screenshot copies its surface into packed RGB rows first; so does this.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  std::string reason;
  if (screen::WriteRgbPng(rgb.constBits(), rgb.width(), rgb.height(), static_cast<std::size_t>(rgb.bytesPerLine()),
                          path.toStdString(), &reason))
    return true;
  *why = QString::fromStdString(reason);
  return false;
}

}  // namespace peer
