// The preferences file: defaults, reader and writer of its 59 lines.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/shell/plot_state.h"
#include "plot/writers/text_files.h"

namespace cardomex {

namespace {

constexpr int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

void put_I(std::string& l, int v, int w) { fortran_io::append_I(l, v, w); }
void put_L(std::string& l, bool v) { l += v ? "  T" : "  F"; }

// A line cut into fixed fields; a field of the wrong kind makes it fail.
class Fields {
 public:
  explicit Fields(const std::string& line) : line_(line) {}
  bool I(int w, int& v) {
    const std::string f = take(w);
    for (char c : f)
      if (c != ' ' && c != '+' && c != '-' && (c < '0' || c > '9')) return false;
    long long r = 0;
    if (!fortran_io::read_I(f, r) || r < INT32_MIN || r > INT32_MAX) return false;
    v = static_cast<int>(r);
    return true;
  }
  bool L(bool& v) {
    const std::string f = text::strip(take(3));
    std::size_t k = !f.empty() && f[0] == '.' ? 1 : 0;
    if (k >= f.size()) return false;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(f[k])));
    if (c != 'T' && c != 'F') return false;
    v = c == 'T';
    return true;
  }

 private:
  std::string take(int w) {
    std::string f = pos_ < line_.size() ? line_.substr(pos_, static_cast<std::size_t>(w)) : std::string();
    pos_ += static_cast<std::size_t>(w);
    return f;
  }
  const std::string& line_;
  std::size_t pos_ = 0;
};

}  // namespace

void Init_Plot_Titles(Plot_State& S) {
  auto& P = S.Prefs;
  P.Env_AlwaysSaveContext = false;
  P.Env_InternalEditor = true;
  const int style_colours[6] = {rgb(255, 0, 0),   rgb(0, 0, 255),   rgb(255, 255, 0),
                                rgb(0, 255, 0),   rgb(255, 0, 255), rgb(0, 255, 255)};
  for (std::size_t i = 0; i < 12; ++i) {
    const int c = style_colours[i % 6];
    P.Profile_Styles[i] = {c, 0, 1, c, 2, 5, true};
  }
  P.G2D_TitleSingle.clear();
  P.G2D_TitleMulti = "Plot multi file";
  P.G2D_BackColour = rgb(150, 200, 150);
  P.G2D_ForeColour = rgb(235, 235, 235);
  P.G2D_Text = {Text_Style{rgb(128, 0, 64), 3, 1, 1, 20}, Text_Style{rgb(0, 64, 128), 3, 1, 1, 15},
                Text_Style{rgb(0, 64, 128), 7, 1, 1, 15}};
  P.G2D_Legend = {0, 3, 1, 1, 10};
  P.G2D_Scale = {Text_Style{0, 0, 1, 1, 12}, Text_Style{0, 0, 1, 1, 12}};
  P.ExclRegion_Colour = rgb(192, 192, 192);
  P.ExclRegion_Show = true;
  P.ExclRegion_MatchFore = true;
  P.ExclRegion_IgnoreSides = false;
  P.AxisY_HideNegative = true;
  P.PRF_Calc = {0, 0, 1, 2, 5};
  P.PRF_Diff = {rgb(0, 0, 255), 0, 1, 2, 5};
  P.PRF_Refl.Colour = rgb(0, 128, 0);
  P.PRF_Refl.Width = 1;
  P.PRF_Refl.LiveMode = false;
  P.Contour_Title = "Plot 2D contour multi file";
  P.Contour_BackColour = rgb(214, 214, 214);
  P.Contour_ForeColour = rgb(255, 255, 202);
  P.Contour_MinZColour = rgb(50, 50, 235);
  P.Contour_MaxZColour = rgb(235, 50, 50);
  P.Contour_Type = 1, P.Contour_Granularity = 20, P.Contour_Levels = 30;
  P.Contour_Colours = {rgb(0, 0, 191),     rgb(0, 0, 251),     rgb(23, 23, 255),   rgb(62, 62, 255),
                       rgb(31, 131, 184),  rgb(78, 176, 214),  rgb(128, 128, 255), rgb(3, 222, 222),
                       rgb(103, 254, 213), rgb(10, 245, 169),  rgb(10, 245, 128),  rgb(16, 248, 33),
                       rgb(135, 222, 18),  rgb(199, 247, 53),  rgb(234, 234, 0),   rgb(255, 255, 0),
                       rgb(255, 62, 62),   rgb(255, 60, 60),   rgb(255, 0, 0),     rgb(223, 0, 0)};
  P.G3D_Title = "Plot 3D multi file";
  P.G3D_BackColour = rgb(220, 200, 253);
  P.Surf_Title = "Plot 3D surface multi file";
  P.Surf_BackColour = rgb(193, 193, 132);
  P.Surf_LatticeColour = rgb(198, 255, 198);
  P.Surf_MinZColour = rgb(128, 0, 0);
  P.Surf_MaxZColour = rgb(255, 255, 0);
  P.Surf_Type = 1;
  P.QV_BackColour = rgb(164, 202, 246);
  P.QV_ForeColour = rgb(255, 255, 255);
  P.QV_Colour3 = rgb(192, 192, 192);
  P.QV_Flag = true;
}

void Init_Environment_Preferences(Plot_State& S) {
  auto& P = S.Prefs;
  const auto& C = S.Config;
  P.MainWin_Width = C.Main_Width;
  P.MainWin_Height = C.Main_Height;
  P.MainWin_BackColour = static_cast<int>(C.Colour1);
  P.MainWin_ForeColour = static_cast<int>(C.Colour2);
  P.MainWin_ExitFlag = true;
  P.Env_SuitePath = C.Suite_Directory;
  P.Env_TextEditor = C.Text_Editor;
  P.Env_WebBrowser = C.Browser_Path;
  P.Env_PdfReader = C.Pdf_Reader;
  P.Env_CifViewer.clear();  // no viewer of either kind by default
  P.Env_PsViewer.clear();
  P.Env_Compression = C.Compression;
  P.Env_MainProgramExe = C.Program_Table.front();
  P.Env_ConsolePrefix = C.Console_Prefix;
}

void Apply_Preferences(Plot_State& S) {
  const auto& P = S.Prefs;
  auto& C = S.Config;
  if (P.MainWin_Width > 0) C.Main_Width = P.MainWin_Width;
  if (P.MainWin_Height > 0) C.Main_Height = P.MainWin_Height;
  C.Colour1 = static_cast<unsigned>(P.MainWin_BackColour);
  C.Colour2 = static_cast<unsigned>(P.MainWin_ForeColour);
  if (!text::strip(P.Env_SuitePath).empty() && platform::directory_exists(text::strip(P.Env_SuitePath)))
    C.Suite_Directory = text::strip(P.Env_SuitePath);
  C.Text_Editor = text::strip(P.Env_TextEditor);
  C.Browser_Path = text::strip(P.Env_WebBrowser);
  C.Pdf_Reader = text::strip(P.Env_PdfReader);
  C.Compression = text::strip(P.Env_Compression);
  C.Console_Prefix = text::strip(P.Env_ConsolePrefix);
}

std::string Preferences_File_Text(const Plot_State& S) {
  const auto& P = S.Prefs;
  const auto& C = S.Config;
  std::vector<std::string> L;
  auto line = [&L]() -> std::string& { return L.emplace_back(); };
  line() = "<<<<< Preferences setting file (do not edit and modify) >>>>>";
  line() = text::strip(C.Program_Name) + " " + text::strip(C.Program_Version) + " " + text::strip(C.Program_Date);
  line() = "<-- Main window Preferences -->";
  {
    auto& l = line();
    put_I(l, P.MainWin_Width, 5), put_I(l, P.MainWin_Height, 5);
    put_I(l, P.MainWin_BackColour, 10), put_I(l, P.MainWin_ForeColour, 10), put_L(l, P.MainWin_ExitFlag);
  }
  line() = "<-- Environment Preferences -->";
  {
    auto& l = line();
    put_L(l, P.Env_AlwaysSaveContext), put_L(l, P.Env_InternalEditor);
  }
  line() = text::rtrim(P.Env_SuitePath);
  for (const auto* t : {&P.Env_TextEditor, &P.Env_WebBrowser, &P.Env_PdfReader, &P.Env_CifViewer, &P.Env_PsViewer,
                        &P.Env_Compression})
    line() = text::fit(*t, 200);
  line() = text::rtrim(P.Env_MainProgramExe);
  line() = text::rtrim(P.Env_ConsolePrefix);
  line() = "<-- Profile Data Preferences -->";
  for (const auto& st : P.Profile_Styles) {
    auto& l = line();
    for (int v : {st.LineColour, st.LineStyle, st.LineWidth, st.MarkerColour, st.MarkerType, st.MarkerSize})
      put_I(l, v, 10);
    put_L(l, st.MatchColour);
  }
  line() = "<-- Graph 2D Preferences -->";
  line() = text::fit(P.G2D_TitleSingle, 50);
  line() = text::fit(P.G2D_TitleMulti, 50);
  {
    auto& l = line();
    put_I(l, P.G2D_BackColour, 10), put_I(l, P.G2D_ForeColour, 10), put_I(l, P.ExclRegion_Colour, 10);
    put_L(l, P.ExclRegion_Show);
  }
  for (const auto& t : P.G2D_Text) {
    auto& l = line();
    for (int v : {t.Colour, t.Position, t.Font, t.Style, t.Size}) put_I(l, v, 10);
  }
  {
    auto& l = line();
    for (int v : {P.G2D_Legend.Position, P.G2D_Legend.Font, P.G2D_Legend.Style, P.G2D_Legend.Size}) put_I(l, v, 10);
  }
  for (const auto& t : P.G2D_Scale) {
    auto& l = line();
    for (int v : {t.Colour, t.Position, t.Font, t.Style, t.Size}) put_I(l, v, 10);
  }
  line() = "<-- Preferences Profile PRF-->";
  for (const auto* c : {&P.PRF_Calc, &P.PRF_Diff}) {
    auto& l = line();
    for (int v : {c->Colour, c->LineStyle, c->LineWidth, c->MarkerType, c->MarkerSize}) put_I(l, v, 10);
  }
  {
    auto& l = line();
    put_I(l, P.PRF_Refl.Colour, 10), put_I(l, P.PRF_Refl.Width, 10), put_L(l, P.PRF_Refl.LiveMode);
  }
  {
    auto& l = line();
    put_I(l, P.ExclRegion_Colour, 10);
    for (bool b : {P.ExclRegion_Show, P.ExclRegion_IgnoreSides, P.ExclRegion_MatchFore, P.AxisY_HideNegative})
      put_L(l, b);
  }
  line() = "<-- Graph 2D Contour Preferences -->";
  line() = text::fit(P.Contour_Title, 120);
  {
    auto& l = line();
    for (int v : {P.Contour_BackColour, P.Contour_ForeColour, P.Contour_MinZColour, P.Contour_MaxZColour})
      put_I(l, v, 10);
  }
  {
    auto& l = line();
    for (int v : {P.Contour_Type, P.Contour_Granularity, P.Contour_Levels}) put_I(l, v, 10);
  }
  {
    auto& l = line();
    for (int v : P.Contour_Colours) put_I(l, v, 10);
  }
  line() = "<-- Graph 3D Preferences -->";
  line() = text::fit(P.G3D_Title, 50);
  put_I(line(), P.G3D_BackColour, 10);
  line() = "<-- Graph 3D Surface Preferences -->";
  line() = text::fit(P.Surf_Title, 50);
  {
    auto& l = line();
    for (int v : {P.Surf_BackColour, P.Surf_LatticeColour, P.Surf_MinZColour, P.Surf_MaxZColour}) put_I(l, v, 10);
  }
  put_I(line(), P.Surf_Type, 10);
  line() = "<-- QuickView PRF Preferences -->";
  {
    auto& l = line();
    put_I(l, P.QV_BackColour, 10), put_I(l, P.QV_ForeColour, 10);
  }
  put_L(line(), P.QV_Flag);
  put_I(line(), P.QV_Colour3, 10);
  std::string body;
  for (const auto& l : L) body += l + "\n";
  return body;
}

std::string Preferences_Path(const Plot_State& S, const std::string& mode) {
  const auto& C = S.Config;
  const std::string name = text::strip(C.Preferences_File_Name);
  const std::string sep(1, C.Path_Separator);
  if (C.Platform_Word == "WIND") {
    if (mode == "local") return text::strip(platform::current_directory()) + sep + name;
    const std::string dir = text::strip(S.Prefs.Env_SuitePath).empty() ? C.Start_Directory : S.Prefs.Env_SuitePath;
    return text::strip(dir) + sep + name;
  }
  const std::string home = platform::get_env("HOME").value_or("");
  return home + sep + ".qmx" + sep + name;
}

std::string Startup_Preferences_Path(const Plot_State& S) {
  const auto& C = S.Config;
  if (C.Platform_Word != "WIND") return Preferences_Path(S, "global");
  const std::string name = text::strip(C.Preferences_File_Name);
  const std::string sep(1, C.Path_Separator);
  const std::string dir =
      text::strip(C.Preferences_Directory).empty() ? platform::current_directory() : C.Preferences_Directory;
  const std::string here = text::strip(dir) + sep + name;
  if (platform::file_exists(here)) return here;
  return text::strip(C.Suite_Directory) + sep + name;
}

void Write_Preferences_File(const Plot_State& S, int& status, std::string& message, const std::string& mode) {
  status = -1;
  const std::string path = Preferences_Path(S, mode);
  if (S.Config.Platform_Word != "WIND") platform::make_directory(platform::folder_part(path));
  std::string why;
  if (!plot_files::replace_text_file(path, Preferences_File_Text(S), &why)) {
    message = "Unable to write setting file";
    return;
  }
  status = 0;
}

namespace {

// The lines of a preferences file read one after another; a failure leaves
// the message of its section.
struct Pref_Lines {
  const std::vector<std::string>& lines;
  std::string& message;
  std::size_t at = 0;  // lines read so far
  std::string l;       // the line read last

  bool next(const char* what) {
    if (at >= lines.size()) {
      message = what;
      return false;
    }
    l = lines[at++];
    return true;
  }
  bool check(bool ok, const char* what) {
    if (!ok) message = what;
    return ok;
  }
  // The line read last, cut to n characters, without trailing blanks.
  std::string text(std::size_t n) const { return text::rtrim(l.substr(0, std::min(l.size(), n))); }
};

bool read_main_window(Pref_Lines& r, Plot_Preferences& P) {
  const char* w = "Error reading main window preferences values";
  if (!r.next("Error reading line 1 of header") || !r.next("Error reading line 2 of header") ||
      !r.next("Error reading line 1 of main window preferences values") || !r.next(w))
    return false;
  Fields f(r.l);
  return r.check(f.I(5, P.MainWin_Width) && f.I(5, P.MainWin_Height) && f.I(10, P.MainWin_BackColour) &&
                     f.I(10, P.MainWin_ForeColour) && f.L(P.MainWin_ExitFlag),
                 w);
}

bool read_environment(Pref_Lines& r, Plot_Preferences& P) {
  if (!r.next("Error reading title section environment")) return false;
  const char* w = "Error reading enviroment preferences values";
  if (!r.next(w)) return false;
  Fields f(r.l);
  if (!r.check(f.L(P.Env_AlwaysSaveContext) && f.L(P.Env_InternalEditor), w) || !r.next(w)) return false;
  P.Env_SuitePath = r.text(512);
  for (auto* t : {&P.Env_TextEditor, &P.Env_WebBrowser, &P.Env_PdfReader, &P.Env_CifViewer, &P.Env_PsViewer,
                  &P.Env_Compression}) {
    if (!r.next(w)) return false;
    *t = r.text(200);
  }
  // Lines 14 and 15 may be missing: each is taken back when it is not one.
  // Both lines are looked at through a buffer of 100 characters; trimmed of
  // trailing blanks, leading ones stay, as written.
  // With both lines there (the next section's title follows them) line 14
  // is the executable whatever its name, as the writer puts it.
  auto is_title = [&r](std::size_t k) { return k < r.lines.size() && r.lines[k].find('<') != std::string::npos; };
  const bool both = !is_title(r.at) && !is_title(r.at + 1) && is_title(r.at + 2);
  if (!r.next(w)) return false;
  std::string b = r.text(100);
  if (both || b.find("zdvk") != std::string::npos) P.Env_MainProgramExe = b.substr(0, 30);
  else --r.at;
  if (!r.next(w)) return false;
  b = r.text(100);
  if (b.find('<') != std::string::npos) --r.at;
  else if (!text::strip(b).empty()) P.Env_ConsolePrefix = b.substr(0, 30);
  return true;
}

bool read_profile_styles(Pref_Lines& r, Plot_Preferences& P) {
  if (!r.next("Error reading title section profiles data")) return false;
  const char* w = "Error reading setting of profiles data";
  for (auto& st : P.Profile_Styles) {
    if (!r.next(w)) return false;
    Fields f(r.l);
    if (!r.check(f.I(10, st.LineColour) && f.I(10, st.LineStyle) && f.I(10, st.LineWidth) &&
                     f.I(10, st.MarkerColour) && f.I(10, st.MarkerType) && f.I(10, st.MarkerSize) &&
                     f.L(st.MatchColour),
                 w))
      return false;
  }
  return true;
}

bool read_graphic_2d(Pref_Lines& r, Plot_Preferences& P) {
  if (!r.next("Error reading title section graphic 2D")) return false;
  const char* w = "Error reading graphic 2D preferences values";
  if (!r.next(w)) return false;
  P.G2D_TitleSingle = r.text(50);
  if (!r.next(w)) return false;
  P.G2D_TitleMulti = r.text(50);
  if (!r.next(w)) return false;
  Fields f(r.l);
  if (!r.check(f.I(10, P.G2D_BackColour) && f.I(10, P.G2D_ForeColour) && f.I(10, P.ExclRegion_Colour) &&
                   f.L(P.ExclRegion_Show),
               w))
    return false;
  for (auto& t : P.G2D_Text) {
    if (!r.next(w)) return false;
    Fields g(r.l);
    if (!r.check(g.I(10, t.Colour) && g.I(10, t.Position) && g.I(10, t.Font) && g.I(10, t.Style) && g.I(10, t.Size),
                 w))
      return false;
  }
  if (!r.next(w)) return false;
  Fields g(r.l);
  auto& t = P.G2D_Legend;
  if (!r.check(g.I(10, t.Position) && g.I(10, t.Font) && g.I(10, t.Style) && g.I(10, t.Size), w)) return false;
  for (auto& s : P.G2D_Scale) {
    if (!r.next(w)) return false;
    Fields h(r.l);
    if (!r.check(h.I(10, s.Colour) && h.I(10, s.Position) && h.I(10, s.Font) && h.I(10, s.Style) && h.I(10, s.Size),
                 w))
      return false;
  }
  return true;
}

bool read_prf(Pref_Lines& r, Plot_Preferences& P) {
  const char* w = "Error reading PRF preferences values";
  if (!r.next(w)) return false;
  for (auto* c : {&P.PRF_Calc, &P.PRF_Diff}) {
    if (!r.next(w)) return false;
    Fields f(r.l);
    if (!r.check(f.I(10, c->Colour) && f.I(10, c->LineStyle) && f.I(10, c->LineWidth) && f.I(10, c->MarkerType) &&
                     f.I(10, c->MarkerSize),
                 w))
      return false;
  }
  if (!r.next(w)) return false;
  Fields f(r.l);
  if (!r.check(f.I(10, P.PRF_Refl.Colour) && f.I(10, P.PRF_Refl.Width) && f.L(P.PRF_Refl.LiveMode), w) || !r.next(w))
    return false;
  Fields g(r.l);
  return r.check(g.I(10, P.ExclRegion_Colour) && g.L(P.ExclRegion_Show) && g.L(P.ExclRegion_IgnoreSides) &&
                     g.L(P.ExclRegion_MatchFore) && g.L(P.AxisY_HideNegative),
                 w);
}

bool read_contour(Pref_Lines& r, Plot_Preferences& P) {
  const char* w = "Error reading graphic 2D contour preferences values";
  if (!r.next(w) || !r.next(w)) return false;
  P.Contour_Title = r.text(120);
  if (!r.next(w)) return false;
  Fields f(r.l);
  if (!r.check(f.I(10, P.Contour_BackColour) && f.I(10, P.Contour_ForeColour) && f.I(10, P.Contour_MinZColour) &&
                   f.I(10, P.Contour_MaxZColour),
               w) ||
      !r.next(w))
    return false;
  Fields g(r.l);
  if (!r.check(g.I(10, P.Contour_Type) && g.I(10, P.Contour_Granularity) && g.I(10, P.Contour_Levels), w) ||
      !r.next(w))
    return false;
  Fields h(r.l);
  for (auto& c : P.Contour_Colours)
    if (!r.check(h.I(10, c), w)) return false;
  return true;
}

bool read_graphic_3d(Pref_Lines& r, Plot_Preferences& P) {
  const char* w = "Error reading graphic 3D preferences values";
  if (!r.next(w) || !r.next(w)) return false;
  P.G3D_Title = r.text(50);
  if (!r.next(w)) return false;
  Fields f(r.l);
  return r.check(f.I(10, P.G3D_BackColour), w);
}

bool read_surface(Pref_Lines& r, Plot_Preferences& P) {
  const char* w = "Error reading graphic 3D Surface preferences values";
  if (!r.next(w) || !r.next(w)) return false;
  P.Surf_Title = r.text(50);
  if (!r.next(w)) return false;
  Fields f(r.l);
  if (!r.check(f.I(10, P.Surf_BackColour) && f.I(10, P.Surf_LatticeColour) && f.I(10, P.Surf_MinZColour) &&
                   f.I(10, P.Surf_MaxZColour),
               w) ||
      !r.next(w))
    return false;
  Fields g(r.l);
  return r.check(g.I(10, P.Surf_Type), w);
}

bool read_quickview(Pref_Lines& r, Plot_Preferences& P) {
  const char* w = "Error reading QuickView preferences values";
  if (!r.next(w) || !r.next(w)) return false;
  Fields f(r.l);
  if (!r.check(f.I(10, P.QV_BackColour) && f.I(10, P.QV_ForeColour), w) || !r.next(w)) return false;
  Fields g(r.l);
  if (!r.check(g.L(P.QV_Flag), w) || !r.next(w)) return false;
  Fields h(r.l);
  return r.check(h.I(10, P.QV_Colour3), w);
}

}  // namespace

void Read_Preferences_File(Plot_State& S, const std::string& path, int& status, std::string& message) {
  status = -1;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    message = "Unable to read setting file";
    return;
  }
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(plot_files::file_text(l));
  }
  // The sections in the order of the file; the values read before a
  // failure keep their new values.
  Pref_Lines r{lines, message, 0, {}};
  auto& P = S.Prefs;
  for (auto* section : {read_main_window, read_environment, read_profile_styles, read_graphic_2d, read_prf,
                        read_contour, read_graphic_3d, read_surface, read_quickview})
    if (!section(r, P)) return;
  status = 0;
}

}  // namespace cardomex
