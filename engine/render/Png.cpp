/*
 * Converts between PNG files and tightly packed 8-bit RGBA buffers through libpng's simplified
 * API. Writing goes to a neighbouring .tmp file that is renamed to the target only after encoding
 * and closing succeeded, so a failed encode leaves an existing image as it was. Both directions
 * return false on failure and fill the error text if the caller passed a string.
 */
#include "engine/render/Png.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <system_error>

namespace fh {

bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<unsigned char>& rgba,
              std::string* error) {
  auto fail = [&](const std::string& m) {
    if (error) *error = m;
    return false;
  };
  // The casts come before the multiplication so that large sizes do not overflow int. A 2 x 2
  // image needs 16 bytes; a longer buffer is accepted.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    return fail("bad image size");
  std::error_code ec;
  // An error here is not reported by itself: if the directory is missing, the fopen below fails
  // and gives the message.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  FILE* fp = std::fopen(tmp.c_str(), "wb");
  if (!fp) return fail("cannot write " + file.string() + ": " + std::strerror(errno));
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(width);
  img.height = static_cast<png_uint_32>(height);
  img.format = PNG_FORMAT_RGBA;
  bool ok = png_image_write_to_stdio(&img, fp, 0, rgba.data(), width * 4, nullptr) != 0;
  // fclose flushes buffered data and can itself fail, for example on a full disk. It stands before
  // && ok so that the file is closed even after a failed encode.
  ok = (std::fclose(fp) == 0) && ok;
  if (!ok) {
    std::filesystem::remove(tmp, ec);
    return fail("cannot encode " + file.string() + ": " + (img.message[0] ? img.message : "write error"));
  }
  std::filesystem::rename(tmp, file, ec);
  if (ec) return fail("cannot write " + file.string() + ": " + ec.message());
  return true;
}

bool ReadPng(const std::filesystem::path& file, int& width, int& height, std::vector<unsigned char>& rgba,
             std::string* error) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, file.c_str())) {
    if (error) *error = "cannot read " + file.string() + ": " + img.message;
    return false;
  }
  img.format = PNG_FORMAT_RGBA;
  width = static_cast<int>(img.width);
  height = static_cast<int>(img.height);
  // PNG_IMAGE_SIZE depends on img.format, so the format has to be set before this.
  rgba.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr)) {
    if (error) *error = "cannot decode " + file.string() + ": " + img.message;
    png_image_free(&img);
    return false;
  }
  return true;
}

}  // namespace fh
