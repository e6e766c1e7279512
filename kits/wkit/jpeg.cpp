// JPEG writer through libjpeg, into memory first so the file is replaced whole.
#include <cstdio>
#include <csetjmp>
#include <cstdlib>

#include <jpeglib.h>

#include "platform/os.h"
#include "kits/wkit/kit_state.h"

namespace wkit {

namespace {

// Packs a picture as JPEG in memory with libjpeg and then hands the bytes to replace_file.
// write_jpeg checks its input and owns the buffer, while compress does the libjpeg work and turns
// a fatal library error into a false result through on_error and longjmp.
struct ErrorJump {
  // Must stay the first member: libjpeg is given a pointer to it, and on_error casts that pointer
  // back to the whole struct.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

// Stands in for libjpeg's default handler, which would end the process. It must not return, as
// libjpeg does not expect to go on after a fatal error.
void on_error(j_common_ptr c) {
  auto* e = reinterpret_cast<ErrorJump*>(c->err);
  (*c->err->format_message)(c, e->text);
  std::longjmp(e->jump, 1);
}

// The part that libjpeg may leave by longjmp: only plain data lives here.
bool compress(const Picture& p, int quality, unsigned char** out, unsigned long* size, char* why) {
  jpeg_compress_struct c;
  ErrorJump err;
  c.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = on_error;
  // Three bytes a pixel. It is allocated before setjmp and not changed later, so its value still
  // holds after a jump back.
  unsigned char* row = static_cast<unsigned char*>(std::malloc(std::size_t(p.width) * 3));
  if (!row) return false;
  // Gives 0 when first passed and 1 when on_error jumps here. It stands before
  // jpeg_create_compress because that call can already raise an error.
  if (setjmp(err.jump)) {
    std::snprintf(why, JMSG_LENGTH_MAX, "%s", err.text);
    jpeg_destroy_compress(&c);
    std::free(row);
    return false;
  }
  jpeg_create_compress(&c);
  // With a null buffer and size 0 libjpeg allocates the memory itself, and the caller has to free
  // it.
  jpeg_mem_dest(&c, out, size);
  c.image_width = JDIMENSION(p.width);
  c.image_height = JDIMENSION(p.height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const unsigned v = p.pixels[std::size_t(y) * p.width + x];
      // Red is in the lowest byte: pixel 0x0A141E becomes red 30, green 20, blue 10.
      row[3 * x] = v & 0xff, row[3 * x + 1] = (v >> 8) & 0xff, row[3 * x + 2] = (v >> 16) & 0xff;
    }
    JSAMPROW r = row;
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::free(row);
  return true;
}

}  // namespace

bool write_jpeg(const std::string& path, const Picture& p, int quality) {
  // The pixel count must match exactly, since compress indexes the pixels by width and height
  // without further checks.
  if (p.width < 1 || p.height < 1 || p.pixels.size() != std::size_t(p.width) * std::size_t(p.height) ||
      quality < 1 || quality > 100) {
    detail::set_error("write_jpeg: no pixels, the wrong number of them or a quality outside 1 to 100");
    return false;
  }
  unsigned char* data = nullptr;
  unsigned long size = 0;
  char why[JMSG_LENGTH_MAX] = "";
  if (!compress(p, quality, &data, &size, why)) {
    std::free(data);
    detail::set_error(std::string("write_jpeg: ") + why);
    return false;
  }
  const std::string bytes(reinterpret_cast<char*>(data), size);
  std::free(data);
  std::string error;
  if (!platform::replace_file(path, bytes, &error)) {
    detail::set_error("write_jpeg: " + error);
    return false;
  }
  return true;
}

}  // namespace wkit
