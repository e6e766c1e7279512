// Background points and peak files of the plotting programs.
#include "lib/io/peak_files/peak_files.h"

#include <fstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace TELK_Peak_Files {

using fortran_io::append_F;

namespace {

std::string header(const std::string& data_file, const std::string& format, const std::string& heading) {
  return "! Data file : " + data_file + "\n! Format    : " + text::rtrim(format) + "\n" + heading + "\n";
}

std::string cut(const std::string& t, std::size_t n) { return text::rtrim(t.substr(0, std::min(t.size(), n))); }

}  // namespace

std::string Background_Points_Text(const std::string& data_file, const std::string& format,
                                   const std::vector<Background_Point>& points) {
  std::string t = header(data_file, format, "! Position      Background_value");
  for (const auto& p : points) {
    append_F(t, p.x, 15, 5);
    append_F(t, p.y, 15, 5);
    t += "\n";
  }
  return t;
}

bool Write_Peak_Text_File(const std::string& path, const std::string& text, std::string* why) {
  return platform::replace_file(path, text, why);
}

bool Write_Background_Points_File(const std::string& path, const std::string& data_file, const std::string& format,
                                  const std::vector<Background_Point>& points, std::string* why) {
  return Write_Peak_Text_File(path, Background_Points_Text(data_file, format, points), why);
}

bool Read_Background_Points_File(const std::string& path, std::vector<Background_Point>& points, std::string& message) {
  points.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    message = path + ": the file cannot be opened";
    return false;
  }
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = text::strip(line);
    if (t.empty() || t[0] == '!') continue;
    float v[2] = {0, 0};
    const auto r = fortran_io::read_list(t, {&v[0], &v[1]});
    if (r.status != 0 || r.count < 2) {
      message = path + ", line " + std::to_string(n) + ": not a position and a background value: " + cut(t, 60);
      points.clear();
      return false;
    }
    points.push_back({v[0], v[1]});
  }
  return true;
}

std::string Peak_List_Text(const std::string& data_file, const std::string& format,
                           const std::vector<Peak_Entry>& peaks) {
  std::string t = header(data_file, format, "! peak_position   peak_intensity    peak_background");
  for (const auto& p : peaks) {
    append_F(t, p.position, 15, 5);
    append_F(t, p.intensity, 15, 5);
    append_F(t, p.background, 15, 5);
    t += "\n";
  }
  return t;
}

std::string Treor_Text(const Treor_Input& in, const std::vector<Peak_Entry>& peaks) {
  std::string t = "! DATA FILE: " + text::rtrim(in.file_name) + "\n! INSTRM: " + text::rtrim(in.instrument) +
                  "\n! WAVE: ";
  for (float w : {in.wave1, in.wave2, in.ratio}) {
    t += " ";
    append_F(t, w, 8, 5);
  }
  t += "\n";
  const std::string title = cut(in.title, 30);
  t += (title.empty() ? std::string("Treor input parameters") : title) + "\n";
  for (const auto& p : peaks) {
    for (float v : {p.position, p.intensity, p.background}) {
      t += "  ";
      append_F(t, v, 12, 5);
    }
    t += "\n";
  }
  t += " \n  CHOICE=" + std::to_string((in.choice + 1) % 10) + ",\n  WAVE=";
  append_F(t, in.wave, 8, 5);
  t += ",\n";
  if (in.mono > 0) {
    t += "  MONO=";
    append_F(t, in.mono, 6, 2);
    t += ",\n";
  }
  t += "  VOL=";
  append_F(t, in.vol, 7, 0);
  t += ",\n  CEM=";
  append_F(t, in.cem < 0.001f ? 20.0f : in.cem, 5, 0);
  t += ",\n";
  if (in.merit > 0.001f) {
    t += "  MERIT=";
    append_F(t, in.merit, 5, 0);
    t += ",\n";
  }
  t += "  END*\n";
  return t;
}

}  // namespace TELK_Peak_Files
