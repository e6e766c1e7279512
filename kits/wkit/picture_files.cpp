// Picture files: SVG and PostScript written from the record of the drawing
// primitives, PNG and JPEG from the pixels, and the save call that picks one.
//
// Both vector forms use the picture's pixels as their units, y down, so a
// picture of W x H pixels is a page of W x H points.  Strokes are one pixel
// wide and sit at the pixel centres, as the raster draws them.
#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "kits/wkit/picture_writers.h"

namespace wkit {

using namespace detail;

namespace {

// A coordinate with at most three decimals, trailing zeros dropped.
std::string num(double v) {
  // Neither output format can read nan or inf as a number, so such a value is written as 0.
  if (!std::isfinite(v)) v = 0;
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", v);
  std::string s = b;
  // The format puts in a decimal point, so the search stops there at the latest and zeros before
  // it are kept: 1.500 becomes 1.5, and 100.000 becomes 100. and then 100.
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  // A tiny negative such as -0.0001 rounds to -0.000 and would be left as -0.
  return s == "-0" ? "0" : s;
}

// Dash pattern of a line type in pixels (empty: solid); Qt's patterns for a
// one-pixel pen.
const char* dashes(LineType t) {
  // The strings serve both as an SVG dash attribute and between the brackets of PostScript's
  // setdash, so they must stay plain numbers with blanks between them.
  switch (t) {
    case LineType::Dotted: return "1 2";
    case LineType::Dashed: return "4 2";
    case LineType::DotDash: return "4 2 1 2";
    case LineType::DotDotDash: return "4 2 1 2 1 2";
    default: return "";
  }
}

// Compares what a shared path element and its clip group depend on. A new stroke property has to
// be added here as well, or lines that differ in it would be merged and drawn alike.
bool same_stroke(const Primitive& a, const Primitive& b) {
  return a.kind == b.kind && a.rgb == b.rgb && a.line == b.line && a.clip == b.clip && a.width == b.width;
}

// ---- SVG

std::string svg_colour(unsigned rgb) {
  char b[8];
  // Red is the lowest byte, so 0x0000FF comes out as #ff0000.
  std::snprintf(b, sizeof b, "#%02x%02x%02x", rgb & 0xff, (rgb >> 8) & 0xff, (rgb >> 16) & 0xff);
  return b;
}

std::string xml_text(const std::string& t) {
  std::string out;
  for (char c : t) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // The cast keeps the bytes of UTF-8 letters: where char is signed they are negative and
        // would fail the test.
        if (static_cast<unsigned char>(c) >= 0x20) out += c;  // control characters are not allowed in XML
    }
  }
  return out;
}

std::string svg_stroke(const Primitive& p) {
  std::string s = " stroke=\"" + svg_colour(p.rgb) + "\"";
  // The root element sets a width of 1, so only wider strokes need the attribute.
  if (p.width > 1) s += " stroke-width=\"" + num(p.width) + "\"";
  if (*dashes(p.line)) s += std::string(" stroke-dasharray=\"") + dashes(p.line) + "\"";
  return s;
}

// The style is a sum of bits: 3 gives bold italic, and 4 adds an underline.
std::string svg_text_style(int style) {
  std::string s;
  if (style & 1) s += " font-weight=\"bold\"";
  if (style & 2) s += " font-style=\"italic\"";
  if (style & 4) s += " text-decoration=\"underline\"";
  return s;
}

// Lets an image be placed inside the SVG text itself, so the picture stays one file.
std::string png_base64(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toBase64().toStdString();
}

}  // namespace

namespace detail {
std::string svg(const QImage& image, const Record& record) {
  const std::string w = std::to_string(image.width()), h = std::to_string(image.height());
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w +
         " " + h + "\" shape-rendering=\"crispEdges\" stroke-width=\"1\" fill=\"none\">\n";
  out += "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"#ffffff\"/>\n";
  // Clip paths become known only while the body is written, so the two are collected apart and
  // joined at the end with the definitions in front.
  std::string defs, body;
  int clips = 0;
  QRectF clip;
  bool in_group = false;
  for (std::size_t i = 0; i < record.size();) {
    const Primitive& p = record[i];
    // A group stays open while the clip is unchanged. The clip starts out null, so unclipped
    // primitives at the beginning need no group.
    if (p.clip != clip) {
      if (in_group) body += "</g>\n";
      in_group = false;
      clip = p.clip;
      if (!clip.isNull()) {
        const std::string id = "c" + std::to_string(++clips);
        defs += "<clipPath id=\"" + id + "\"><rect x=\"" + num(clip.x()) + "\" y=\"" + num(clip.y()) +
                "\" width=\"" + num(clip.width()) + "\" height=\"" + num(clip.height()) + "\"/></clipPath>\n";
        body += "<g clip-path=\"url(#" + id + ")\">\n";
        in_group = true;
      }
    }
    switch (p.kind) {
      case Primitive::Kind::Clear:
        // A Clear carries its area in the clip. It is painted white over what came before; nothing
        // already written is taken out.
        body += "<rect x=\"" + num(p.clip.x()) + "\" y=\"" + num(p.clip.y()) + "\" width=\"" + num(p.clip.width()) +
                "\" height=\"" + num(p.clip.height()) + "\" fill=\"#ffffff\"/>\n";
        ++i;
        break;
      case Primitive::Kind::Lines: {
        // Runs of the same stroke become one path.
        body += "<path" + svg_stroke(p) + " d=\"";
        // The run starts with p itself, and i moves on to the first primitive that does not belong
        // to it.
        std::size_t j = i;
        for (; j < record.size() && same_stroke(record[j], p); ++j) {
          const auto& pts = record[j].points;
          // Each polyline begins with its own M, so lines sharing a path are not joined. The point
          // (10, 20) is written as 10.5 20.5.
          for (std::size_t k = 0; k < pts.size(); ++k)
            body += (k == 0 ? "M" : "L") + num(pts[k].x() + 0.5) + " " + num(pts[k].y() + 0.5);
        }
        body += "\"/>\n";
        i = j;
        break;
      }
      case Primitive::Kind::Rectangle: {
        // The points are taken as the top left and bottom right corners; the other way round,
        // width and height would be negative.
        const QRectF r(p.points[0], p.points[1]);
        body += "<rect x=\"" + num(r.x() + 0.5) + "\" y=\"" + num(r.y() + 0.5) + "\" width=\"" + num(r.width()) +
                "\" height=\"" + num(r.height()) + "\"" + svg_stroke(p) +
                (p.filled ? " fill=\"" + svg_colour(p.rgb) + "\"" : std::string()) + "/>\n";
        ++i;
        break;
      }
      case Primitive::Kind::Markers: {
        body += "<path" + svg_stroke(p) + " d=\"";
        // The stretch widens only the horizontal arm. Size 3 and stretch 2 at (10, 10) give M4.5
        // 10.5h12M10.5 7.5v6.
        const double half_width = p.size * p.stretch;
        const std::string across = "h" + num(2 * half_width), down = "v" + num(2 * p.size);
        for (const QPointF& q : p.points)
          body += "M" + num(q.x() - half_width + 0.5) + " " + num(q.y() + 0.5) + across + "M" + num(q.x() + 0.5) + " " +
                  num(q.y() - p.size + 0.5) + down;
        body += "\"/>\n";
        ++i;
        break;
      }
      case Primitive::Kind::Polygon: {
        // A width of 0 means no outline. Without a fill attribute the polygon inherits fill none
        // from the root element.
        body += "<polygon" + (p.width > 0 ? svg_stroke(p) : std::string(" stroke=\"none\"")) +
                (p.filled ? " fill=\"" + svg_colour(p.rgb) + "\"" : std::string()) +
                " points=\"";
        for (std::size_t k = 0; k < p.points.size(); ++k)
          body += (k ? " " : "") + num(p.points[k].x() + 0.5) + "," + num(p.points[k].y() + 0.5);
        body += "\"/>\n";
        ++i;
        break;
      }
      case Primitive::Kind::Image: {
        // An image covers whole pixels, so unlike the strokes it is not moved by half a pixel. It
        // is stretched to the rectangle whatever its own proportions.
        const QRectF r(p.points[0], p.points[1]);
        body += "<image x=\"" + num(r.x()) + "\" y=\"" + num(r.y()) + "\" width=\"" + num(r.width()) + "\" height=\"" +
                num(r.height()) + "\" preserveAspectRatio=\"none\" href=\"data:image/png;base64," + png_base64(p.image) +
                "\"/>\n";
        ++i;
        break;
      }
      case Primitive::Kind::Text: {
        const QPointF q = p.points[0];
        const char* anchor = p.align == TextAlign::Right ? "end" : p.align == TextAlign::Centre ? "middle" : "start";
        // A scaled font is written in the text's own coordinates, aligned by
        // the raster's width (renderers differ in anchoring scaled text).
        const bool scaled = p.stretch != 1;
        // The shift is applied inside the scale, so the advance has to be the width before
        // stretching: 80 and centred gives -40, which at stretch 2 lies 80 pixels before the
        // anchor.
        const double shift = p.align == TextAlign::Right ? -p.advance : p.align == TextAlign::Centre ? -p.advance / 2 : 0;
        body += "<text x=\"" + (scaled ? num(shift) : num(q.x())) + "\" y=\"" +
                (scaled ? std::string("0") : num(q.y())) + "\" font-family=\"" + font_family(p.font) +
                "\" font-size=\"" + num(p.size) + "\" fill=\"" + svg_colour(p.rgb) + "\" text-anchor=\"" +
                (scaled ? "start" : anchor) + "\" xml:space=\"preserve\"" + svg_text_style(p.style);
        // The transforms act from right to left: the text is scaled, then turned, then moved to
        // its point. The angle is negated because SVG turns clockwise for positive angles while
        // the record counts the other way.
        if (scaled)
          body += " transform=\"translate(" + num(q.x()) + " " + num(q.y()) + ")" +
                  (p.angle != 0 ? " rotate(" + num(-p.angle) + ")" : std::string()) + " scale(" + num(p.stretch) + " 1)\"";
        else if (p.angle != 0)
          body += " transform=\"rotate(" + num(-p.angle) + " " + num(q.x()) + " " + num(q.y()) + ")\"";
        body += ">" + xml_text(p.text) + "</text>\n";
        ++i;
        break;
      }
    }
  }
  if (in_group) body += "</g>\n";
  if (!defs.empty()) out += "<defs>\n" + defs + "</defs>\n";
  return out + body + "</svg>\n";
}

}  // namespace detail

namespace {

// ---- PostScript

std::string ps_colour(unsigned rgb) {
  char b[48];
  // PostScript takes colour parts from 0 to 1: a byte of 192 is written as 0.7529.
  std::snprintf(b, sizeof b, "%.4g %.4g %.4g setrgbcolor\n", (rgb & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                ((rgb >> 16) & 0xff) / 255.0);
  return b;
}

// The code points of UTF-8 text (a broken sequence as "?").
std::vector<unsigned> code_points(const std::string& t) {
  std::vector<unsigned> out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    unsigned c = static_cast<unsigned char>(t[i]);
    if (c >= 0x80) {
      // The top bits of the first byte tell how many bytes follow: 0xC3 has one and 0xE2 has two.
      // A continuation byte standing alone gives -1 and so counts as broken.
      const int more = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
      unsigned code = more == 1 ? c & 0x1F : more == 2 ? c & 0x0F : c & 0x07;
      // Tests that the following bytes lie within the text before any of them is read.
      bool whole = more > 0 && i + static_cast<std::size_t>(more) < t.size();
      // Each following byte adds six bits: 0xC3 0xA9 gives 3 shifted by six, plus 0x29, which is
      // 0xE9.
      for (int k = 1; whole && k <= more; ++k) {
        const auto b = static_cast<unsigned char>(t[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) whole = false;
        else code = (code << 6) | (b & 0x3F);
      }
      // Only a whole sequence is skipped over. After a broken one the next byte is looked at on
      // its own, so a single bad letter can give several question marks.
      if (whole) i += static_cast<std::size_t>(more);
      c = whole ? code : '?';
    }
    out.push_back(c);
  }
  return out;
}

// A PostScript string of code points in the Latin-1 encoding the fonts are
// given (letters beyond it shown as "?").
std::string ps_string(const std::vector<unsigned>& t) {
  std::string out = "(";
  for (unsigned c : t) {
    if (c >= 0x80 && (c < 0xA0 || c > 0xFF)) c = '?';
    // Brackets and backslashes have a meaning inside a PostScript string and need a backslash in
    // front.
    if (c == '(' || c == ')' || c == '\\') out += '\\', out += static_cast<char>(c);
    else if (c >= 32 && c < 127) out += static_cast<char>(c);
    else {
      char b[8];
      // Other codes are written as three octal digits, which keeps the file plain ASCII: 0xE9
      // becomes \351.
      std::snprintf(b, sizeof b, "\\%03o", c);
      out += b;
    }
  }
  return out + ")";
}

// Text with Greek letters as runs: [(text) false (greek) true ...], the
// Greek runs in the letters of the Symbol font; empty when there is none.
std::string ps_runs(const std::vector<unsigned>& t) {
  bool any = false;
  for (unsigned c : t) any |= symbol_letter(c) != 0;
  // An empty result tells the caller to use the simpler form with a single string.
  if (!any) return {};
  std::string out = "[";
  std::size_t k = 0;
  while (k < t.size()) {
    const bool greek = symbol_letter(t[k]) != 0;
    std::vector<unsigned> run;
    // A run goes on until the letters change between Greek and other.
    for (; k < t.size() && (symbol_letter(t[k]) != 0) == greek; ++k)
      run.push_back(greek ? static_cast<unsigned char>(symbol_letter(t[k])) : t[k]);
    // Each run adds exactly two array elements, a string and a flag. The prolog's TR relies on
    // this when it fetches run number n from element 2n.
    out += ps_string(run) + (greek ? " true " : " false ");
  }
  return out + "]";
}

// The raster's font by name, or the standard font with its metrics where the
// interpreter has not got it.
// The font of a family and style (1 bold, 2 italic), the bundled one when
// the interpreter has it, else the standard one.
std::string ps_font(int family, int style) {
  static const char* bundled[] = {"LiberationMono", "LiberationSans", "LiberationSerif", "DejaVuSans"};
  static const char* standard[] = {"Courier", "Helvetica", "Times", "Helvetica"};
  // A family outside the range takes the nearest end, so the index stays within both tables.
  const int f = std::clamp(family, 101, 104) - 101;
  const bool bold = style & 1, italic = style & 2;
  std::string b = bundled[f], s = standard[f];
  // Only bold and italic change the name; the underline bit is not used here.
  if (bold || italic) b += std::string("-") + (bold ? "Bold" : "") + (italic ? "Italic" : "");
  // Times names its plain face Roman and its slanted one Italic, where Courier and Helvetica have
  // no suffix and Oblique.
  if (f == 2) s += bold && italic ? "-BoldItalic" : bold ? "-Bold" : italic ? "-Italic" : "-Roman";
  else if (bold || italic) s += std::string("-") + (bold ? "Bold" : "") + (italic ? "Oblique" : "");
  // The choice is left to the FF procedure when the page is drawn: family 102 in bold gives
  // /LiberationSans-Bold /Helvetica-Bold FF.
  return "/" + b + " /" + s + " FF";
}

}  // namespace

namespace detail {

// Encapsulated (for .eps names) it sets no page size, as EPS files must not.
std::string postscript(const QImage& image, const Record& record, bool encapsulated) {
  const std::string w = std::to_string(image.width()), h = std::to_string(image.height());
  // The prolog defines short operators for the page. X draws one marker from mw, pw, mh and ph; FF
  // picks a font, and RE gives it the Latin-1 encoding; T shows one string, and TG an array of
  // runs whose widths it adds up first. The page is then flipped so that y runs down as in the
  // record, which is why T and TG flip it back before they show letters.
  std::string out = std::string(encapsulated ? "%!PS-Adobe-3.0 EPSF-3.0" : "%!PS-Adobe-3.0") +
                    "\n%%Creator: Telkora wkit\n%%BoundingBox: 0 0 " + w + " " + h +
                    "\n%%Pages: 1\n%%EndComments\n%%BeginProlog\n"
                    "/M {moveto} bind def /L {lineto} bind def /S {stroke} bind def\n"
                    "/X {2 copy exch mw add exch M pw 0 rlineto mh add M 0 ph rlineto} bind def\n"
                    "/FF {2 copy pop /Font resourcestatus {pop pop pop} {exch pop} ifelse} bind def\n"
                    "/RE {findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall\n"
                    "  /Encoding ISOLatin1Encoding def currentdict end /TelkLatin1 exch definefont} bind def\n"
                    "/T {gsave translate 1 -1 scale rotate exch RE exch makefont setfont\n"
                    "  exch dup stringwidth pop 3 -1 roll mul 0 moveto show grestore} bind def\n"
                    "/TR {2 mul Ta exch 2 getinterval aload pop {Tg} {Tl} ifelse setfont} bind def\n"
                    "/TG {gsave translate 1 -1 scale rotate /Tm exch def RE Tm makefont /Tl exch def\n"
                    "  /Ts exch def /Ta exch def /Tg /Symbol findfont Tm makefont def\n"
                    "  0 0 1 Ta length 2 idiv 1 sub {TR stringwidth pop add} for Ts mul 0 moveto\n"
                    "  0 1 Ta length 2 idiv 1 sub {TR show} for grestore} bind def\n"
                    "%%EndProlog\n%%Page: 1 1\n" +
                    (encapsulated ? std::string() : "<< /PageSize [" + w + " " + h + "] >> setpagedevice\n") + "0 " + h +
                    " translate 1 -1 scale 0 setlinewidth true setstrokeadjust\n"
                    "1 1 1 setrgbcolor 0 0 " + w + " " + h + " rectfill\n";
  QRectF clip;
  bool saved = false;
  // Lies above the 24-bit colours, so it differs from any of them and the first primitive writes
  // its own.
  unsigned rgb = 0x1000000;  // none yet
  LineType line = LineType::Solid;
  double width = 1;
  for (const Primitive& p : record) {
    if (p.clip != clip) {
      if (saved) out += "grestore\n";
      saved = false;
      rgb = 0x1000000, line = LineType::Solid, width = 1;
      clip = p.clip;
      if (!clip.isNull()) {
        // A PostScript clip can only be narrowed, so the state is saved first and the clip is left
        // again by grestore.
        out += "gsave " + num(clip.x()) + " " + num(clip.y()) + " " + num(clip.width()) + " " + num(clip.height()) +
               " rectclip\n";
        saved = true;
      }
    }
    if (p.kind == Primitive::Kind::Clear) {
      out += "1 1 1 setrgbcolor " + num(p.clip.x()) + " " + num(p.clip.y()) + " " + num(p.clip.width()) + " " +
             num(p.clip.height()) + " rectfill\n";
      // White was set behind the tracker's back, so the colour is marked unknown and the next
      // primitive sets it again.
      rgb = 0x1000000;
      continue;
    }
    if (p.rgb != rgb) out += ps_colour(rgb = p.rgb);
    if (p.line != line) out += std::string("[") + dashes(line = p.line) + "] 0 setdash\n";
    // A width of 1 or less is written as 0, which PostScript draws as the thinnest line of the
    // device. The assignment inside the expression also updates the remembered value.
    if (p.width != width) out += num((width = p.width) > 1 ? width : 0) + " setlinewidth\n";
    switch (p.kind) {
      case Primitive::Kind::Lines:
        for (std::size_t k = 0; k < p.points.size(); ++k)
          out += num(p.points[k].x() + 0.5) + " " + num(p.points[k].y() + 0.5) + (k == 0 ? " M\n" : " L\n");
        out += "S\n";
        break;
      case Primitive::Kind::Rectangle: {
        const QRectF r(p.points[0], p.points[1]);
        const std::string box = num(r.x() + 0.5) + " " + num(r.y() + 0.5) + " " + num(r.width()) + " " + num(r.height());
        // The fill comes first, so that the outline is drawn over its edge.
        if (p.filled) out += box + " rectfill ";
        out += box + " rectstroke\n";
        break;
      }
      case Primitive::Kind::Markers: {
        // Sets the arms that X draws, as offsets and lengths: size 3 and stretch 2 give mw -6, pw
        // 12, mh -3 and ph 6.
        out += "/mw " + num(-p.size * p.stretch) + " def /pw " + num(2 * p.size * p.stretch) + " def /mh " +
               num(-p.size) + " def /ph " + num(2 * p.size) + " def\n";
        std::size_t k = 0;
        for (const QPointF& q : p.points) {
          out += num(q.x() + 0.5) + " " + num(q.y() + 0.5) + " X\n";
          // Stroking after each 500 markers keeps the current path short, as interpreters may
          // limit its length. The S after the loop draws the remainder.
          if (++k % 500 == 0) out += "S\n";
        }
        out += "S\n";
        break;
      }
      case Primitive::Kind::Polygon: {
        for (std::size_t k = 0; k < p.points.size(); ++k)
          out += num(p.points[k].x() + 0.5) + " " + num(p.points[k].y() + 0.5) + (k == 0 ? " M\n" : " L\n");
        // Filling uses up the path, so it is done between gsave and grestore when the outline
        // still has to be stroked.
        out += !p.filled ? "closepath S\n" : p.width > 0 ? "closepath gsave fill grestore S\n" : "closepath fill\n";
        break;
      }
      case Primitive::Kind::Image: {
        const QRectF r(p.points[0], p.points[1]);
        const QImage& im = p.image;
        // The matrix maps the unit square onto the image's pixels. It needs no flip of its own,
        // because the page's y axis already runs down and the first row belongs at the top.
        out += "gsave " + num(r.x()) + " " + num(r.y()) + " translate " + num(r.width()) + " " + num(r.height()) +
               " scale\n" + std::to_string(im.width()) + " " + std::to_string(im.height()) + " 8 [" +
               std::to_string(im.width()) + " 0 0 " + std::to_string(im.height()) +
               " 0 0]\n{currentfile picstr readhexstring pop} false 3 colorimage\n";
        // The buffer holds one row of three bytes per pixel and must be defined before the image
        // operator reads into it. The search from the end finds the gsave just written.
        out.insert(out.rfind("gsave"), "/picstr " + std::to_string(3 * im.width()) + " string def\n");
        static const char hex[] = "0123456789abcdef";
        for (int y = 0; y < im.height(); ++y) {
          for (int x = 0; x < im.width(); ++x) {
            const QRgb c = im.pixel(x, y);
            // Each byte is written with its high digit first, so 192 is c0. The line breaks
            // between rows do no harm, as readhexstring passes over characters that are not hex
            // digits.
            for (int v : {qRed(c), qGreen(c), qBlue(c)}) out += hex[v >> 4], out += hex[v & 15];
          }
          out += '\n';
        }
        out += "grestore\n";
        break;
      }
      case Primitive::Kind::Text: {
        // T and TG multiply this factor by the width the interpreter measures, so alignment stays
        // right even when a substitute font is used.
        const char* shift = p.align == TextAlign::Right ? "-1" : p.align == TextAlign::Centre ? "-0.5" : "0";
        const std::vector<unsigned> letters = code_points(p.text);
        const std::string runs = ps_runs(letters);
        // The operands must stand in the order the prolog takes them off the stack: text, shift,
        // font, font matrix, angle and position. The matrix stretches the letters in width only.
        out += (runs.empty() ? ps_string(letters) : runs) + " " + shift + " " + ps_font(p.font, p.style) + " [" +
               num(p.size * p.stretch) + " 0 0 " + num(p.size) + " 0 0] " + num(p.angle) + " " +
               num(p.points[0].x()) + " " + num(p.points[0].y()) + (runs.empty() ? " T\n" : " TG\n");
        break;
      }
      case Primitive::Kind::Clear: break;
    }
  }
  if (saved) out += "grestore\n";
  return out + "showpage\n%%EOF\n";
}

}  // namespace detail

namespace {

PictureKind kind_of_name(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('/');
  // A dot before the last slash belongs to a folder, so out.d/plot has no ending. ByExtension is
  // returned here to mean that no kind was found.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return PictureKind::ByExtension;
  const std::string ext = text::lower(path.substr(dot + 1));
  if (ext == "png") return PictureKind::Png;
  if (ext == "jpg" || ext == "jpeg") return PictureKind::Jpeg;
  if (ext == "svg") return PictureKind::Svg;
  if (ext == "ps" || ext == "eps") return PictureKind::PostScript;
  return PictureKind::ByExtension;
}

}  // namespace

namespace detail {
Picture to_picture(const QImage& source) {
  // The conversion gives each pixel 32 bits, which is what allows a row to be read as QRgb values
  // below.
  const QImage img = source.convertToFormat(QImage::Format_RGB32);
  Picture pic;
  pic.width = img.width();
  pic.height = img.height();
  pic.pixels.reserve(std::size_t(pic.width) * pic.height);
  for (int y = 0; y < img.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    // Qt keeps red in the third byte and a Picture in the lowest, so the two ends change places:
    // 0xFF8000 becomes 0x0080FF. Rows are stored from the top down.
    for (int x = 0; x < img.width(); ++x)
      pic.pixels.push_back(unsigned(qRed(line[x])) | unsigned(qGreen(line[x])) << 8 | unsigned(qBlue(line[x])) << 16);
  }
  return pic;
}
}  // namespace detail

// An empty Picture stands for failure.
Picture selected_picture() {
  const QImage* image = nullptr;
  const Record* record = nullptr;
  if (!selected_surface("selected_picture", image, record)) return {};
  return to_picture(*image);
}

bool save_picture(const std::string& path, PictureKind kind, int jpeg_quality) {
  const QImage* image = nullptr;
  const Record* record = nullptr;
  if (!selected_surface("save_picture", image, record)) return false;
  // A kind given by the caller wins over the name: plot.dat saved as Png is a PNG file.
  if (kind == PictureKind::ByExtension) kind = kind_of_name(path);
  switch (kind) {
    case PictureKind::Png: return write_png(path, to_picture(*image));
    case PictureKind::Jpeg: return write_jpeg(path, to_picture(*image), jpeg_quality);
    case PictureKind::Svg:
    case PictureKind::PostScript: {
      std::string why;
      // Taken from the name even when the caller asked for PostScript outright, so only a name
      // ending in .eps gives the encapsulated form.
      const bool eps = text::lower(path).ends_with(".eps");
      const std::string text = kind == PictureKind::Svg ? svg(*image, *record) : postscript(*image, *record, eps);
      if (!platform::replace_file(path, text, &why)) {
        set_error("save_picture: " + why);
        return false;
      }
      return true;
    }
    // Still undecided after the name was looked at, so this goes on to the message below.
    case PictureKind::ByExtension: break;
  }
  set_error("save_picture: " + path + ": not a picture name (.png, .jpg, .jpeg, .svg, .ps or .eps)");
  return false;
}

}  // namespace wkit
