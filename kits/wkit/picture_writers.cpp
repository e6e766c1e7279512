// BMP, PCX, DXF, CGM and HP-GL picture files, and the export call that
// picks a writer by kind or by the file's extension.
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>

#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "kits/wkit/picture_writers.h"

namespace wkit {

using namespace detail;

namespace {

// Keeps only the low byte, so callers may pass a wider value already shifted into place. The
// multi-byte writers below build on this, which fixes the byte order in the file whatever the byte
// order of the machine.
void u8(std::string& o, unsigned v) { o += char(v & 0xff); }
void u16(std::string& o, unsigned v) { u8(o, v), u8(o, v >> 8); }
void u32(std::string& o, unsigned v) { u16(o, v & 0xffff), u16(o, v >> 16); }
// High byte first, as binary CGM wants its words; BMP and PCX use the low-byte-first pair above. A
// negative value goes out in two's complement, so -1 becomes ff ff.
void be16(std::string& o, int v) { u8(o, unsigned(v) >> 8), u8(o, unsigned(v)); }

// Gives every pixel one 32-bit word. The writers cast scan lines to QRgb pointers, which is only
// valid in such a format, so they convert before they read a pixel.
QImage rgb_of(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// A coordinate with at most three decimals.
std::string num(double v) {
  // A NaN or infinity would print as letters and break the number syntax of the text formats, so
  // it is written as 0.
  if (!std::isfinite(v)) v = 0;
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", v);
  std::string s = b;
  // The format leaves three decimals, so stripping zeros stops at the point at the latest: 12.500
  // becomes 12.5, and 100.000 becomes 100. and then 100, its own zeros untouched.
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  // A tiny negative such as -0.0001 rounds to -0.000 and is stripped to -0, which is replaced by a
  // plain 0.
  return s == "-0" ? "0" : s;
}

// The shapes of a record as line runs and polygons, in pixels: what the
// vector writers without clipping or markers of their own draw.
struct Shape {
  enum class Kind { Run, Polygon, Text, Image } kind;
  // Points into the record, or at the static white primitive for a clear, so a shape must not
  // outlive the record it came from. Colour, line type and text are read through it; the geometry
  // is in points.
  const Primitive* p;
  std::vector<QPointF> points;
  bool filled = false;
};
// Keeps the record's order, since later shapes paint over earlier ones. Primitives with too few
// points are dropped here, so every shape returned has at least one point and a run at least two;
// the writers read points[0] without a test of their own.
std::vector<Shape> shapes_of(const Record& record) {
  std::vector<Shape> out;
  for (const Primitive& p : record) {
    switch (p.kind) {
      case Primitive::Kind::Lines:
        if (p.points.size() >= 2) out.push_back({Shape::Kind::Run, &p, p.points});
        break;
      case Primitive::Kind::Rectangle:
        if (p.points.size() == 2) {
          // The two points are opposite corners in either order; normalizing gives a positive
          // width and height, so the four corners run round the outline without crossing.
          const QRectF r = QRectF(p.points[0], p.points[1]).normalized();
          out.push_back({Shape::Kind::Polygon, &p, {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}, p.filled});
        }
        break;
      case Primitive::Kind::Polygon:
        if (p.points.size() >= 3) out.push_back({Shape::Kind::Polygon, &p, p.points, p.filled});
        break;
      case Primitive::Kind::Markers:
        for (const QPointF& c : p.points) {
          // Each marker becomes a cross of two separate runs, and the size is half an arm's span:
          // size 4 with stretch 1.5 gives a cross 12 pixels wide and 8 high.
          const double hx = p.size * p.stretch, hy = p.size;
          out.push_back({Shape::Kind::Run, &p, {c + QPointF(-hx, 0), c + QPointF(hx, 0)}});
          out.push_back({Shape::Kind::Run, &p, {c + QPointF(0, -hy), c + QPointF(0, hy)}});
        }
        break;
      case Primitive::Kind::Text:
        if (!p.points.empty()) out.push_back({Shape::Kind::Text, &p, p.points});
        break;
      case Primitive::Kind::Clear:
        // A clear does not remove the shapes before it; it becomes a filled white polygon over its
        // clip rectangle that covers them. With a null clip there is no area to cover and nothing
        // is added.
        if (!p.clip.isNull()) {
          // Static because the shape keeps only a pointer: a local primitive would be gone by the
          // time a writer reads its colour.
          static Primitive white = [] {
            Primitive w;
            w.rgb = 0xffffff;
            return w;
          }();
          const QRectF r = p.clip;
          out.push_back({Shape::Kind::Polygon, &white, {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}, true});
        }
        break;
      case Primitive::Kind::Image:
        if (p.points.size() == 2 && !p.image.isNull()) out.push_back({Shape::Kind::Image, &p, p.points});
        break;
    }
  }
  return out;
}

// Where a text starts: its base point moved back by its alignment along its direction.
QPointF text_start(const Primitive& p) {
  const double w = p.advance * p.stretch;
  const double shift = p.align == TextAlign::Right ? -w : p.align == TextAlign::Centre ? -w / 2 : 0;
  const double a = p.angle * M_PI / 180;
  return p.points[0] + QPointF(shift * std::cos(a), -shift * std::sin(a));
}

}  // namespace

namespace detail {

// ---- BMP

std::string bmp_file(const QImage& source) {
  const QImage img = rgb_of(source);
  const unsigned w = unsigned(img.width()), h = unsigned(img.height());
  // Each BMP row is padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  const unsigned row = (3 * w + 3) / 4 * 4, data = row * h;
  std::string o;
  o.reserve(54 + data);
  o += "BM";
  // The pixels start at byte 54, after the 14-byte file header and the 40-byte info header, so the
  // file size is 54 plus the pixel data.
  u32(o, 54 + data), u32(o, 0), u32(o, 54);
  u32(o, 40), u32(o, w), u32(o, h), u16(o, 1), u16(o, 24), u32(o, 0), u32(o, data), u32(o, 3780), u32(o, 3780);
  u32(o, 0), u32(o, 0);
  // A positive height in the header means rows are stored bottom first, so the loop runs upwards;
  // each pixel is stored blue, green, red.
  for (int y = int(h) - 1; y >= 0; --y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (unsigned x = 0; x < w; ++x) u8(o, qBlue(line[x])), u8(o, qGreen(line[x])), u8(o, qRed(line[x]));
    for (unsigned k = 3 * w; k < row; ++k) u8(o, 0);
  }
  return o;
}

// ---- PCX (version 5, run-length encoded)

namespace {

// A byte with its top two bits set is a run count, with the length in the low six bits, hence the
// limit of 63. Three bytes of 05 become c3 05. A single byte of c0 or more must also be written as
// a run of one, so d0 becomes c1 d0; otherwise a reader would take it for a count.
void pcx_runs(std::string& o, const std::vector<unsigned char>& line) {
  for (std::size_t i = 0; i < line.size();) {
    std::size_t n = 1;
    while (i + n < line.size() && n < 63 && line[i + n] == line[i]) ++n;
    if (n > 1 || line[i] >= 0xc0) u8(o, 0xc0 | unsigned(n));
    u8(o, line[i]);
    i += n;
  }
}

}  // namespace

std::string pcx_file(const QImage& source) {
  const QImage img = rgb_of(source);
  const int w = img.width(), h = img.height();
  // Collects the distinct colours and stops once there are 257, enough to know that one byte a
  // pixel will not do. The mask drops the alpha byte so that the key is the colour alone.
  std::map<QRgb, int> palette;
  for (int y = 0; y < h && palette.size() <= 256; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w && palette.size() <= 256; ++x) palette.emplace(line[x] & 0xffffff, 0);
  }
  const bool indexed = palette.size() <= 256;
  int next = 0;
  // The map is sorted by colour, so indices follow that order and run from 0 to 255 at most when
  // the picture is indexed. The pixel loop and the palette at the end must use these same numbers.
  for (auto& [rgb, index] : palette) index = next++;
  const unsigned bpl = unsigned(w + 1) / 2 * 2;  // even bytes a plane line
  std::string o;
  u8(o, 10), u8(o, 5), u8(o, 1), u8(o, 8);
  // The window is given by its inclusive corners, so the right and bottom edges are the width and
  // height less one.
  u16(o, 0), u16(o, 0), u16(o, unsigned(w - 1)), u16(o, unsigned(h - 1)), u16(o, 96), u16(o, 96);
  o.append(48, '\0');
  // One plane of palette indices, or three planes of red, green and blue; both use the 8 bits a
  // pixel set above.
  u8(o, 0), u8(o, indexed ? 1 : 3), u16(o, bpl), u16(o, 1), u16(o, 0), u16(o, 0);
  // The header is 128 bytes whatever fields are used; the pixel data must start right after it.
  o.append(128 - o.size(), '\0');
  // The buffer is reused for every line, but only its first w bytes are written, so the padding
  // byte of an odd width stays zero.
  std::vector<unsigned char> plane(bpl, 0);
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    if (indexed) {
      for (int x = 0; x < w; ++x) plane[std::size_t(x)] = (unsigned char)(palette[line[x] & 0xffffff]);
      pcx_runs(o, plane);
    } else {
      // Without a palette each scan line is stored as a full red line, then green, then blue. Each
      // is encoded on its own, so a run does not cross from one plane or line into the next.
      for (int c = 0; c < 3; ++c) {
        for (int x = 0; x < w; ++x)
          plane[std::size_t(x)] = (unsigned char)(c == 0 ? qRed(line[x]) : c == 1 ? qGreen(line[x]) : qBlue(line[x]));
        pcx_runs(o, plane);
      }
    }
  }
  if (indexed) {
    // The byte 12 marks the 256-colour palette, which readers look for 769 bytes before the end of
    // the file. The palette is therefore a full 768 bytes even for a few colours, and nothing may
    // be written after it.
    u8(o, 12);
    std::string pal(768, '\0');
    for (const auto& [rgb, index] : palette) {
      pal[std::size_t(3 * index)] = char(qRed(rgb));
      pal[std::size_t(3 * index + 1)] = char(qGreen(rgb));
      pal[std::size_t(3 * index + 2)] = char(qBlue(rgb));
    }
    o += pal;
  }
  return o;
}

// ---- DXF (R12)

namespace {

// Nearest of the drawing colours of the AutoCAD colour index (1 red, 2
// yellow, 3 green, 4 cyan, 5 blue, 6 magenta, 7 black or white, 8 and 9 greys).
int aci_of(unsigned rgb) {
  static const struct {
    int aci;
    int r, g, b;
  } table[] = {{1, 255, 0, 0}, {2, 255, 255, 0}, {3, 0, 255, 0}, {4, 0, 255, 255}, {5, 0, 0, 255},
               {6, 255, 0, 255}, {7, 0, 0, 0}, {8, 128, 128, 128}, {9, 192, 192, 192}, {7, 255, 255, 255}};
  const int r = int(rgb & 0xff), g = int((rgb >> 8) & 0xff), b = int((rgb >> 16) & 0xff);
  int best = 7;
  long dist = 1L << 40;
  for (const auto& t : table) {
    const long d = long(r - t.r) * (r - t.r) + long(g - t.g) * (g - t.g) + long(b - t.b) * (b - t.b);
    if (d < dist) dist = d, best = t.aci;
  }
  return best;
}

// DXF is a sequence of pairs, a code on one line and its value on the next. A value with a line
// break in it would shift every later pair.
void group(std::string& o, int code, const std::string& value) {
  o += std::to_string(code) + "\n" + value + "\n";
}

// Turns line breaks into spaces, so a text of several lines stays a single value line of its
// group.
std::string dxf_text(const std::string& t) {
  std::string out;
  for (char c : t) out += (c == '\n' || c == '\r') ? ' ' : c;
  return out;
}

}  // namespace

std::string dxf_file(const QImage& image, const Record& record) {
  const double h = image.height();
  const auto px = [](const QPointF& q) { return num(q.x()); };
  // DXF has y upwards, so heights are taken from the bottom edge: in a picture 100 high, a y of 30
  // becomes 70.
  const auto py = [&](const QPointF& q) { return num(h - q.y()); };
  std::string o;
  group(o, 0, "SECTION"), group(o, 2, "HEADER");
  group(o, 9, "$ACADVER"), group(o, 1, "AC1009");
  group(o, 9, "$EXTMIN"), group(o, 10, "0"), group(o, 20, "0");
  group(o, 9, "$EXTMAX"), group(o, 10, std::to_string(image.width())), group(o, 20, std::to_string(image.height()));
  group(o, 0, "ENDSEC");
  group(o, 0, "SECTION"), group(o, 2, "ENTITIES");
  for (const Shape& s : shapes_of(record)) {
    const std::string colour = std::to_string(aci_of(s.p->rgb));
    switch (s.kind) {
      case Shape::Kind::Run:
        // Two points make a LINE; a longer run falls through to the POLYLINE code shared with
        // polygons and is left open there.
        if (s.points.size() == 2) {
          group(o, 0, "LINE"), group(o, 8, "0"), group(o, 62, colour);
          group(o, 10, px(s.points[0])), group(o, 20, py(s.points[0])), group(o, 30, "0");
          group(o, 11, px(s.points[1])), group(o, 21, py(s.points[1])), group(o, 31, "0");
          break;
        }
        [[fallthrough]];
      case Shape::Kind::Polygon: {
        const bool closed = s.kind == Shape::Kind::Polygon;
        if (closed && s.filled && s.points.size() <= 4) {
          // A SOLID takes its third and fourth corners crosswise.
          const std::size_t order[4] = {0, 1, s.points.size() == 4 ? 3u : 2u, 2};
          group(o, 0, "SOLID"), group(o, 8, "0"), group(o, 62, colour);
          for (int k = 0; k < 4; ++k) {
            const QPointF& q = s.points[order[k]];
            group(o, 10 + k, px(q)), group(o, 20 + k, py(q)), group(o, 30 + k, "0");
          }
        }
        // Written for filled shapes too, after their SOLID. A filled polygon of more than four
        // points gets this outline only. Code 66 announces the vertices that follow, up to SEQEND,
        // and code 70 is 1 for a closed line.
        group(o, 0, "POLYLINE"), group(o, 8, "0"), group(o, 62, colour), group(o, 66, "1");
        group(o, 10, "0"), group(o, 20, "0"), group(o, 30, "0"), group(o, 70, closed ? "1" : "0");
        for (const QPointF& q : s.points) {
          group(o, 0, "VERTEX"), group(o, 8, "0");
          group(o, 10, px(q)), group(o, 20, py(q)), group(o, 30, "0");
        }
        group(o, 0, "SEQEND"), group(o, 8, "0");
        break;
      }
      case Shape::Kind::Text: {
        const Primitive& p = *s.p;
        const QPointF start = text_start(p);
        group(o, 0, "TEXT"), group(o, 8, "0"), group(o, 62, colour);
        group(o, 10, px(start)), group(o, 20, py(start)), group(o, 30, "0");
        group(o, 40, num(0.7 * p.size));  // capital height of the font's pixel size
        group(o, 1, dxf_text(p.text));
        // The angle needs no change of sign, since y already points upwards in the drawing.
        // Rotation and width factor are left out at their defaults of 0 and 1.
        if (p.angle != 0) group(o, 50, num(p.angle));
        if (p.stretch != 1) group(o, 41, num(p.stretch));
        break;
      }
      case Shape::Kind::Image: break;  // refused before: DXF holds no pixels
    }
  }
  group(o, 0, "ENDSEC"), group(o, 0, "EOF");
  return o;
}

// ---- CGM (binary, ISO 8632-3 defaults: 16-bit integer VDCs, 8-bit direct colour)

namespace {

struct Cgm {
  std::string o;
  // One element: class, id and its parameters; long ones are split into
  // partitions of at most 32766 bytes.
  void element(int cls, int id, const std::string& params) {
    std::size_t done = 0;
    const bool long_form = params.size() >= 31;
    do {
      const std::size_t n = long_form ? std::min<std::size_t>(params.size() - done, 32766) : params.size();
      const bool more = long_form && done + n < params.size();
      // The element's head once; each partition its length word.
      if (done == 0) be16(o, (cls << 12) | (id << 5) | (long_form ? 31 : int(n)));
      // The top bit says that another partition follows: 40000 bytes go out as fffe with 32766
      // bytes, then 1c42 with 7234.
      if (long_form) be16(o, (more ? 0x8000 : 0) | int(n));
      o.append(params, done, n);
      // Elements start on a word boundary, so an odd length gets a padding byte that the length
      // does not count. Full partitions are even, so only the last can need one.
      if (n % 2) o += '\0';
      done += n;
    } while (done < params.size());
  }
  // One count byte, then the characters. The count 255 would announce a longer form, so text is
  // cut at 254 bytes.
  static std::string text(const std::string& t) {
    std::string s(1, char(std::min<std::size_t>(t.size(), 254)));
    s.append(t, 0, 254);
    return s;
  }
  // Values beyond 16 bits are clamped rather than wrapped, so a point far outside the picture
  // stays on its own side of it.
  static std::string integer(int v) {
    std::string s;
    be16(s, std::clamp(v, -32768, 32767));
    return s;
  }
  static std::string colour(unsigned rgb) {
    return {char(rgb & 0xff), char((rgb >> 8) & 0xff), char((rgb >> 16) & 0xff)};
  }
};

}  // namespace

std::string cgm_file(const QImage& image, const Record& record) {
  const int h = image.height();
  Cgm c;
  // Rounds to whole pixels and turns y upwards, matching the extent below, which runs from 0,0 to
  // the picture's width and height.
  const auto point = [&](const QPointF& q) { return Cgm::integer(int(std::lround(q.x()))) + Cgm::integer(int(std::lround(h - q.y()))); };
  c.element(0, 1, Cgm::text("Telkora wkit"));                     // BEGIN METAFILE
  c.element(1, 1, Cgm::integer(1));                               // METAFILE VERSION
  c.element(1, 11, Cgm::integer(1) + Cgm::integer(-1) + Cgm::integer(1));  // ELEMENT LIST: drawing set
  // The elements from here to BEGIN PICTURE BODY describe the picture and must come before it;
  // direct colour has to be chosen before the first colour is written as three bytes.
  c.element(0, 3, Cgm::text("picture"));                          // BEGIN PICTURE
  c.element(2, 2, Cgm::integer(1));                               // COLOUR SELECTION MODE direct
  c.element(2, 6, Cgm::integer(0) + Cgm::integer(0) + Cgm::integer(image.width()) + Cgm::integer(h));  // VDC EXTENT
  c.element(2, 7, Cgm::colour(0xffffff));                         // BACKGROUND COLOUR
  c.element(0, 4, {});                                            // BEGIN PICTURE BODY
  c.element(5, 30, Cgm::integer(0));                              // EDGE VISIBILITY off
  for (const Shape& s : shapes_of(record)) {
    const Primitive& p = *s.p;
    std::string pts;
    for (const QPointF& q : s.points) pts += point(q);
    switch (s.kind) {
      case Shape::Kind::Run:
        c.element(5, 4, Cgm::colour(p.rgb));  // LINE COLOUR
        c.element(4, 1, pts);                 // POLYLINE
        break;
      case Shape::Kind::Polygon:
        if (s.filled) {
          c.element(5, 22, Cgm::integer(1));     // INTERIOR STYLE solid
          c.element(5, 23, Cgm::colour(p.rgb));  // FILL COLOUR
          c.element(4, 7, pts);                  // POLYGON
        } else {
          c.element(5, 4, Cgm::colour(p.rgb));
          // A polyline does not close itself, so the first point is repeated at the end.
          c.element(4, 1, pts + point(s.points[0]));
        }
        break;
      case Shape::Kind::Text:
        c.element(5, 14, Cgm::colour(p.rgb));                          // TEXT COLOUR
        c.element(5, 15, Cgm::integer(int(std::lround(0.7 * p.size))));  // CHARACTER HEIGHT
        if (p.angle != 0) {                                              // CHARACTER ORIENTATION
          const double a = p.angle * M_PI / 180;
          // The up and base vectors are integers here; scaling by 1000 keeps the angle, which
          // rounding unit vectors would lose. At 90 degrees they are -1000,0 and 0,1000. Only the
          // direction counts, so unit vectors do for level text below.
          const auto v = [](double x) { return Cgm::integer(int(std::lround(1000 * x))); };
          c.element(5, 16, v(-std::sin(a)) + v(std::cos(a)) + v(std::cos(a)) + v(std::sin(a)));
        } else {
          c.element(5, 16, Cgm::integer(0) + Cgm::integer(1) + Cgm::integer(1) + Cgm::integer(0));
        }
        c.element(4, 4, point(text_start(p)) + Cgm::integer(1) + Cgm::text(p.text));  // TEXT, final
        break;
      case Shape::Kind::Image: {
        // CELL ARRAY: corners P (first cell), Q (last cell), R (end of the
        // first row); packed 8-bit direct colours, each row on a word.
        const QRectF r = QRectF(s.points[0], s.points[1]).normalized();
        const QImage img = p.image.convertToFormat(QImage::Format_RGB32);
        std::string cells = point(r.topLeft()) + point(r.bottomRight()) + point(r.topRight()) +
                            Cgm::integer(img.width()) + Cgm::integer(img.height()) + Cgm::integer(0) + Cgm::integer(1);
        for (int y = 0; y < img.height(); ++y) {
          const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
          for (int x = 0; x < img.width(); ++x) {
            const QRgb c = row[x];
            cells += char(qRed(c)), cells += char(qGreen(c)), cells += char(qBlue(c));
          }
          // The corners and counts before the cells take 20 bytes, so the parity of the whole
          // string is that of the current row: three cells give 9 bytes and one of padding.
          if (cells.size() % 2) cells += '\0';
        }
        c.element(4, 9, cells);
        break;
      }
    }
  }
  c.element(0, 5, {});  // END PICTURE
  c.element(0, 2, {});  // END METAFILE
  return c.o;
}

// ---- HP-GL

namespace {

// Pens of a plotter's carousel: 1 black, 2 red, 3 green, 4 yellow, 5 blue,
// 6 magenta, 7 cyan; the nearest to a colour.
int pen_of(unsigned rgb) {
  static const int pens[7][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}};
  const int r = int(rgb & 0xff), g = int((rgb >> 8) & 0xff), b = int((rgb >> 16) & 0xff);
  if (r > 224 && g > 224 && b > 224) return 0;  // white: no pen
  int best = 1;
  long dist = 1L << 40;
  for (int k = 0; k < 7; ++k) {
    const long d = long(r - pens[k][0]) * (r - pens[k][0]) + long(g - pens[k][1]) * (g - pens[k][1]) +
                   long(b - pens[k][2]) * (b - pens[k][2]);
    if (d < dist) dist = d, best = k + 1;
  }
  return best;
}

}  // namespace

std::string hpgl_file(const QImage& image, const Record& record) {
  const double h = image.height();
  // A pixel is ten units and y turns upwards: in a picture 200 high, the point 12.34,50 becomes
  // 123,1500.
  const auto pt = [&](const QPointF& q) {
    return std::to_string(std::lround(10 * q.x())) + "," + std::to_string(std::lround(10 * (h - q.y())));
  };
  // The plot window and the user scale get the same numbers, so one user unit equals one plotter
  // unit.
  std::string o = "IN;IP0,0," + std::to_string(10 * image.width()) + "," + std::to_string(10 * image.height()) +
                  ";SC0," + std::to_string(10 * image.width()) + ",0," + std::to_string(10 * image.height()) + ";";
  // No pen has this number, so the first shape drawn selects its own. Pen and line type carry over
  // from shape to shape, and a command is written only when one changes.
  int pen = -1;
  LineType line = LineType::Solid;
  o += "LT;";
  for (const Shape& s : shapes_of(record)) {
    const Primitive& p = *s.p;
    if (s.kind == Shape::Kind::Image) continue;  // refused before: the pens draw no pixels
    const int want = pen_of(p.rgb);
    if (want == 0) continue;  // white on white paper
    if (want != pen) o += "SP" + std::to_string(pen = want) + ";";
    if (p.line != line) {
      line = p.line;
      o += line == LineType::Solid    ? "LT;"
           : line == LineType::Dotted ? "LT1,1;"
           : line == LineType::Dashed ? "LT2,2;"
           : line == LineType::DotDash ? "LT4,2;"
                                       : "LT6,2;";
    }
    if (s.kind == Shape::Kind::Text) {
      const double a = p.angle * M_PI / 180;
      // Size 20 gives 14 pixels, 140 units and 0.35 cm of height; the width passed with it is 0.6
      // of that, 0.21 cm.
      const double cm = 0.7 * p.size * 10 * 0.0025;  // capital height in centimetres (plotter units of 0.025 mm)
      o += "DI" + num(std::cos(a)) + "," + num(std::sin(a)) + ";SI" + num(0.6 * cm) + "," + num(cm) + ";PU" +
           pt(text_start(p)) + ";LB";
      // The label ends at the first byte 3, so one inside the text would cut it short and leave
      // the rest to be read as commands.
      for (char ch : p.text) o += (ch == '\x03' || ch == '\n') ? ' ' : ch;
      o += "\x03;";
      continue;
    }
    // Polygons, filled or not, are drawn as their outlines: the pens draw lines.
    o += "PU" + pt(s.points[0]) + ";PD";
    for (std::size_t k = 1; k < s.points.size(); ++k) o += (k > 1 ? "," : "") + pt(s.points[k]);
    if (s.kind == Shape::Kind::Polygon) o += "," + pt(s.points[0]);
    o += ";";
  }
  return o + "PU;SP0;\n";
}

}  // namespace detail

namespace {

// A dot before the last slash belongs to a directory, so run.1/plot has no extension. ByExtension
// is returned for that and for unknown extensions, and tells the caller that no kind was found.
ExportKind export_kind_of_name(const std::string& path) {
  const std::size_t dot = path.find_last_of('.'), slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return ExportKind::ByExtension;
  const std::string ext = text::lower(path.substr(dot + 1));
  if (ext == "bmp") return ExportKind::Bmp;
  if (ext == "pcx") return ExportKind::Pcx;
  if (ext == "png") return ExportKind::Png;
  if (ext == "dxf") return ExportKind::Dxf;
  if (ext == "cgm") return ExportKind::Cgm;
  if (ext == "hpgl" || ext == "hgl" || ext == "plt") return ExportKind::HpGl;
  if (ext == "eps") return ExportKind::Eps;
  if (ext == "ps") return ExportKind::PostScript;
  if (ext == "svg") return ExportKind::Svg;
  if (ext == "emf" || ext == "wmf") return ExportKind::Metafile;
  return ExportKind::ByExtension;
}

}  // namespace

// The path that export_picture writes to. Metafiles are written as SVG, so plot.emf becomes
// plot.svg, and a name without an extension gets .svg added; other kinds keep their path as it is.
std::string export_name(const std::string& path, ExportKind kind) {
  if (kind == ExportKind::ByExtension) kind = export_kind_of_name(path);
  if (kind != ExportKind::Metafile) return path;
  const std::size_t dot = path.find_last_of('.'), slash = path.find_last_of('/');
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string base = has_ext ? path.substr(0, dot) : path;
  return base + ".svg";
}

bool export_picture(const std::string& path, ExportKind kind) {
  const QImage* image = nullptr;
  const Record* record = nullptr;
  if (!selected_surface("export_picture", image, record)) return false;
  // From here on ByExtension means that the name gave no known kind; the switch below reports it
  // as an error.
  if (kind == ExportKind::ByExtension) kind = export_kind_of_name(path);
  if (kind == ExportKind::Dxf || kind == ExportKind::HpGl) {
    // Looks through the record before any output is made, so a refused export leaves a file
    // already at that path as it was. The two writers rely on this and pass over image shapes in
    // silence.
    for (const Primitive& p : *record)
      if (p.kind == Primitive::Kind::Image)
        return set_error("export_picture: " + path + ": " + (kind == ExportKind::Dxf ? "a DXF" : "an HP-GL") +
                         " file holds no pixels, and the picture has an image or an OpenGL frame (SVG, EPS, "
                         "PostScript and CGM embed them)"), false;
  }
  std::string bytes;
  switch (kind) {
    case ExportKind::Bmp: bytes = bmp_file(*image); break;
    case ExportKind::Pcx: bytes = pcx_file(*image); break;
    // PNG goes through its own writer and returns at once; the other kinds build their bytes in
    // memory and share the write at the end.
    case ExportKind::Png: return write_png(path, to_picture(*image));
    case ExportKind::Dxf: bytes = dxf_file(*image, *record); break;
    case ExportKind::Cgm: bytes = cgm_file(*image, *record); break;
    case ExportKind::HpGl: bytes = hpgl_file(*image, *record); break;
    case ExportKind::Eps: bytes = postscript(*image, *record, true); break;
    case ExportKind::PostScript: bytes = postscript(*image, *record, false); break;
    case ExportKind::Svg:
    case ExportKind::Metafile: bytes = svg(*image, *record); break;
    case ExportKind::ByExtension:
      set_error("export_picture: " + path +
                ": not a picture name (.bmp, .pcx, .png, .dxf, .cgm, .hpgl, .eps, .ps, .svg, .emf or .wmf)");
      return false;
  }
  std::string why;
  const std::string target = export_name(path, kind);
  // The bytes are complete before the target is touched. On failure the reason is put in the error
  // text, and the comma makes the statement return false.
  if (!platform::replace_file(target, bytes, &why)) return set_error("export_picture: " + why), false;
  return true;
}

}  // namespace wkit
