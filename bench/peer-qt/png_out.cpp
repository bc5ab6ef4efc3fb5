#include "bench/peer-qt/png_out.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace peer {

bool WritePngLikeFunsetup(const QImage& image, const QString& path, QString* why) {
  const QByteArray target = path.toLocal8Bit();
  const QByteArray tmp = target + ".tmp";
  auto fail = [&](const QString& reason) {
    ::unlink(tmp.constData());
    *why = reason;
    return false;
  };
  ::unlink(tmp.constData());
  const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot write " + path + ": " + std::strerror(errno));
  FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    ::close(fd);
    return fail("cannot write " + path + ": " + std::strerror(errno));
  }
  // Our screenshot copies its surface into a packed RGB buffer first; so does this.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(file);
    return fail("out of memory");
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return fail("cannot encode " + path);
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(rgb.width()), static_cast<png_uint_32>(rgb.height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The encoder settings of funsetup's own writer (platform/screen/png_writer.cpp), so the row
  // compares the programs, not two zlib levels.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < rgb.height(); ++y) png_write_row(png, rgb.constScanLine(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file) != 0 || ::fsync(fd) != 0) {
    const int err = errno;
    std::fclose(file);
    return fail("cannot write " + path + ": " + std::strerror(err));
  }
  if (std::fclose(file) != 0 || ::rename(tmp.constData(), target.constData()) != 0)
    return fail("cannot write " + path + ": " + std::strerror(errno));
  return true;
}

}  // namespace peer
