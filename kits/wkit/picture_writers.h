// The picture writers of the windowing layer, each giving the whole file as
// bytes: raster forms from the picture's pixels, vector forms from its
// record (pixels as units; the vector forms with y upwards turn it over).
#pragma once

#include <string>

#include "kits/wkit/kit_state.h"
#include "kits/wkit/symbol_greek.h"

namespace wkit::detail {

std::string svg(const QImage& image, const Record& record);
std::string postscript(const QImage& image, const Record& record, bool encapsulated);
std::string bmp_file(const QImage& image);  // 24-bit, bottom-up
std::string pcx_file(const QImage& image);  // 8-bit with a palette when it has at most 256 colours, else 24-bit
std::string dxf_file(const QImage& image, const Record& record);   // R12 ASCII, one drawing unit a pixel
std::string cgm_file(const QImage& image, const Record& record);   // binary, direct colour
std::string hpgl_file(const QImage& image, const Record& record);  // HP-GL/1, ten plotter units a pixel
// Paints a record onto any painter (a PDF page), as the raster drew it.
void paint_record(QPainter& painter, const Record& record);

}  // namespace wkit::detail
