// Background points and peak files of the plotting programs.
#include "lib/io/peak_files/peak_files.h"

#include <ctime>
#include <fstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace TELK_Peak_Files {

using fortran_io::append_F;

namespace {

// Only trailing blanks of the format go, so leading ones such as those in "  4  - NLS" stay in the
// line. The data file name is written as given.
std::string header(const std::string& data_file, const std::string& format, const std::string& heading) {
  return "! Data file : " + data_file + "\n! Format    : " + text::rtrim(format) + "\n" + heading + "\n";
}

// Cuts before trimming, so the result may be shorter than n, and a text blank over its first n
// characters gives an empty string. Treor_Text and Ito_Text rely on that to choose their default
// titles. n counts bytes, not displayed characters.
std::string cut(const std::string& t, std::size_t n) { return text::rtrim(t.substr(0, std::min(t.size(), n))); }

}  // namespace

// Spells out its own first lines instead of calling header(), because header() ends them with a
// plain "\n" while the caller chooses line_end here.
std::string Background_Points_Text(const std::string& data_file, const std::string& format,
                                   const std::vector<Background_Point>& points, const std::string& line_end) {
  std::string t = "! Data file : " + data_file + line_end + "! Format    : " + text::rtrim(format) + line_end +
                  "! Position      Background_value" + line_end;
  for (const auto& p : points) {
    append_F(t, p.x, 15, 5);
    append_F(t, p.y, 15, 5);
    t += line_end;
  }
  return t;
}

bool Write_Peak_Text_File(const std::string& path, const std::string& text, std::string* why) {
  return platform::replace_file(path, text, why);
}

bool Write_Background_Points_File(const std::string& path, const std::string& data_file, const std::string& format,
                                  const std::vector<Background_Point>& points, std::string* why,
                                  const std::string& line_end) {
  return Write_Peak_Text_File(path, Background_Points_Text(data_file, format, points, line_end), why);
}

// The points are cleared before the file is opened, so a false return leaves none from an earlier
// call. message is set only on failure; on success it keeps its old content.
bool Read_Background_Points_File(const std::string& path, std::vector<Background_Point>& points, std::string& message) {
  points.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    message = path + ": the file cannot be opened";
    return false;
  }
  std::string line;
  // n counts skipped comments and blank lines too, so the number in the message is the one an
  // editor shows.
  for (int n = 1; std::getline(in, line); ++n) {
    // The stream is binary and getline removes only "\n", so a file with "\r\n" ends still carries
    // the "\r" here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = text::strip(line);
    if (t.empty() || t[0] == '!') continue;
    float v[2] = {0, 0};
    const auto r = fortran_io::read_list(t, {&v[0], &v[1]});
    // Both tests are needed: a line "10" holds a readable number but only one, and a count below 2
    // must not pass with y left at its initial 0.
    if (r.status != 0 || r.count < 2) {
      message = path + ", line " + std::to_string(n) + ": not a position and a background value: " + cut(t, 60);
      // Points from the good lines above the bad one are dropped, so the caller cannot go on with
      // part of a background.
      points.clear();
      return false;
    }
    points.push_back({v[0], v[1]});
  }
  // A file of comments and blank lines alone also ends here: true, with no points.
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

// The lines before the peaks carry the wavelengths as a comment; the parameters follow the peaks
// as KEY=value entries closed by END*. The wavelength in WAVE= is in.wave, independent of wave1
// and wave2 in the comment.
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
  // The code written is one above the spacing type, kept to one digit by the remainder: 2 (2theta)
  // gives 3, and 9 would give 0.
  t += " \n  CHOICE=" + std::to_string((in.choice + 1) % 10) + ",\n  WAVE=";
  append_F(t, in.wave, 8, 5);
  t += ",\n";
  // Zero or a negative value leaves the MONO line out altogether, rather than writing a zero.
  if (in.mono > 0) {
    t += "  MONO=";
    append_F(t, in.mono, 6, 2);
    t += ",\n";
  }
  t += "  VOL=";
  append_F(t, in.vol, 7, 0);
  t += ",\n  CEM=";
  // A value below 0.001 is replaced by 20, whereas a small merit below drops its whole line. F5.0
  // keeps the decimal point: 20 becomes "  20.".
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

std::string Dic_Text(const Dic_Input& in, const std::vector<Peak_Entry>& peaks) {
  using fortran_io::append_I;
  std::string t = "# Input file for WMARBIX06\n# created by Cardomex-2006:" + text::rtrim(in.date) + "\n";
  t += "! DATA FILE: " + text::rtrim(in.file_name) + "\n! INSTRM: " + text::rtrim(in.instrument) + "\n! WAVE: ";
  for (float w : {in.wave1, in.wave2, in.ratio}) {
    t += " ";
    append_F(t, w, 8, 5);
  }
  t += "\n " + cut(in.title, 30) + "\n";
  // N is the smaller of the peaks at hand and the lines asked for: 12 peaks with lines = 20 give
  // 12, with lines = 8 give 8. It limits only this number; the loop at the end writes the whole
  // list.
  const int n = std::min(static_cast<int>(peaks.size()), in.lines);
  for (int v : {n, in.spacing, in.symmetry[0], in.symmetry[1], in.symmetry[2], in.symmetry[3], in.symmetry[4],
                in.symmetry[5]}) {
    t += " ";
    append_I(t, v, 3);
  }
  // The padding brings the "!" to column 55 on the four parameter lines: here 8 x 4 + 22 = 54
  // characters come before it, on the next 3 x 6 + 2 x 9 + 2 x 6 + 6 = 54. A changed field width
  // needs its padding changed too.
  t += std::string(22, ' ') + "! N,ITYPE,JC,JT,JH,JO,JM,JTR\n";
  for (float v : {in.amax, in.bmax, in.cmax}) append_F(t, v, 6, 1);
  for (float v : {in.volmin, in.volmax}) append_F(t, v, 9, 1);
  for (float v : {in.bemin, in.bemax}) append_F(t, v, 6, 1);
  t += std::string(6, ' ') + "! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX\n ";
  append_F(t, in.wave, 8, 5);
  for (float v : {in.poimol, in.dens, in.delden}) {
    t += " ";
    append_F(t, v, 8, 3);
  }
  t += std::string(18, ' ') + "! WAVE,POIMOL,DENS,DELDEN\n";
  for (float v : {in.eps, in.fom}) {
    t += " ";
    append_F(t, v, 8, 3);
  }
  // The flags go out as 1 or 0. The closing 2, labelled ISUP, is fixed and has no member in
  // Dic_Input.
  for (int v : {in.impurities, in.zero_search ? 1 : 0, in.zero_refinement ? 1 : 0, in.option ? 1 : 0, 2})
    append_I(t, v, 4);
  t += std::string(16, ' ') + "! EPS,FOM, N_IMP, ZERO_search, ZERO_refinement, MARBIX06_OPTION, ISUP\n";
  for (const auto& p : peaks) {
    append_F(t, p.position, 14, 5);
    append_F(t, p.intensity, 16, 3);
    append_F(t, p.background, 16, 3);
    t += "\n";
  }
  return t;
}

std::string Ito_Text(const Ito_Input& in, const std::vector<Peak_Entry>& peaks) {
  using fortran_io::write_I;
  const std::string title = cut(in.title, 30);
  std::string t = (title.empty() ? std::string("ITO input parameters") : title) + "\n";
  // Without a usable wavelength the single "9" takes the place of the whole parameter line; the
  // zero line and the positions follow in both cases.
  if (in.wave < 0.001f) {
    t += "9\n";
  } else {
    // Fields here are set by column and may touch, as in " 000", which is I2 followed by "00".
    // Changing one width shifts the fields after it.
    t += "00 4" + write_I(0, 2) + write_I(0, 2) + write_I(0, 2);
    append_F(t, 3.0, 5, 2);
    append_F(t, 4.5, 5, 2);
    append_F(t, in.wave, 10, 5);
    t += write_I(0, 2) + "00";
    for (int v : {3, 6, 6, 6, 0}) t += write_I(v, 2);
    t += "\n";
  }
  for (float v : {in.zero, 4.0f, 14.0f, 0.0f}) append_F(t, v, 10, 5);
  t += "\n";
  // Only positions are written; intensity and background have no place in this layout.
  for (const auto& p : peaks) {
    append_F(t, p.position, 10, 5);
    t += "\n";
  }
  return t + "0.0 \nEND\n";
}

// The outputs are written before the title has been searched to the end, so title must not be the
// same string as one of them. Pieces keep their surrounding blanks. Without either tag the name is
// the whole title and the default lattice and cell stand.
void Sat_Presets(const std::string& title, std::string& name, std::string& lattice, std::string& cell) {
  name = title;
  lattice = " P";
  cell = "   5.5000  5.5000  6.0000   90.0   90.0   90.0";
  const auto sp = title.find("SPGR:");
  if (sp != std::string::npos) lattice = title.substr(sp + 5);
  const auto ce = title.find("CELL:");
  if (ce != std::string::npos) {
    name = title.substr(0, ce);
    // Both tags have five characters, hence the 5 in the offsets. With no SPGR: after the cell, at
    // most 60 characters are taken.
    if (sp == std::string::npos) cell = title.substr(ce + 5, 60);
    else cell = sp > ce ? title.substr(ce + 5, sp - ce - 5) : std::string();
  }
}

// write_I pads with a blank, not a zero, so nine minutes past six reads " 6: 9". The closing blank
// makes 23 characters; the writers trim it.
std::string Peak_File_Date() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  using fortran_io::write_I;
  return write_I(tm.tm_mday, 2) + "/" + write_I(tm.tm_mon + 1, 2) + "/" + write_I(tm.tm_year + 1900, 4) + " at " +
         write_I(tm.tm_hour, 2) + ":" + write_I(tm.tm_min, 2) + ":" + write_I(tm.tm_sec, 2) + " ";
}

std::string Sat_Text(const Sat_Input& in, const std::vector<Peak_Entry>& peaks) {
  std::string t = "! Input file for QORVEX\n! created by Cardomex-2006:" + text::rtrim(in.date) + "\n";
  t += "! Data file : " + in.data_file + "\n";
  t += "TITLE " + text::rtrim(in.title) + "\nSPGR    " + text::rtrim(in.lattice) + "\nCELL    " +
       text::rtrim(in.cell) + "\n";
  // A value outside 1 to 3 writes no output keyword.
  if (in.output >= 1 && in.output <= 3)
    t += std::string(in.output == 1 ? "SHORT-OUTPUT" : in.output == 2 ? "LONG-OUTPUT" : "NO-OUTPUT") + "\n";
  if (in.commensurate) t += "K_COMMENSURATE\n";
  // The tolerance keyword depends on the profile's variable, the list keyword below on the plot's;
  // the two are chosen separately.
  const std::string v = text::rtrim(in.variable);
  if (v == "2theta" || v == "TOF")
    t += (v == "TOF" ? "TOFTOL " : "CWTOL ") + text::rtrim(in.wave) + "  " + text::rtrim(in.tolerance) + "\n";
  t += "K_RANGE " + text::rtrim(in.k_range) + "\nK_DIV   " + text::rtrim(in.points) + "\n";
  t += "! peak_position  peak_intensity  peak_background\n";
  const std::string lv = text::rtrim(in.list_variable);
  const std::string key = lv == "2theta" || lv == "----" ? "2THETA_LIST  "
                          : lv == "TOF"                  ? "TOF_LIST  "
                          : lv == "d-space"              ? "D_LIST  "
                          : lv == "q-space"              ? "Q_LIST  "
                          : lv == "s-space"              ? "D*_LIST  "
                                                         : "";
  // For an unlisted variable the keyword and count are left out, but the peaks are still written.
  if (!key.empty()) t += key + fortran_io::write_I(static_cast<long long>(peaks.size()), 5) + "\n";
  for (const auto& p : peaks) {
    append_F(t, p.position, 15, 5);
    append_F(t, p.intensity, 15, 5);
    append_F(t, p.background, 15, 5);
    t += "\n";
  }
  return t;
}

}  // namespace TELK_Peak_Files
