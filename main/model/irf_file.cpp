// The resolution file as the control-file editor writes and reads it.
#include "main/model/irf_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "lib/io/pattern_files/pattern_files.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace Instrument_Resolution_Files {

namespace {

namespace fio = fortran_io;

// Fields of n values, each with the digits its decimals would lose (seven
// significant: a wavelength or a step in a field of four decimals) and at
// the width it needs when too wide, for the free-form reader.
std::string Fn(const float* v, std::size_t n, int w, int d) {
  std::vector<fio::Value> values(v, v + n);
  std::string s;
  fio::append_format(s, "(" + std::to_string(n) + "F" + std::to_string(w) + "." + std::to_string(d) + ")", values, true, 7);
  return s;
}

std::string F(float v, int w, int d) { return Fn(&v, 1, w, d); }

template <std::size_t N>
std::string Fs(const std::array<float, N>& v, int w, int d, std::size_t n = N) {
  return Fn(v.data(), n, w, d);
}

// Kinds 0 and 4 fall in neither family, so Format_Irf_File writes no keyword lines for them; kind
// 4 gets the point table instead.
bool constant_wavelength(int kind) { return kind == -1 || (kind >= 1 && kind <= 3); }
bool time_of_flight(int kind) { return kind == 5 || kind == 6; }

// Numbers of a text read free form (blanks or commas); all of out or false.
bool values(const std::string& text, std::span<float> out) {
  bool bad = false;
  // Only the count decides: a WAVE line with two numbers fails because three are asked for, while
  // the bad flag is not consulted.
  return TELK_Pattern_Files::scan::read_reals(text, out, &bad) == static_cast<int>(out.size());
}

// How many numbers a line holds; -1 when a word that is not a number is met.
int number_count(const std::string& text) {
  // Eight places, two more than the longest row in use, so a line of seven numbers is counted as
  // seven and not taken for a U..Z row of six.
  float buf[8];
  bool bad = false;
  const int n = TELK_Pattern_Files::scan::read_reals(text, buf, &bad);
  if (bad) return -1;
  return n < 8 ? n : 8;
}

// Columns count from 1, so column 5 of "JOBT NEUT" gives " NEUT". A column past the end gives an
// empty text, where substr alone could throw.
std::string from(const std::string& line, std::size_t col) { return col - 1 < line.size() ? line.substr(col - 1) : ""; }

// The first four characters of the first word after column 5, upper case,
// padded with blanks.
std::string word4(const std::string& line, std::size_t col) {
  std::string w = text::upper(text::ltrim(from(line, col))).substr(0, 4);
  w.resize(4, ' ');
  return w;
}

}  // namespace

int Get_Irf_Kind(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return 0;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line = line.substr(0, std::min<std::size_t>(line.size(), 150));
  const auto at = line.find("ireso");
  if (at == std::string::npos) return 0;
  std::string rest = line.substr(at);
  TELK_String_Utilities::Cutst(rest);
  float v[2] = {0, 0};
  int iv[2] = {0, 0};
  int n = 0;
  TELK_String_Utilities::GETNUM(rest, v, iv, n);
  // Zero stands for an unreadable file, a missing ireso and a count of numbers other than one, so
  // a caller cannot tell these from a written kind 0.
  return n == 1 ? iv[0] : 0;
}

bool Format_Irf_File(const Irf_File_Values& v, std::string& out, std::string& why) {
  const int k = v.Kind;
  // Jobt 1 to 4 go with constant wavelength, 5 and 6 with time of flight: Kind 5 with Jobt 3
  // (NEUT) is refused. Jobt 0 passes, and out is left untouched on refusal.
  if (v.Has_Jobt && ((constant_wavelength(k) && (v.Jobt == 5 || v.Jobt == 6)) ||
                     (time_of_flight(k) && v.Jobt >= 1 && v.Jobt <= 4))) {
    why = "JOBT and IRESO are incompatibles!";
    return false;
  }
  std::ostringstream o;
  const std::string title = text::rtrim(v.Title);
  o << title;
  if (title.find("ireso") == std::string::npos) o << " ireso " << fio::write_I(k, 4);
  o << '\n';
  static const char* const jobt[] = {"XR", "XRC", "NEUT", "NEUC", "TOF", "TOFC"};
  if ((constant_wavelength(k) || time_of_flight(k)) && v.Has_Jobt) {
    o << "!       JOBT\n";
    if (v.Jobt >= 1 && v.Jobt <= 6) o << "JOBT " << jobt[v.Jobt - 1] << '\n';
  }
  if (k == 4) {
    // Held to the table's 60 entries, since the loop below indexes Points directly; a negative
    // count writes 0 and no points.
    const int n = std::clamp(v.N_Points, 0, Irf_Max_Points);
    o << "!   Points\n" << fio::write_I(n, 4) << "\n!     2-Theta     Gaussian-HW   Lorentzian-HW\n";
    for (int i = 0; i < n; ++i) {
      const auto& p = v.Points[static_cast<std::size_t>(i)];
      o << F(p[0], 15, 4) << F(p[1], 15, 6) << F(p[2], 15, 6) << '\n';
    }
  }
  if (time_of_flight(k)) {
    if (v.Has_Twoth) o << "!     TwoThetaBank\nTWOTH " << F(v.Two_Theta_Bank, 14, 5) << '\n';
    if (v.Has_Tofrg) o << "!         Tof_min       Step        Tof_max\nTOFRG " << Fs(v.Range, 12, 4) << '\n';
    // Kind 5 writes two coefficients and kind 6 one, the same counts Read_Irf_File asks for; the
    // reader must be changed together with this line.
    if (v.Has_D2tof) {
      if (k == 5) o << "!      Dtt1_i         Dtt2_i\nD2TOF " << Fs(v.D2tof, 14, 5) << '\n';
      else o << "!      Dtt1_i\nD2TOF " << F(v.D2tof[0], 14, 5) << '\n';
    }
    if (v.Has_Sigma) o << "!      Sig2_i        Sig1_i        Sig0_i\nSIGMA " << Fs(v.Sigma, 14, 5) << '\n';
    if (v.Has_Gamma) o << "!      Gamma2_i      Gamma1_i      Gamma0_i\nGAMMA " << Fs(v.Gamma, 14, 5) << '\n';
    if (v.Has_D2tot)
      o << "!      Dtt1t_i       Dtt2t_i       Xcross_i      Wcross_i\nD2TOT " << Fs(v.D2tot, 14, 5) << '\n';
    if (v.Has_Alfbe)
      o << "!      Alpha0_i      Beta0_i       Alfa1_i       Beta1_i\nALFBE " << Fs(v.Alfbe, 14, 5) << '\n';
    if (v.Has_Alfbt)
      o << "!      Alpha0t_i     Beta0t_i      Alfa1t_i      Beta1t_i\nALFBT " << Fs(v.Alfbt, 14, 5) << '\n';
  }
  if (constant_wavelength(k)) {
    if (v.Has_Prof) {
      const auto shape = v.Profile == 7 ? std::array<float, 3>{} : v.Shape;
      o << "!      Profile      Shape_1     Shape_2     Shape_3\nPROF " << fio::write_I(v.Profile, 6) << "   "
        << Fs(shape, 12, 4) << '\n';
    }
    if (v.Has_Wave) o << "!         Lambda_1    Lambda_2    Ratio\nWAVE " << Fs(v.Wave, 12, 4) << '\n';
    if (v.Has_Geom) {
      o << "!   Geometry Type\n";
      switch (v.Geom) {
        case 1: o << "GEOM BRAG\n"; break;
        case 2: o << "GEOM DEBY\n"; break;
        // The value must start where the reader looks for it: "GEOM SYNC " fills ten columns and
        // is read from column 11, "GEOM PSD " fills nine and is read from column 10.
        case 3: o << "GEOM SYNC " << F(v.Geom_Value, 12, 4) << '\n'; break;
        case 4: o << "GEOM PSD " << F(v.Geom_Value, 12, 4) << '\n'; break;
        case 5: o << "GEOM TRMB\n"; break;
        case 6: o << "GEOM TRMF " << F(v.Geom_Value, 12, 4) << '\n'; break;
        default: break;
      }
    }
    if (v.Has_Thrg) o << "!         Th_min       Step        Th_max\nTHRG " << Fs(v.Range, 12, 4) << '\n';
    if (v.Has_Cthm) o << "!       Cos(TwoThetaMonochromator)^2\nCTHM " << F(v.Cthm, 12, 4) << '\n';
    if (v.Has_Rkk) o << "!     Polarization factor\nRKK " << F(v.Rkk, 12, 4) << '\n';
    if (v.Has_Asym) o << "!         S_L         S_D\nASYM " << Fs(v.Asym, 12, 4) << '\n';
    if (v.Has_Uvw) {
      o << (k == -1 ? "!    U-inst      V-inst      W-inst      Eta-inst   X-inst\n"
                    : "!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst\n");
      // At least one row goes out once Has_Uvw is set, even with Uvw_Rows at 0. Each row has six
      // numbers, because the reader knows a U..Z row by that count alone.
      const int rows = std::clamp(v.Uvw_Rows, 1, 2);
      for (int r = 0; r < rows; ++r) o << Fs(v.Uvw[static_cast<std::size_t>(r)], 12, 5) << '\n';
    }
  }
  out = o.str();
  return true;
}

bool Write_Irf_File(const std::string& path, const Irf_File_Values& v, std::string& why) {
  std::string text;
  if (!Format_Irf_File(v, text, why)) return false;
  std::string error;
  if (!platform::replace_file(path, text, &error)) {
    why = "Cannot write the Instrumental Resolution File " + path + ": " + error;
    return false;
  }
  return true;
}

std::string Irf_Keyword_Text(const Irf_File_Values& v, const std::string& key) {
  for (const auto& [k, t] : v.Keyword_Texts)
    if (k == key) return t;
  return {};
}

bool Read_Irf_File(const std::string& path, int kind, Irf_File_Values& out, std::string& why, int bank) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) {
    why = "Error reading IRF File! " + path;
    return false;
  }
  auto chop = [](std::string& l) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.size() > 150) l.resize(150);
  };
  chop(line);
  Irf_File_Values v;
  v.Title = text::rtrim(line);
  v.Kind = kind;
  int points_read = 0;
  int line_no = 1;
  // A count or profile number as an integer, refused when no int holds it.
  auto whole = [&](float x, int& to, const char* what) {
    // Converting a float beyond the range of int is undefined, hence the test first. 2147483647
    // has no exact float, so the bound is the next power of two, excluded. Fractions are cut: 7.9
    // gives 7.
    if (std::isfinite(x) && x > -2147483648.0f && x < 2147483648.0f) {
      to = static_cast<int>(x);
      return true;
    }
    why = "Error reading IRF File! " + path + ", line " + std::to_string(line_no) + ": " + what + " out of range";
    return false;
  };
  while (std::getline(in, line)) {
    ++line_no;
    chop(line);
    line = text::ltrim(line);  // left-adjusted, as the main program reads it
    if (text::rtrim(line).empty() || line[0] == '!' || line[0] == '#') continue;
    if (line.rfind("END", 0) == 0) {  // the main program stops here too
      // With bank 2 the first END counts 1 and reading goes on; the second counts 2 and stops it.
      // Keyword values of the first block stay unless the second gives them again.
      if (++v.Banks_Read >= bank) break;
      continue;
    }
    // The key is at most five characters, cut at the first blank, so "WAVE 1.54" gives WAVE and
    // rest starts at column 5, while TOFRG fills all five.
    std::string key = line.substr(0, 5);
    if (const auto b = key.find(' '); b != std::string::npos) key.resize(b);
    key = text::upper(key);
    const std::string rest = from(line, key.size() + 1);
    static const char* const keys[] = {"JOBT", "PROF", "THRG", "TOFRG", "WAVE", "CTHM", "RKK", "ASYM", "GEOM",
                                       "D2TOF", "TWOTH", "SIGMA", "GAMMA", "D2TOT", "ALFBE", "ALFBT"};
    // The raw text is stored before its numbers are parsed, so a line rejected below can still be
    // shown. The first U..Z row ends the recording.
    if (v.Uvw_Rows == 0 && std::find(std::begin(keys), std::end(keys), key) != std::end(keys)) {
      auto at = std::find_if(v.Keyword_Texts.begin(), v.Keyword_Texts.end(), [&](const auto& e) { return e.first == key; });
      if (at == v.Keyword_Texts.end()) v.Keyword_Texts.emplace_back(key, rest);
      else at->second = rest;
    }
    if (key == "JOBT") {
      const std::string w = word4(line, 5);
      v.Has_Jobt = true;
      // An unknown word gives 0 with Has_Jobt still set; Format_Irf_File then writes the heading
      // without a JOBT line.
      v.Jobt = w == "XR  " ? 1 : w == "XRC " ? 2 : w == "NEUT" ? 3 : w == "NEUC" ? 4 : w == "TOF " ? 5 : w == "TOFC" ? 6 : 0;
    } else if (key == "PROF") {
      float x[4];
      if (values(rest, x)) {
        // Too few numbers merely skip the line, but a profile number that no int can hold ends the
        // whole read with false.
        if (!whole(x[0], v.Profile, "profile number")) return false;
        v.Has_Prof = true;
        v.Shape = {x[1], x[2], x[3]};
      }
    } else if (key == "THRG" || key == "TOFRG") {
      if (values(rest, v.Range)) (key == "THRG" ? v.Has_Thrg : v.Has_Tofrg) = true;
    } else if (key == "WAVE") {
      v.Has_Wave = values(rest, v.Wave);
    } else if (key == "CTHM") {
      v.Has_Cthm = values(rest, std::span<float>(&v.Cthm, 1));
    } else if (key == "RKK") {
      v.Has_Rkk = values(from(line, 4), std::span<float>(&v.Rkk, 1));
    } else if (key == "ASYM") {
      v.Has_Asym = values(rest, v.Asym);
    } else if (key == "GEOM") {
      const std::string w = word4(line, 5);
      v.Has_Geom = true;
      v.Geom = w == "BRAG" ? 1 : w == "DEBY" ? 2 : w == "SYNC" ? 3 : w.rfind("PSD", 0) == 0 ? 4 : w == "TRMB" ? 5 : w == "TRMF" ? 6 : 0;
      if (v.Geom == 3 || v.Geom == 6) values(from(line, 11), std::span<float>(&v.Geom_Value, 1));
      else if (v.Geom == 4) values(from(line, 10), std::span<float>(&v.Geom_Value, 1));
    } else if (key == "D2TOF") {
      v.Has_D2tof = values(from(line, 6), std::span<float>(v.D2tof.data(), kind == 5 ? 2 : 1));
    } else if (key == "TWOTH") {
      v.Has_Twoth = values(rest, std::span<float>(&v.Two_Theta_Bank, 1));
    } else if (key == "SIGMA") {
      v.Has_Sigma = values(rest, v.Sigma);
    } else if (key == "GAMMA") {
      v.Has_Gamma = values(rest, v.Gamma);
    } else if (key == "D2TOT") {
      v.Has_D2tot = values(rest, v.D2tot);
    } else if (key == "ALFBE") {
      v.Has_Alfbe = values(rest, v.Alfbe);
    } else if (key == "ALFBT") {
      v.Has_Alfbt = values(rest, v.Alfbt);
    } else {
      // Lines without a known keyword are told apart by count: one number is the number of points,
      // three a point, six a U..Z row. Other counts, and lines with a word in them, are passed
      // over.
      const int n = number_count(line);
      float x[6];
      if (n == 1 && values(line, std::span<float>(x, 1))) {
        if (!whole(x[0], v.Count_Given, "number of points")) return false;
        v.N_Points = std::clamp(v.Count_Given, 0, Irf_Max_Points);
      } else if (n == 3 && points_read < Irf_Max_Points && values(line, std::span<float>(x, 3))) {
        v.Points[static_cast<std::size_t>(points_read++)] = {x[0], x[1], x[2]};
      } else if (n == 6 && v.Uvw_Rows < 2 && values(line, x)) {
        std::copy(x, x + 6, v.Uvw[static_cast<std::size_t>(v.Uvw_Rows++)].begin());
        v.Has_Uvw = true;
      }
    }
  }
  // Counts the point lines actually stored, so it may differ from N_Points: a file announcing 10
  // points with 8 point lines gives 8 here.
  v.Points_Read = points_read;
  out = v;
  return true;
}

}  // namespace Instrument_Resolution_Files
