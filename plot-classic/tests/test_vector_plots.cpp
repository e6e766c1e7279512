// cardomex's PostScript and HP-GL plots record by record: the primitives'
// number layouts, the colour conversion, the page and frame of both
// orientations, a small plot's header, prolog, background, curve, frame,
// ticks and texts, the font names and the escaped strings, and the HP-GL
// frame, symbols and labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "kits/rwkit/rwkit.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/writers/postscript.h"

using namespace cardomex;

namespace {

const bool offscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return true;
}();

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Index of the first line equal to `line` from `from` on; -1 when none.
int find(const std::vector<std::string>& v, const std::string& line, int from = 0) {
  for (int i = from; i < static_cast<int>(v.size()); ++i)
    if (v[static_cast<std::size_t>(i)] == line) return i;
  return -1;
}

// One pattern of five points on x 10..50 and y 0..100, whose automatic
// graduations are 10..50 by 10 and 0..100 by 10; the y labels off, so that
// the portrait frame is 105..532 by 456..732.
struct Plot : ::testing::Test {
  Cardomex c;
  void SetUp() override {
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    c.set_pattern.assign(2, Plot_Style{255, 0, 0.0f, 1, 2});
    definition_couleurs(c);
    // the styles the tests give pattern 1 stand for the user's choices
    c.colors_changed = c.markers_changed = c.styles_changed = c.pen_widths_changed = true;
    c.fonts = {Font_Spec{"Times New Roman", 16, false, false, false, true}, Font_Spec{"Times New Roman", 14, true},
               Font_Spec{"Times New Roman", 14, true},  Font_Spec{"Times New Roman", 12},
               Font_Spec{"Times New Roman", 12},        Font_Spec{"Courier", 10},
               Font_Spec{"Times New Roman", 10},        Font_Spec{"Times New Roman", 12}};
    c.screen_color = 16777215, c.plot_area_color = 16777215, c.frame_color = 0;
    c.write_y_graduations = false;
    Pattern& p = c.pat[0];
    p.X = {10, 20, 30, 40, 50}, p.Y = {0, 50, 100, 25, 10}, p.nombre_de_points = 5;
    p.file.short_name = "run7.dat";
    c.x_legend = "2 Theta (deg.)", c.y_legend = "Intensity (arb. units)";  // as a 2theta reader names them
    c.nb_patterns = 1, c.data_read_ok = true;
    c.gx.minor_intervals = c.gy.minor_intervals = 1;
    dessin(c);
  }
};

}  // namespace

TEST(PostScriptPrimitives, RecordsAndColours) {
  EXPECT_EQ(positionnement_ps(105.0f, 456.0f), "   105.00   456.00 moveto");
  EXPECT_EQ(ligne_ps(105.0f, 456.0f), "   105.00   456.00 lineto");
  EXPECT_EQ(positionnement_ps(105.0f, 456.0f).size(), 25u);
  EXPECT_EQ(positionnement_ps(123456.0f, 0.0f), " ******** " + std::string("    0.00 moveto"));
  const std::pair<int, const char*> colours[] = {{255, " 1.00 0.00 0.00 "},
                                                 {16777216 + 255, " 1.00 0.00 0.00 "},
                                                 {0, " 0.00 0.00 0.00 "},
                                                 {65280, " 0.00 1.00 0.00 "},
                                                 {16711680, " 0.00 0.00 1.00 "},
                                                 {128 + 256 * 64, " 0.50 0.25 0.00 "}};
  for (const auto& [colour, text] : colours) EXPECT_EQ(conversion_cdmxcouleur_pscouleur(colour), text) << colour;
}

TEST(PostScriptPrimitives, FontNamesAndStrings) {
  const std::pair<Font_Spec, const char*> fonts[] = {
      {{"Times New Roman", 12, true}, "Times"},
      {{"Arial", 12, true, false, false, true}, "Arial-Italic-Bold"},
      {{"Calibri Light", 12}, "Arial"},
      {{"Courier", 10, false, true, true, false}, "Courier-Underline-Strikeout"},
      {{"Symbol,Bold", 10}, "Symbol"}};
  for (const auto& [font, name] : fonts) EXPECT_EQ(ps_font_name(font), name) << font.face;
  const std::pair<const char*, const char*> texts[] = {
      {"Cu K\u03b1 (1.54 \u00c5)", "Cu\\040K\u03b1\\040\\0501.54\\040\\301\\051"},
      {"25 \u00b0C  ", "25\\040\\353C"},
      {"caf\u00e9 \u00e8 \u00e0", "caf\\302\\040\\303\\040\\304"},
      {"t.o.f. \\50", "t.o.f.\\040\\50"},
      // a backslash that starts no octal escape is a letter, also at the end
      {"C:\\data\\run7\\", "C:\\134data\\134run7\\134"},
      {"\xc5ngstr\xf6m", "\\301ngstr\xf6m"}};
  for (const auto& [in, out] : texts) EXPECT_EQ(ps_string(in), out) << in;
}

// The header, prolog, font and text routines as the export calls them.
TEST(PostScriptPrimitives, HeaderPrologFontsAndShows) {
  std::string out;
  debut_fichier_ps(out, "0  0  612  792");
  auto v = lines_of(out);
  ASSERT_EQ(v.size(), 9u);
  EXPECT_EQ(v[5], "%%BoundingBox: 0  0  612  792" + std::string(18, ' ')) << "the box text padded to 32";
  EXPECT_EQ(v[8], "%%Pageresources: (atend)");
  out.clear();
  definition_new_font(out);
  v = lines_of(out);
  ASSERT_EQ(v.size(), 41u);
  EXPECT_EQ(v[32], " ] def");
  out.clear();
  def_font_ps(out, "  Times-Roman-Symbol ", 10.0f, 1.25f);
  def_font_ps(out, "Times", 134.0f, 0.75f);  // 100.5 does not fit F5.2
  EXPECT_EQ(out, "/Times-Roman-Symbol findfont 12.50 scalefont setfont\n/Times findfont ***** scalefont setfont\n");
  const std::pair<const char*, const char*> names[] = {
      {"Times New Roman-Italic", "Times"}, {"Symbol,Bold", "Symbol"}, {"Arial/x", "Arial"},
      {"CALIBRI-Bold", "Arial"},           {"  Courier", "Courier"},  {"", ""}};
  for (const auto& [in, want] : names) {
    std::string name = in;
    verif_ps_font(name);
    EXPECT_EQ(name, want) << in;
  }
  out.clear();
  ecrire_ps(out, "a (b)   ", "      ");
  ecrire_ps(out, "", "");
  ecrire_ps(out, "Run 7 of 9", "center", 5);
  EXPECT_EQ(lines_of(out), (std::vector<std::string>{"( a\\040\\050b\\051)  show", "( )  show", "( Run\\0407)  ",
                                                     "dup stringwidth pop", "2 div", "0 exch sub", "0 rmoveto", "show"}));
}

TEST(PostScriptPrimitives, UnbalancedParenthesesMended) {
  struct Case {
    const char* in;
    int length;
    const char* out;
  };
  const Case cases[] = {
      {"(a)", -1, "(a)"},                 // balanced: as it is
      {"a(b", -1, "a{b"},                 // one "(" too many
      {"((a)", -1, "({a)"},               // the last "(" goes first
      {"(a))", -1, "(a)}"},               // one ")" too many
      {"(a)b)c)", -1, "(a)b}c}"},         // two, from the end backwards
      {")(", -1, ")("},                   // counts equal, order not looked at
      {"(((   ", -1, "{{{   "},           // trailing blanks kept
      {"x (", 2, "x ("},                  // only the first `length` characters count
      {"a(b)(c", 4, "a(b)(c"},
      {"a((b)(c", 5, "a({b)(c"},
      {"", -1, ""},
      {"    ", -1, "    "}};
  for (const Case& k : cases) {
    std::string t = k.in;
    verif_texte_ps(t, k.length);
    EXPECT_EQ(t, k.out) << k.in << " " << k.length;
  }
}

TEST(PostScriptPrimitives, PageAndFrame) {
  Cardomex c;
  c.gx.axis_min = 10, c.gx.axis_max = 50, c.gy.axis_min = 0, c.gy.axis_max = 100;
  // the scale's height is nearest 0.7 of the page: in portrait 277, a point
  // more than the frame's 276
  struct Case {
    bool landscape, y_labels;
    float frame_width, left, right, bottom, top, height;
  };
  const Case cases[] = {{false, false, 0.7f, 105, 532, 456, 732, 277}, {false, true, 0.7f, 130, 557, 456, 732, 277},
                        {true, false, 0.7f, 132, 685, 92, 520, 428},   {true, true, 0.7f, 157, 710, 92, 520, 428},
                        {false, false, 0.5f, 166, 471, 456, 732, 277}};
  for (const Case& k : cases) {
    c.write_y_graduations = k.y_labels, c.frame_width = k.frame_width;
    const Ps_Frame f = ps_frame(c, k.landscape);
    EXPECT_EQ(f.ps_left, k.left) << k.landscape << k.y_labels << k.frame_width;
    EXPECT_EQ(f.ps_right, k.right);
    EXPECT_EQ(f.ps_bottom, k.bottom);
    EXPECT_EQ(f.ps_top, k.top);
    EXPECT_FLOAT_EQ(f.ps_scale_x, (k.right - k.left) / 40);
    EXPECT_FLOAT_EQ(f.ps_height, k.height);
    EXPECT_FLOAT_EQ(f.ps_scale_y, k.height / 100);
  }
}

TEST_F(Plot, HeaderPrologAndBackground) {
  for (const bool landscape : {false, true}) {
    const auto v = lines_of(postscript_text(c, landscape));
    ASSERT_GT(v.size(), 60u);
    EXPECT_EQ(v[0], "%!PS-Adobe-1.0");
    EXPECT_EQ(v[1].rfind("%%Title: Plot file from Cardomex (", 0), 0u);
    EXPECT_EQ(v[2].size(), 39u);
    EXPECT_EQ(v[2].substr(0, 16), "%%CreationDate: ");
    EXPECT_EQ(v[2].substr(18, 1) + v[2].substr(21, 1) + v[2].substr(26, 5), "--  at ");
    EXPECT_EQ(v[5], "%%BoundingBox: 0  0  612  792" + std::string(18, ' ')) << "the same box for both orientations";
    const std::vector<std::string> fixed = {"%%Pages: (atend)", "%%DocumentFonts: (atend)"};
    EXPECT_EQ(std::vector<std::string>(v.begin() + 3, v.begin() + 5), fixed);
    EXPECT_EQ(v[6], "%%EndComments");
    EXPECT_EQ(v[7], "%%EndProlog");
    EXPECT_EQ(v[8], "%%Pageresources: (atend)");
    int k = 9;
    if (landscape) {
      EXPECT_EQ(v[9], "%%landscape orientation");
      EXPECT_EQ(v[10], "90 rotate");
      EXPECT_EQ(v[11], "0.00 -612.00 translate");
      k = 12;
    } else {
      EXPECT_EQ(v[9], "%%portrait orientation");
      k = 10;
    }
    EXPECT_EQ(v[static_cast<std::size_t>(k)], " /reencsmalldict 12 dict def");
    EXPECT_EQ(v[static_cast<std::size_t>(k + 40)], "  ReEncodeSmall");
    EXPECT_EQ(v[static_cast<std::size_t>(k + 39)], " /Times-Roman-BoldItalic /Times-Roman-Symbol-BoldItalic symbolvec");
    const std::vector<std::string> background = {
        " 1.00 1.00 1.00  setrgbcolor",
        landscape ? "     0.00     0.00 moveto" : "     0.00   396.00 moveto",
        landscape ? "     0.00   612.00 rlineto" : "     0.00   792.00 rlineto",
        landscape ? "   792.00     0.00 rlineto" : "   612.00     0.00 rlineto",
        landscape ? "     0.00  -612.00 rlineto" : "     0.00  -792.00 rlineto",
        landscape ? "  -792.00     0.00 rlineto fill" : "  -612.00     0.00 rlineto fill"};
    EXPECT_EQ(std::vector<std::string>(v.begin() + k + 41, v.begin() + k + 47), background);
    EXPECT_EQ(v[v.size() - 2], "showpage");
    EXPECT_EQ(v.back(), "%%EOF");
  }
}

TEST_F(Plot, CurveFrameTicksAndTexts) {
  c.title = "Run 7";
  c.pat[0].Y[2] = 120;  // above the frame after the graduations: drawn on its top edge
  c.pat[0].X[4] = 51;   // beyond the frame's x range: left out, the line goes on
  const auto v = lines_of(postscript_text(c, false));
  // the frame interior, then the curve: pen, colour, the points
  const int interior = find(v, "   105.00   456.00 moveto");
  ASSERT_GT(interior, 0);
  EXPECT_EQ(v[static_cast<std::size_t>(interior + 1)], "     0.00   276.00 rlineto");
  EXPECT_EQ(v[static_cast<std::size_t>(interior + 4)], "  -427.00     0.00 rlineto fill");
  const std::vector<std::string> curve = {" 1.0 setlinewidth",          " 1.00 0.00 0.00  setrgbcolor",
                                          "   105.00   456.00 moveto",  "   211.75   594.50 lineto",
                                          "   318.50   732.00 lineto",  "   425.25   525.25 lineto",
                                          "stroke",                     " 1.00 1.00 1.00  setrgbcolor"};
  EXPECT_EQ(std::vector<std::string>(v.begin() + interior + 5, v.begin() + interior + 12),
            std::vector<std::string>(curve.begin(), curve.end() - 1))
      << "no symbols (marker size 0): no newpath";
  // the frame and the frame font, then the first x tick and its label
  const int frame = find(v, "2 setlinewidth", interior);
  const std::vector<std::string> box = {"2 setlinewidth",
                                        "   105.00   456.00 moveto",
                                        "   105.00   732.00 lineto",
                                        "   532.00   732.00 lineto",
                                        "   532.00   456.00 lineto",
                                        "   105.00   456.00 lineto",
                                        "closepath",
                                        "stroke",
                                        "/Times-Roman-Symbol findfont 12.50 scalefont setfont",
                                        "newpath",
                                        " 0.00 0.00 0.00  setrgbcolor",
                                        "2 setlinewidth",
                                        "   105.00   456.00 moveto",
                                        "   105.00   464.00 lineto",
                                        "   105.00   732.00 moveto",
                                        "   105.00   724.00 lineto",
                                        "stroke",
                                        "    95.00   436.00 moveto",
                                        " 0.00 0.00 0.00  setrgbcolor",
                                        "/Times findfont  9.00 scalefont setfont",
                                        "( 10)  show"};
  ASSERT_GT(frame, interior);
  EXPECT_EQ(std::vector<std::string>(v.begin() + frame, v.begin() + frame + 21), box);
  EXPECT_EQ(find(v, "( 50)  show"), find(v, "   522.00   436.00 moveto") + 2) << "the last of the five x labels";
  EXPECT_EQ(find(v, "( 100)  show"), -1) << "no y labels";
  // the top y tick stands on the scale's height of 277 points, above the frame's 276
  const int top_tick = find(v, "   105.00   733.00 moveto", frame);
  ASSERT_GT(top_tick, frame);
  EXPECT_EQ(v[static_cast<std::size_t>(top_tick + 1)], "   113.00   733.00 lineto");
  // the texts: the 2theta legend in three pieces, the y legend turned, the title centred
  const int x_title = find(v, "   361.20   416.00 moveto");
  ASSERT_GT(x_title, frame);
  const std::vector<std::string> legend = {"/Times-Roman-Symbol-BoldItalic findfont 15.00 scalefont setfont",
                                           "( 2)  show",
                                           "/Symbol findfont 15.00 scalefont setfont",
                                           "( q)  show",
                                           "/Times-Roman-Symbol findfont 15.00 scalefont setfont",
                                           "( \\040\\050\\353\\051)  show"};
  EXPECT_EQ(std::vector<std::string>(v.begin() + x_title + 1, v.begin() + x_title + 7), legend);
  const int y_title = find(v, "/Times findfont 10.50 scalefont setfont", x_title);
  ASSERT_GT(y_title, x_title);
  // the titles are placed on the page's frame height of 277 points (0.7 x 396),
  // the drawing on the 276 between the frame's edges
  EXPECT_EQ(v[static_cast<std::size_t>(y_title + 1)], "    30.00   595.30 moveto") << "75 points left: x labels are on";
  EXPECT_EQ(v[static_cast<std::size_t>(y_title + 2)], "90 rotate");
  EXPECT_EQ(v[static_cast<std::size_t>(y_title + 3)], "( Intensity\\040\\050arb.\\040units\\051)  show");
  EXPECT_EQ(v[static_cast<std::size_t>(y_title + 4)], "-90 rotate");
  const int title = find(v, "( Run\\0407)  ");
  ASSERT_GT(title, y_title);
  EXPECT_EQ(v[static_cast<std::size_t>(title - 1)], "   318.50   752.78 moveto");
  const std::vector<std::string> centring = {"dup stringwidth pop", "2 div", "0 exch sub", "0 rmoveto", "show"};
  EXPECT_EQ(std::vector<std::string>(v.begin() + title + 1, v.begin() + title + 6), centring);
  // the file names: the pattern's name in its colour, 40 points below the top
  const int name = find(v, "( run7.dat)  show");
  ASSERT_GT(name, title);
  EXPECT_EQ(v[static_cast<std::size_t>(name - 1)], "   432.00   692.00 moveto");
  EXPECT_EQ(v[static_cast<std::size_t>(name - 2)], " 1.00 0.00 0.00  setrgbcolor");
  // a title's leading blank is shown, its trailing ones are not
  c.pat[0].file.short_name = " run7.dat  ";
  EXPECT_GT(find(lines_of(postscript_text(c, false)), "( \\040run7.dat)  show"), title);
}

// Y labels of a small step take the decimals they need (up to eight); the
// x labels keep at most four.
TEST_F(Plot, SmallYStepsKeepTheirDecimals) {
  c.write_y_graduations = true;
  c.pat[0].Y = {0, 5e-5f, 1e-4f, 2.5e-5f, 1e-5f};
  dessin(c);
  ASSERT_NEAR(c.gy.step, 1e-5, 1e-10);
  const auto v = lines_of(postscript_text(c, false));
  for (const char* label : {"( 0.00001)  show", "( 0.00005)  show", "( 0.00010)  show"})
    EXPECT_NE(find(v, label), -1) << label;
  EXPECT_EQ(find(v, "( 0.0000)  show"), -1);
  // a step of 0.1 is no whole number of tenths in single precision: eight
  // decimals, each label the single-precision value k x 0.1
  c.pat[0].Y = {0, 0.5f, 1, 0.25f, 0.1f};
  dessin(c);
  ASSERT_NEAR(c.gy.step, 0.1, 1e-7);
  ASSERT_EQ(c.gy.intervals, 10);
  const auto w = lines_of(postscript_text(c, false));
  for (const char* label : {"( 0.10000000)  show", "( 0.30000001)  show", "( 0.60000002)  show",
                            "( 0.90000004)  show", "( 1.00000000)  show"})
    EXPECT_NE(find(w, label), -1) << label;
}

// Five minor intervals with the extra ones on: the frame spans the data's
// 10..50 and the majors are the typed 20..40, so that short ticks stand
// before the first major, between the majors and after the last.
TEST_F(Plot, MinorTicksOnBothSidesOfTheMajors) {
  c.gx.automatic = c.gx.auto_first = c.gx.auto_last = false;
  c.gx.first = 20, c.gx.last = 40, c.gx.intervals = 2;
  c.gx.minor_intervals = 5, c.gx.extra_minor = true;
  dessin(c);
  ASSERT_EQ(c.gx.axis_min, 10.0f);
  ASSERT_EQ(c.gx.axis_max, 50.0f);
  const auto v = lines_of(postscript_text(c, false));
  // A short tick on the bottom edge: "x 456.00 moveto", "x 460.00 lineto".
  std::vector<double> at;
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    double x0, y0, x1, y1;
    char m[16], l[16];
    if (std::sscanf(v[i].c_str(), "%lf %lf %15s", &x0, &y0, m) == 3 && std::string(m) == "moveto" &&
        std::sscanf(v[i + 1].c_str(), "%lf %lf %15s", &x1, &y1, l) == 3 && std::string(l) == "lineto" && x0 == x1 &&
        y0 == 456.0 && y1 == 460.0)
      at.push_back(std::round((x0 - 105.0) / 427.0 * 40.0 + 10.0));
  }
  std::sort(at.begin(), at.end());
  const std::vector<double> want = {12, 14, 16, 18, 22, 24, 26, 28, 32, 34, 36, 38, 42, 44, 46, 48};
  EXPECT_EQ(at, want);
}

// Typed majors 5..55 beyond the frame's 10..50: no tick, label or minor
// tick off the frame, the minor ticks inside it kept, also those of the
// interval whose major lies beyond.
TEST_F(Plot, TicksBeyondTheFrameLeftOut) {
  c.gx.automatic = c.gx.auto_first = c.gx.auto_last = false;
  c.gx.first = 5, c.gx.last = 55, c.gx.intervals = 5;
  c.gx.minor_intervals = 4;
  dessin(c);
  ASSERT_EQ(c.gx.axis_min, 10.0f);
  ASSERT_EQ(c.gx.axis_max, 50.0f);
  const auto v = lines_of(postscript_text(c, false));
  std::vector<double> minor, major;
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    double x0, y0, x1, y1;
    char m[16], l[16];
    if (std::sscanf(v[i].c_str(), "%lf %lf %15s", &x0, &y0, m) == 3 && std::string(m) == "moveto" &&
        std::sscanf(v[i + 1].c_str(), "%lf %lf %15s", &x1, &y1, l) == 3 && std::string(l) == "lineto" && x0 == x1 &&
        y0 == 456.0 && (y1 == 460.0 || y1 == 464.0))
      (y1 == 460.0 ? minor : major).push_back(std::round((x0 - 105.0) / 427.0 * 400.0 + 100.0) / 10.0);
  }
  std::sort(minor.begin(), minor.end());
  const std::vector<double> want_minor = {10, 12.5, 17.5, 20, 22.5, 27.5, 30, 32.5, 37.5, 40, 42.5, 47.5, 50};
  EXPECT_EQ(minor, want_minor);
  EXPECT_EQ(major, (std::vector<double>{15, 25, 35, 45}));
  EXPECT_EQ(find(v, "( 5)  show"), -1);
  EXPECT_EQ(find(v, "( 55)  show"), -1);
  EXPECT_NE(find(v, "( 45)  show"), -1);
}

// The minor ticks beyond the last major are placed as j/m spacings plus the
// last major's page offset, then the frame edge; on y as j spacings over m.
// Summed in another order single precision can come out a hundredth off.
TEST_F(Plot, ExtraMinorTicksSummedInTheirOrder) {
  c.gx.automatic = c.gx.auto_first = c.gx.auto_last = false;
  c.gx.first = 10, c.gx.last = 13, c.gx.intervals = 1;
  c.gx.minor_intervals = 5, c.gx.extra_minor = true;
  c.gy.automatic = c.gy.auto_first = c.gy.auto_last = false;
  c.gy.first = 0, c.gy.last = 2, c.gy.intervals = 1;
  c.gy.minor_intervals = 4, c.gy.extra_minor = true;
  dessin(c);
  ASSERT_EQ(c.gx.axis_min, 10.0f);
  ASSERT_EQ(c.gx.axis_max, 50.0f);
  ASSERT_EQ(c.gy.axis_min, 0.0f);
  ASSERT_EQ(c.gy.axis_max, 100.0f);
  const auto v = lines_of(postscript_text(c, false));
  const int x_tick = find(v, "   149.84   456.00 moveto");
  ASSERT_GT(x_tick, 0);
  EXPECT_EQ(v[static_cast<std::size_t>(x_tick + 1)], "   149.84   460.00 lineto");
  EXPECT_EQ(find(v, "   149.83   456.00 moveto"), -1);
  const int y_tick = find(v, "   105.00   462.92 moveto");
  ASSERT_GT(y_tick, 0);
  EXPECT_EQ(v[static_cast<std::size_t>(y_tick + 1)], "   109.00   462.92 lineto");
  EXPECT_EQ(find(v, "   105.00   462.93 moveto"), -1);
}

TEST_F(Plot, SymbolsBarsErrorBarsAndExcludedRegions) {
  c.style[0] = Plot_Style{255, 4, 2.0f, 1, 2};
  auto v = lines_of(postscript_text(c, false));
  int at = find(v, "newpath");
  ASSERT_GT(at, 0);
  EXPECT_EQ(v[static_cast<std::size_t>(at + 1)], "   105.00   456.00     2.00 0.00 360.00  arc stroke");
  EXPECT_EQ(v[static_cast<std::size_t>(at + 2)], "   211.75   594.50     2.00 0.00 360.00  arc stroke")
      << "circles follow each other without a move back to the centre";
  c.style[0] = Plot_Style{255, 1, 3.0f, 1, 2};
  v = lines_of(postscript_text(c, false));
  at = find(v, "newpath");
  const std::vector<std::string> plus = {"   102.00   456.00 moveto", "   108.00   456.00 lineto", "stroke",
                                         "   105.00   453.00 moveto", "   105.00   459.00 lineto", "stroke",
                                         "   105.00   456.00 moveto", "stroke"};
  EXPECT_EQ(std::vector<std::string>(v.begin() + at + 1, v.begin() + at + 9), plus) << "back to the centre for the line";
  // bars down to the frame bottom; error bars with caps after all curves
  c.style[0] = Plot_Style{255, 0, 0.0f, 4, 2};
  c.pat[0].sigma = true, c.pat[0].sigY = {1, 5, 1, 1, 1};
  c.error_bars_on = true;
  v = lines_of(postscript_text(c, false));
  at = find(v, "   211.75   594.50 moveto");
  ASSERT_GT(at, 0);
  EXPECT_EQ(v[static_cast<std::size_t>(at + 1)], "   211.75   456.00 lineto");
  const int bars = find(v, "   211.75   580.65 moveto", at);
  ASSERT_GT(bars, at);
  const std::vector<std::string> error_bar = {"   211.75   608.35 lineto", "   209.75   608.35 moveto",
                                              "   213.75   608.35 lineto", "   209.75   580.65 moveto",
                                              "   213.75   580.65 lineto"};
  EXPECT_EQ(std::vector<std::string>(v.begin() + bars + 1, v.begin() + bars + 6), error_bar);
  // a dashed curve is drawn (solid); the hidden part closed through the frame's lower corners
  c.error_bars_on = false;
  c.style[0] = Plot_Style{255, 0, 0.0f, 2, 2};
  c.plot_hidden_parts = false;
  c.pat[0].X[0] = 15;
  v = lines_of(postscript_text(c, false));
  at = find(v, "   158.38   456.00 moveto");
  ASSERT_GT(at, 0);
  const std::vector<std::string> hidden = {"   211.75   594.50 lineto", "   318.50   732.00 lineto",
                                           "   425.25   525.25 lineto", "   532.00   483.70 lineto",
                                           "   532.00   456.00 lineto", "   105.00   456.00 lineto",
                                           "   158.38   456.00 lineto fill", "stroke"};
  EXPECT_EQ(std::vector<std::string>(v.begin() + at + 1, v.begin() + at + 9), hidden);
  EXPECT_EQ(v[static_cast<std::size_t>(at - 1)], " 1.00 1.00 1.00  setrgbcolor") << "in the frame interior's colour";
  EXPECT_EQ(find(v, "   158.38   456.00 moveto", at + 1), at + 11) << "then the curve itself";
  c.plot_hidden_parts = true;
  c.pat[0].X[0] = 10;
  // a point in an excluded region is left out while the regions apply
  c.error_bars_on = false;
  c.style[0] = Plot_Style{255, 0, 0.0f, 1, 2};
  c.dlg.nb_excluded_regions = 1, c.dlg.excluded_min[0] = 25, c.dlg.excluded_max[0] = 35;
  c.dlg.excluded_regions_on = true;
  v = lines_of(postscript_text(c, false));
  EXPECT_EQ(find(v, "   318.50   732.00 lineto"), -1);
  EXPECT_EQ(find(v, "   425.25   525.25 lineto"), find(v, "   211.75   594.50 lineto") + 1);
}

TEST_F(Plot, HpglRecords) {
  EXPECT_EQ(positionnement_hp(1500, 1200), " PU 1500., 1200.");
  EXPECT_EQ(ligne_hp(10500, 6500), " PD10500., 6500.");
  EXPECT_EQ(ecrire_hp("2theta"), " LB 2theta\x03;");
  EXPECT_EQ(ecrire_hp("a\x03IN;b"), " LB aIN;b\x03;") << "a title cannot end its label early";
  c.style[0] = Plot_Style{255, 4, 2.0f, 0, 1};
  c.title.clear();
  const auto v = lines_of(hpgl_text(c));
  const std::vector<std::string> head = {" IN; PS4;SP1;RO 0;", " PU 1500., 1200.",    " PD 1500., 6500.",
                                         " PD10500., 6500.",   " PD10500., 1200.",    " PD 1500., 1200.",
                                         " DI1.0000, 0.0000; ", " SI 0.285, 0.375"};
  EXPECT_EQ(std::vector<std::string>(v.begin(), v.begin() + 8), head);
  // the x tick at 20 and its label, two characters left of it, 500 units below
  const int tick = find(v, " PU 3750., 1200.");
  ASSERT_GT(tick, 0);
  EXPECT_EQ(v[static_cast<std::size_t>(tick + 1)], " PD 3750., 1280.");
  EXPECT_EQ(v[static_cast<std::size_t>(tick + 4)], " PU 3550.,  700.");
  EXPECT_EQ(v[static_cast<std::size_t>(tick + 5)], " LB 20\x03;");
  // a circle of size 2 at the point (20, 50)
  const int circle = find(v, " PU 3750., 3850.");
  ASSERT_GT(circle, tick);
  EXPECT_EQ(v[static_cast<std::size_t>(circle + 1)], " CI  40.00;");
  // the y legend upwards; without a title the file names read across again
  const int y = find(v, " LB Intensity (arb. units)\x03;");
  ASSERT_GT(y, 0);
  EXPECT_EQ(v[static_cast<std::size_t>(y - 1)], " DI0.0000, 1.0000; ");
  EXPECT_EQ(v[static_cast<std::size_t>(y + 1)], " DI1.0000, 0.0000; ");
  EXPECT_EQ(v[static_cast<std::size_t>(y + 2)], " PU 8500., 5750.") << "a data file: its name once, no heading";
  EXPECT_EQ(v[static_cast<std::size_t>(y + 3)], " LB run7.dat\x03;");
  EXPECT_EQ(std::count(v.begin(), v.end(), " LB run7.dat:\x03;"), 0);
  // a profile file heads the list with its own name
  c.rietveld_plot = true;
  c.pat[0].file.file_name = "/data/run7.prf";
  const auto p = lines_of(hpgl_text(c));
  const int heading = find(p, " LB run7.prf:\x03;");
  ASSERT_GT(heading, 0);
  EXPECT_EQ(p[static_cast<std::size_t>(heading - 1)], " PU 8300., 6100.");
  for (const std::string& l : v) EXPECT_TRUE(l.rfind(" ", 0) == 0 && l.find('\n') == std::string::npos) << l;
  // a title's leading blanks count in its centring, its trailing ones do not
  c.title = "  Ab   ";
  const auto t = lines_of(hpgl_text(c));
  const int title = find(t, " LB Ab\x03;");
  ASSERT_GT(title, 0);
  EXPECT_EQ(t[static_cast<std::size_t>(title - 1)], " PU 5750., 6898.");
}

// HP-GL minor ticks beyond the first and last majors follow the minor
// count and the extra-ticks switch alone: the file has one pen and no
// thickness, so a minor thickness of 0 takes none of them away.
TEST_F(Plot, HpglExtraMinorTicksWhateverTheThickness) {
  c.gx.automatic = c.gx.auto_first = c.gx.auto_last = false;
  c.gx.first = 20, c.gx.last = 40, c.gx.intervals = 2;
  c.gx.minor_intervals = 5, c.gx.extra_minor = true;
  dessin(c);
  ASSERT_EQ(c.gx.axis_min, 10.0f);
  const auto bottom_minors = [&] {
    const auto v = lines_of(hpgl_text(c));
    int n = 0;
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
      if (v[i].rfind(" PU", 0) == 0 && v[i].substr(9) == ", 1200." && v[i + 1].substr(9) == ", 1240." &&
          v[i].substr(3, 6) == v[i + 1].substr(3, 6))
        ++n;
    return n;
  };
  EXPECT_EQ(bottom_minors(), 16);
  c.gx.minor_thickness = 0;
  EXPECT_EQ(bottom_minors(), 16);
  c.gx.extra_minor = false;
  EXPECT_EQ(bottom_minors(), 8);
}

// A typed first graduation a hair below a whole number: its labels need no
// decimals and the HP-GL file writes each rounded to the nearest integer.
TEST_F(Plot, HpglWholeLabelsRounded) {
  Axis_Graduations& g = c.gx;
  g.automatic = g.auto_first = g.auto_last = false;
  g.first = 9.99999f, g.last = 49.99999f, g.intervals = 4;
  c.zoom_xmin = 9.99999f, c.zoom_xmax = 49.99999f, c.zoom_on = true;
  dessin(c);
  const auto v = lines_of(hpgl_text(c));
  for (const char* label : {" LB 10\x03;", " LB 20\x03;", " LB 30\x03;", " LB 40\x03;", " LB 50\x03;"})
    EXPECT_GT(find(v, label), 0) << label;
  EXPECT_EQ(find(v, " LB 9\x03;"), -1);
  EXPECT_EQ(find(v, " LB 19\x03;"), -1);
}

// The HP-GL diagonal of a single-crystal plot: drawn in the F2calc = F2obs
// and flipping-ratio plots while the line is asked for, never against
// sin(theta)/lambda.
TEST_F(Plot, HpglDiagonalOfSingleCrystalPlots) {
  const auto diagonals = [&] {
    const auto v = lines_of(hpgl_text(c));
    int n = 0;
    for (std::size_t i = 0; i + 1 < v.size(); ++i) n += v[i] == " PU 1500., 1200." && v[i + 1] == " PD10500., 6500.";
    return n;
  };
  EXPECT_EQ(diagonals(), 0) << "a powder pattern";
  c.crystal_prf_plot = true;
  struct Case {
    bool f2, stl, flipping, no_line;
    int lines;
  };
  for (const Case& k : {Case{true, false, false, false, 1}, Case{false, false, true, false, 1},
                        Case{false, true, false, false, 0}, Case{true, false, false, true, 0},
                        Case{false, false, true, true, 0}}) {
    c.plot_F2_F2 = k.f2, c.plot_I_stl = k.stl, c.plot_flipping_ratio = k.flipping, c.no_equi_f2_line = k.no_line;
    EXPECT_EQ(diagonals(), k.lines) << k.f2 << k.stl << k.flipping << k.no_line;
  }
}

// The y legend stands 1500 units left of the frame while the x
// graduations are labelled, else 500, whatever the y labels.
TEST_F(Plot, HpglYLegendPlacedByTheXLabels) {
  const std::string legend = " LB Intensity (arb. units)\x03;";
  for (const bool x_labels : {true, false})
    for (const bool y_labels : {true, false}) {
      c.write_x_graduations = x_labels, c.write_y_graduations = y_labels;
      const auto v = lines_of(hpgl_text(c));
      const int y = find(v, legend);
      ASSERT_GT(y, 1);
      EXPECT_EQ(v[static_cast<std::size_t>(y - 2)].substr(0, 9), x_labels ? " PU    0." : " PU 1000.") << x_labels << y_labels;
    }
  // the legend's leading blanks count in its height, its trailing ones do not;
  // the label itself is left-adjusted
  c.y_legend = "  Counts   ";
  const auto v = lines_of(hpgl_text(c));
  const int y = find(v, " LB Counts\x03;");
  ASSERT_GT(y, 1);
  EXPECT_EQ(v[static_cast<std::size_t>(y - 2)], " PU 1000., 5370.");
}

// The PostScript y title stands 75 points left of the frame while the x
// graduations are labelled, else 25, whatever the y labels.
TEST_F(Plot, PostscriptYTitlePlacedByTheXLabels) {
  const std::string title = "( Intensity\\040\\050arb.\\040units\\051)  show";
  for (const bool x_labels : {true, false})
    for (const bool y_labels : {true, false}) {
      c.write_x_graduations = x_labels, c.write_y_graduations = y_labels;
      const auto v = lines_of(postscript_text(c, false));
      const int y = find(v, title);
      ASSERT_GT(y, 2);
      const float left = ps_frame(c, false).ps_left;
      std::istringstream at(v[static_cast<std::size_t>(y - 2)]);
      float x = 0;
      ASSERT_TRUE(at >> x) << v[static_cast<std::size_t>(y - 2)];
      EXPECT_NEAR(x, left - (x_labels ? 75 : 25), 1e-3) << x_labels << y_labels;
    }
}

// The y title is lowered by half its length in characters: the degree sign
// of the width curves' legend counts as one.
TEST_F(Plot, PostscriptYTitleLoweredByItsCharacters) {
  c.y_legend = "FWHM (\xc2\xb0)  ";
  const auto v = lines_of(postscript_text(c, false));
  const int y = find(v, "( FWHM\\040\\050\\353\\051)  show");
  ASSERT_GT(y, 2);
  EXPECT_EQ(v[static_cast<std::size_t>(y - 2)], "    30.00   665.30 moveto") << "277 x 0.9 + 456 - 10 x 8 x 0.5";
}

// A profile plot: the profile file's name heading the file names, the
// reflection labels turned upwards above the profiles.
TEST_F(Plot, ProfileHeadingAndReflectionLabels) {
  c.rietveld_plot = true;
  for (int k = 1; k < 4; ++k) c.pat[static_cast<std::size_t>(k)] = c.pat[0];
  c.pat[0].file.file_name = "/data/run7.prf";
  c.pat[0].file.format_number = 101;
  Pattern& r = c.pat[3];
  r.X = {30, 30, 40}, r.Y = {0, 0, 0}, r.nombre_de_points = 3, r.phase = {1, 1, 1}, r.kvec = {0, 0, 2};
  c.refl_labels = {"(1 0 0)", "(0 1 0)", "(1 1 0)"};
  c.nb_patterns = 4;
  c.dlg.write_indices = true;
  c.text_colors[5] = 255;
  dessin(c);
  const auto v = lines_of(postscript_text(c, false));
  const int heading = find(v, "( run7.prf:)  show");
  ASSERT_GT(heading, 0);
  EXPECT_EQ(v[static_cast<std::size_t>(heading - 1)], "   422.00   707.00 moveto");
  const int font = find(v, "/Times findfont  7.50 scalefont setfont", heading);
  ASSERT_GT(font, heading);
  EXPECT_EQ(v[static_cast<std::size_t>(font - 1)], " 1.00 0.00 0.00  setrgbcolor");
  // two reflections at 30 share one label, at the highest profile point next
  // to them, their indices one blank apart; the vector of the third follows as " +k"
  const std::vector<std::string> labels = {"   318.50   733.00 moveto", "90 rotate",
                                           "( \\0501\\0400\\0400\\051\\040\\0500\\0401\\0400\\051)  show",
                                           "-90 rotate", "   425.25   733.00 moveto", "90 rotate",
                                           "( \\0501\\0401\\0400\\051\\040+k2)  show", "-90 rotate"};
  EXPECT_EQ(std::vector<std::string>(v.begin() + font + 1, v.begin() + font + 9), labels);
  const std::string hpgl = hpgl_text(c);
  EXPECT_NE(hpgl.find(" LB (1 0 0) (0 1 0)\x03;\n"), std::string::npos) << hpgl;
  EXPECT_NE(hpgl.find(" LB (1 1 0) +k2\x03;\n"), std::string::npos) << hpgl;
  // with the positions: both files write the F12.4 field after one blank,
  // its leading blanks kept
  c.dlg.write_positions = true;
  const std::string with_positions = hpgl_text(c);
  EXPECT_NE(with_positions.find(" LB (1 1 0) +k2      40.0000\x03;\n"), std::string::npos) << with_positions;
  EXPECT_NE(postscript_text(c, false).find("+k2\\040\\040\\040\\040\\040\\04040.0000)  show"), std::string::npos);
}

// The PostScript plot labels every reflection of the profile: the second
// line of a doublet too (the screen passes it over), coincident reflections
// joined whatever their phase, a phase without indices as a blank label;
// the label colour and font follow the switches, labels or none.
TEST_F(Plot, PostscriptLabelsEveryReflection) {
  c.rietveld_plot = true;
  for (int k = 1; k < 4; ++k) c.pat[static_cast<std::size_t>(k)] = c.pat[0];
  c.pat[0].file.file_name = "/data/run7.prf";
  c.pat[0].file.format_number = 101;
  Pattern& r = c.pat[3];
  r.X = {20, 20.1f, 30, 30, 40}, r.Y = {0, 0, 0, 0, 0}, r.nombre_de_points = 5, r.phase = {1, 1, 1, 2, 2};
  r.kvec = {0, 0, 0, 0, 0}, r.wave = {1, 2, 1, 1, 1};
  c.refl_labels = {"(1 0 0)", "(1 0 0)", "(1 1 0)", "(0 0 2)", "(2 0 0)"};
  c.nb_patterns = 4;
  c.dlg.write_indices = true;
  c.dlg.write_indices_reflexion = {1, 0};
  c.text_colors[5] = 255;
  dessin(c);
  std::vector<std::string> shown;
  for (const auto& l : lines_of(postscript_text(c, false)))
    if (l.rfind("( ", 0) == 0 && l.size() > 7 && l.substr(l.size() - 6) == "  show") shown.push_back(l);
  const std::vector<std::string> want = {"( \\0501\\0400\\0400\\051)  show", "( \\0501\\0400\\0400\\051)  show",
                                         "( \\0501\\0401\\0400\\051\\040\\0500\\0400\\0402\\051)  show", "( )  show"};
  ASSERT_GE(shown.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(shown.end() - 4, shown.end()), want);
  EXPECT_EQ(reflection_labels(c).size(), 2u) << "the screen labels the first line of a doublet only";
  // no reflection: the colour and font records alone
  r.nombre_de_points = 0;
  const auto v = lines_of(postscript_text(c, false));
  const int font = find(v, "/Times findfont  7.50 scalefont setfont", find(v, "( run7.prf:)  show"));
  ASSERT_GT(font, 0);
  EXPECT_EQ(v[static_cast<std::size_t>(font - 1)], " 1.00 0.00 0.00  setrgbcolor");
  EXPECT_EQ(v[static_cast<std::size_t>(font + 1)], "showpage");
}

// A position label keeps the leading blanks of its F12.4 field, in
// PostScript as escaped blanks, in HP-GL as they stand.
TEST_F(Plot, PositionLabelsKeepTheirLeadingBlanks) {
  c.rietveld_plot = true;
  for (int k = 1; k < 4; ++k) c.pat[static_cast<std::size_t>(k)] = c.pat[0];
  c.pat[0].file.file_name = "/data/run7.prf";
  c.pat[0].file.format_number = 101;
  Pattern& r = c.pat[3];
  r.X = {30}, r.Y = {0}, r.nombre_de_points = 1, r.phase = {1}, r.kvec = {0};
  c.refl_labels = {"(1 0 0)"};
  c.nb_patterns = 4;
  for (Pattern& p : c.pat) p.longueur_d_onde = 0;
  c.dlg.write_positions = true;
  dessin(c);
  const auto v = lines_of(postscript_text(c, false));
  EXPECT_GT(find(v, "( \\040\\040\\040\\040\\04030.0000)  show"), 0);
  c.dlg.write_indices = true;
  const auto w = lines_of(postscript_text(c, false));
  EXPECT_GT(find(w, "( \\0501\\0400\\0400\\051\\040\\040\\040\\040\\040\\04030.0000)  show"), 0);
  EXPECT_NE(hpgl_text(c).find(" LB (1 0 0)      30.0000\x03;\n"), std::string::npos);
}

// In a microstructure plot the curve takes the microstructure colour, the
// title in the legend the pattern's own colour.
TEST_F(Plot, MicrostructureLegendKeepsThePatternColour) {
  c.microstructure_plot = true;
  c.MIC_pattern.assign(2, Plot_Style{16711680, 0, 0.0f, 1, 2});
  c.style[0].colour = 255;
  const auto v = lines_of(postscript_text(c, false));
  const int curve = find(v, "   105.00   456.00 moveto", find(v, " 1.0 setlinewidth"));
  ASSERT_GT(curve, 0);
  EXPECT_EQ(v[static_cast<std::size_t>(curve - 1)], " 0.00 0.00 1.00  setrgbcolor");
  const int name = find(v, "( run7.dat)  show");
  ASSERT_GT(name, curve);
  EXPECT_EQ(v[static_cast<std::size_t>(name - 2)], " 1.00 0.00 0.00  setrgbcolor");
}

// The zero line of a profile plot's difference curve spans the points of
// that curve drawn inside the frame: zoomed in, from the first to the last
// point inside, not from the frame's edges.
TEST_F(Plot, ZeroLineSpansTheDrawnDifferencePoints) {
  c.rietveld_plot = true;
  for (int k = 1; k < 4; ++k) c.pat[static_cast<std::size_t>(k)] = c.pat[0];
  c.pat[0].file.file_name = "/data/run7.prf";
  c.pat[0].file.format_number = 101;
  c.pat[2].X = {10, 17, 23, 30, 37, 43, 50};
  c.pat[2].Y = {0, 0, 0, 0, 0, 0, 0}, c.pat[2].nombre_de_points = 7;
  c.nb_patterns = 4;
  c.zero_difference_line = true;
  c.PRF_pattern[2].colour = 16711680;
  c.zoom_xmin = 15, c.zoom_xmax = 45, c.zoom_ymin = 0, c.zoom_ymax = 100, c.zoom_on = true;
  dessin(c);
  const auto v = lines_of(postscript_text(c, false));
  const int width = find(v, "1 setlinewidth");
  ASSERT_GT(width, 0);
  EXPECT_EQ(v[static_cast<std::size_t>(width - 1)], " 0.00 0.00 1.00  setrgbcolor") << "the difference curve's colour";
  const std::string from = v[static_cast<std::size_t>(width + 1)], to = v[static_cast<std::size_t>(width + 2)];
  ASSERT_EQ(from.substr(18), " moveto");
  ASSERT_EQ(to.substr(18), " lineto");
  EXPECT_EQ(from.substr(9, 9), to.substr(9, 9)) << "level";
  // The frame spans the graduations: x of 17 and 43 on its scale.
  const float left = std::stof(from.substr(0, 9)), right = std::stof(to.substr(0, 9));
  const float scale = (532.0f - 105.0f) / (c.gx.axis_max - c.gx.axis_min);
  EXPECT_NEAR(left, 105.0f + (17 - c.gx.axis_min) * scale, 0.01f);
  EXPECT_NEAR(right, 105.0f + (43 - c.gx.axis_min) * scale, 0.01f);
  EXPECT_EQ(v[static_cast<std::size_t>(width + 3)], "stroke");
  // the HP-GL plot's zero line the same: at the level of 0, from 17 to 43
  const auto h = lines_of(hpgl_text(c));
  const float sx = 9000.0f / (c.gx.axis_max - c.gx.axis_min), level = 1200.0f - c.gy.axis_min * 5300.0f / (c.gy.axis_max - c.gy.axis_min);
  const std::string hp_from = positionnement_hp(1500.0f + (17 - c.gx.axis_min) * sx, level);
  const std::string hp_to = ligne_hp(1500.0f + (43 - c.gx.axis_min) * sx, level);
  bool line = false;  // the pen-up move and the pen-down line, one after the other
  for (std::size_t k = 0; k + 1 < h.size(); ++k) line = line || (h[k] == hp_from && h[k + 1] == hp_to);
  EXPECT_TRUE(line) << hp_from << " then " << hp_to;
}

// Drawing a curve makes the folder of its data file the working directory
// (the file dialogs start there); the curves of a profile plot, a graphics
// file's plot and a 1/d abscissa leave it.
TEST_F(Plot, DrawnCurveGivesItsFolder) {
  ASSERT_TRUE(rwkit::initialise_kit());
  rw_main(c, false);  // the plot is drawn in its window
  ASSERT_NE(c.main_window, 0);
  c.pat[0].file.file_name = "/data/quartz/run7.dat";
  c.working_directory = "/elsewhere/";
  dessin(c);
  EXPECT_EQ(c.working_directory, "/data/quartz/");
  struct Case {
    const char* what;
    int x_space, format;
    bool profile;
  };
  const Case kept[] = {{"1/d", 5, 0, false}, {"graphics file", 1, -1, false}, {"profile plot", 1, 0, true}};
  for (const Case& k : kept) {
    c.working_directory = "/elsewhere/";
    c.x_space = k.x_space, c.current_format = k.format, c.rietveld_plot = k.profile;
    dessin(c);
    EXPECT_EQ(c.working_directory, "/elsewhere/") << k.what;
  }
  c.x_space = 1, c.current_format = 0, c.rietveld_plot = false;
  c.pat[0].file.file_name.clear();
  dessin(c);
  EXPECT_EQ(c.working_directory, "/elsewhere/") << "a curve with no file";
  c.pat[0].file.file_name = "run7.dat";
  dessin(c);
  EXPECT_EQ(c.working_directory, "/elsewhere/") << "a name without a folder";
  rwkit::destroy_window(c.main_window);
}

// The PostScript y labels test the single-precision value itself: the
// graduation at zero (-3.9 + 3 * 1.3, a rounding error below 0) is negative
// there, so it has no label with negative labels off and, with them on, reads
// as that value with the eight decimals of the axis.
TEST_F(Plot, PostscriptZeroGraduationBelowZeroFollowsTheNegativeLabelSwitch) {
  c.pat[0].Y = {-3.8f, -1.0f, 0.5f, 2.0f, 2.5f};
  c.zoom_xmin = 10, c.zoom_xmax = 50, c.zoom_ymin = -3.9f, c.zoom_ymax = 2.6f, c.zoom_on = true;
  Axis_Graduations& g = c.gy;
  g.automatic = false, g.intervals = 5, g.auto_first = false, g.first = -3.9f, g.auto_last = false, g.last = 2.6f;
  c.write_y_graduations = true, c.negative_graduations = false;
  dessin(c);
  ASSERT_LT(g.start + 3 * g.step, 0.0f);
  auto v = lines_of(postscript_text(c, false));
  EXPECT_EQ(find(v, "( -0.00000024)  show"), -1) << "the value is below 0";
  EXPECT_EQ(find(v, "( -1.30000019)  show"), -1);
  EXPECT_NE(find(v, "( 1.29999971)  show"), -1);
  c.negative_graduations = true;
  v = lines_of(postscript_text(c, false));
  EXPECT_NE(find(v, "( -0.00000024)  show"), -1);
  EXPECT_NE(find(v, "( -1.30000019)  show"), -1);
}
