// The viewer's settings file (colours, level styles, browser), the toolbar's
// last folder and the help page.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "viewers/density-viewer/tandimor_core.h"

namespace Tandimor {

using fortran_io::write_I;

namespace {

// Turns the viewer's settings into text and back, and finds the folder to start in. Settings_Text
// writes its parts in a fixed order and Read_Settings takes them by position, so a change to one
// layout needs the same change in the other. File names are built from HOME and come out empty
// when it is unset, which the writing functions report as an error. Write_Working_Directory leaves
// a folder that Saved_Working_Directory may pick up at the next start.
const std::array<std::array<int, 3>, 20> Set_1 = {{{128, 255, 255}, {55, 255, 255}, {0, 255, 255},  {181, 218, 255},
                                                  {77, 166, 255},  {6, 131, 255},  {153, 153, 255}, {94, 94, 255},
                                                  {0, 0, 249},     {0, 0, 170},    {231, 81, 16},   {241, 107, 50},
                                                  {255, 128, 0},   {255, 152, 49}, {230, 169, 9},   {247, 189, 36},
                                                  {249, 205, 89},  {206, 191, 2},  {251, 232, 2},   {254, 240, 73}}};
const std::array<std::array<int, 3>, 20> Set_2 = {{{68, 120, 57},  {73, 150, 57},  {76, 186, 54},  {44, 252, 3},
                                                  {166, 163, 72},  {199, 194, 55}, {224, 218, 33}, {250, 242, 0},
                                                  {120, 48, 6},    {158, 67, 14},  {214, 91, 19},  {250, 144, 82},
                                                  {238, 167, 242}, {223, 99, 230}, {226, 50, 235}, {242, 3, 255},
                                                  {31, 95, 115},   {37, 132, 161}, {18, 161, 204}, {3, 204, 255}}};

// An unreadable line counts as zero numbers; callers test the count first, since iv may still hold
// values of an earlier line.
int numbers(const std::string& line, std::array<int, 40>& iv) {
  std::array<float, 40> r{};
  int n = 0;
  TELK_String_Utilities::GETNUM(line, r, iv, n);
  return TELK_String_Utilities::Err_String ? 0 : n;
}

}  // namespace

Graphics_Settings::Graphics_Settings() {
  // The levels take palette entries 197 (k = 0) to 216 (k = 19), the range that Set_Palette fills.
  for (int k = 0; k < 20; ++k) Level_Style[static_cast<std::size_t>(k)] = {197 + k, 0, 1};
}

const std::array<std::array<int, 3>, 20>& Built_In_Colours(int set) { return set == 2 ? Set_2 : Set_1; }

std::array<std::array<int, 3>, 20> Level_Colours(const Graphics_Settings& S) {
  return S.Colour_Set == 3 ? S.User_Colours : Built_In_Colours(S.Colour_Set);
}

std::string Settings_Text(const Graphics_Settings& S) {
  std::ostringstream o;
  o << "!---- Background /Foreground ----!\n"
    << write_I(S.Background_Colour, 20) << write_I(S.Foreground_Colour, 20) << "\n!---- Levels ----!\n"
    << write_I(S.Colour_Set, 3) << '\n';
  // A set number outside 1 to 3 writes no level lines, and Read_Settings then expects none.
  for (int k = 0; k < 20 && S.Colour_Set >= 1 && S.Colour_Set <= 3; ++k) {
    const auto& st = S.Level_Style[static_cast<std::size_t>(k)];
    if (S.Colour_Set == 3) {
      const auto& c = S.User_Colours[static_cast<std::size_t>(k)];
      // Red goes in the low byte, as in Rgb_Of: {128, 255, 255} gives 128 + 65280 + 16711680 =
      // 16777088.
      o << write_I(c[0] + 256 * c[1] + 65536 * c[2], 15);
    }
    o << write_I(st[1], 5) << write_I(st[2], 5) << '\n';
  }
  std::string browser = S.Browser;
  // A short command is padded with blanks, a longer one is cut at 150 characters.
  browser.resize(150, ' ');
  o << "!---- Browser for Linux version ----!\n  Browser = " << browser << "\n \n";
  return o.str();
}

// Missing or unreadable parts leave S as it came in, so it must already hold defaults. The
// exception is an unreadable set number, which becomes 1.
void Read_Settings(const std::vector<std::string>& lines, Graphics_Settings& S) {
  std::size_t at = 0;
  std::array<int, 40> iv{};
  auto next_data = [&]() -> const std::string* {
    while (at < lines.size()) {
      const std::string& l = lines[at++];
      const std::string t = text::strip(l, " \t\r");
      if (!t.empty() && t[0] != '!') return &l;
    }
    return nullptr;
  };
  const std::string* l = next_data();
  if (!l) return;
  if (numbers(*l, iv) >= 2) S.Background_Colour = iv[0], S.Foreground_Colour = iv[1];
  l = next_data();
  if (!l) return;
  S.Colour_Set = numbers(*l, iv) == 1 ? iv[0] : 1;
  // Another set number has no level lines (the colours are those of set 1).
  const bool levels = S.Colour_Set >= 1 && S.Colour_Set <= 3;
  // Level lines are taken by position, not through next_data: a blank or comment line among them
  // uses up a level, whose style stays as it was.
  for (int k = 0; k < 20 && levels && at < lines.size(); ++k) {
    const int n = numbers(lines[at++], iv);
    auto& st = S.Level_Style[static_cast<std::size_t>(k)];
    if (S.Colour_Set == 3) {
      if (n >= 1) {
        // Unsigned keeps the shifts well defined for a negative number; 16777088 comes back as
        // 128, 255, 255.
        const unsigned rgb = static_cast<unsigned>(iv[0]);
        S.User_Colours[static_cast<std::size_t>(k)] = {static_cast<int>(rgb & 255u), static_cast<int>((rgb >> 8) & 255u),
                                                       static_cast<int>((rgb >> 16) & 255u)};
      }
      // A line of set 3 may give the colour alone; the style needs all three numbers. A width of 9
      // becomes 5.
      if (n >= 3) st[1] = std::clamp(iv[1], 0, 4), st[2] = std::clamp(iv[2], 1, 5);
    } else if (n >= 2) {
      st[1] = std::clamp(iv[0], 0, 4);
      st[2] = std::clamp(iv[1], 1, 5);
    }
  }
  // The browser is looked for only after the level lines, and the first match with a value wins.
  const std::vector<std::string> rest(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end());
  for (const auto& l : platform::parse_settings(rest))
    if (platform::settings_key_is(l, "Brow") && l.has_value) {
      S.Browser = l.value;
      break;
    }
}

std::string Settings_File_Name() {
  const auto home = platform::get_env("HOME");
  return !home || home->empty() ? std::string() : *home + "/.qmx/tandimor.set";
}

std::string Last_Directory(const std::vector<std::string>& kvzq_lines) {
  // The first "LastD" line that names a folder; a blank one is passed over.
  for (const auto& l : platform::parse_settings(kvzq_lines))
    if (l.text.find("LastD") != std::string::npos && l.has_value && !l.value.empty()) return l.value;
  return {};
}

bool Write_Settings(const Graphics_Settings& S, std::string& error) {
  const std::string name = Settings_File_Name();
  if (name.empty()) {
    error = "HOME is not set: the settings cannot be saved";
    return false;
  }
  // The folder has to exist before the file can be put in it, so a first save makes it.
  const std::string folder = platform::folder_part(name);
  if (!platform::directory_exists(folder) && !platform::make_directory(folder, &error)) return false;
  return platform::replace_file(name, Settings_Text(S), &error);
}

namespace {
std::string home_file(const std::string& tail) {
  const auto home = platform::get_env("HOME");
  return !home || home->empty() ? std::string() : *home + tail;
}
std::vector<std::string> file_lines(const std::string& name) {
  std::vector<std::string> lines;
  std::ifstream f(name);
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  return lines;
}
}  // namespace

std::string Directory_File_Name() { return home_file("/.tandimor_dir"); }
std::string Toolbar_Settings_Name() { return home_file("/.qmx/kvzq.set"); }

std::string Saved_Working_Directory() {
  const std::string toolbar = Toolbar_Settings_Name(), own = Directory_File_Name();
  // Once the toolbar's file exists its answer is final: even an empty one does not lead on to the
  // viewer's own file.
  if (!toolbar.empty() && platform::file_exists(toolbar)) return Last_Directory(file_lines(toolbar));
  if (own.empty() || !platform::file_exists(own)) return {};
  const auto lines = file_lines(own);
  return lines.empty() ? std::string() : text::strip(lines[0], " \t\r");
}

bool Write_Working_Directory(std::string& error) {
  const std::string name = Directory_File_Name();
  if (name.empty()) {
    error = "HOME is not set: the working directory cannot be saved";
    return false;
  }
  return platform::replace_file(name, platform::current_directory() + "\n", &error);
}

// An empty list means no help can be shown: the browser is blank or the page is missing. Without
// suite_dir the page is sought relative to the current folder. The browser stays one argument even
// with blanks inside.
std::vector<std::string> Help_Arguments(const Graphics_Settings& S, const std::string& suite_dir) {
  const std::string page = (suite_dir.empty() ? std::string() : suite_dir + "/") + "Html/quendal.html";
  if (text::strip(S.Browser, " \t\r").empty() || !platform::file_exists(page)) return {};
  return {text::strip(S.Browser, " \t\r"), page};
}

}  // namespace Tandimor
