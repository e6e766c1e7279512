/*
 * Turns typed axes and angles into a crystal cell, carries it into another setting if one is
 * given, and formats its metrics as text. Metrics_Command checks its inputs in turn and stops at
 * bad lengths or angles; it works on a local cell and writes the caller's cell only when the
 * report is certain. Report_Cell_Metrics then only reads that cell. The error flags of the crystal
 * and string libraries are shared state, so each is reset just before the call it is tested for.
 */
#include "tools/quantrel/cell_metrics.h"

#include <cstdlib>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Cell_Metrics {

namespace {

namespace CM = TELK_Crystal_Metrics;
namespace SU = TELK_String_Utilities;
using fortran_io::write_F;

// Three reals in free format; more are ignored.
bool three_reals(const std::string& field, CM::Vec3& v) {
  std::string t = field.substr(0, std::min<std::size_t>(40, field.size()));
  for (char& c : t)
    if (c == ',') c = ' ';
  // Commas have become blanks by now, so "5.4, 5.4,12.1" gives three words; an empty place as in
  // "5,,7" is closed up and leaves too few.
  std::istringstream in(t);
  for (float& x : v) {
    std::string w;
    if (!(in >> w)) return false;
    char* end = nullptr;
    x = std::strtof(w.c_str(), &end);
    // The whole word must be a number: strtof stops at the x of "5.4x" and the field is refused. v
    // may then be partly filled.
    if (end == w.c_str() || *end != '\0') return false;
  }
  return true;
}

void add(std::string& text, std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  text += line + "\r\n";
}

}  // namespace

Metrics_Result Metrics_Command(const std::string& axes, const std::string& angles, std::string& setting,
                               CM::Cell_Type& cell, const std::string& blank_axes_message) {
  Metrics_Result r;
  CM::Vec3 len{}, ang{};
  if (text::strip(axes).empty()) {
    r.message = blank_axes_message;
    return r;
  }
  if (!three_reals(axes, len)) {
    r.message = "Bad unit cell parameters!";
    return r;
  }
  // Blank angles end the command with neither a message nor a report.
  if (text::strip(angles).empty()) return r;
  if (!three_reals(angles, ang)) {
    r.message = "Bad unit cell angles!";
    return r;
  }
  CM::Init_Err_Crys();
  CM::Cell_Type built;
  CM::Set_Crystal_Cell(len, ang, built);
  if (CM::Crys_Err_Flag) {
    r.message = text::strip(CM::Crys_Err_Text);
    return r;
  }
  // Filled in only after the cell was accepted, so an earlier refusal leaves the caller's field as
  // typed.
  if (text::strip(setting).empty()) setting = "a,b,c;0,0,0";
  const std::string packed = text::rtrim(SU::Pack_String(setting));
  if (packed.substr(0, 11) != "a,b,c;0,0,0") {
    SU::Init_Err_String();
    SU::Mat3 mat{};
    SU::Vec3 orig{};
    // Only mat is used below: a shift of the origin does not alter lengths or angles.
    SU::Get_Transf(packed, mat, orig);
    if (SU::Err_String) {
      // A bad setting does not stop the command: its message goes out together with the report of
      // the cell on its original axes.
      r.message = text::strip(SU::Err_String_Message);
    } else {
      CM::Init_Err_Crys();
      CM::Cell_Type moved;
      CM::Change_Setting_Cell(built, mat, moved);
      if (CM::Crys_Err_Flag)
        r.message = text::strip(CM::Crys_Err_Text);
      else
        built = moved;
    }
  }
  cell = built;
  r.reported = true;
  r.text = Report_Cell_Metrics(cell);
  return r;
}

std::string Report_Cell_Metrics(const CM::Cell_Type& c) {
  std::string t;
  add(t, " => Direct cell parameters:");
  add(t, "         a = " + write_F(c.Cell_Len[0], 12, 4) + "      b = " + write_F(c.Cell_Len[1], 12, 4) +
             "      c = " + write_F(c.Cell_Len[2], 12, 4));
  add(t, "     alpha = " + write_F(c.Cell_Ang[0], 12, 3) + "   beta = " + write_F(c.Cell_Ang[1], 12, 3) +
             "  gamma = " + write_F(c.Cell_Ang[2], 12, 3));
  add(t, "                        Direct Cell Volume = " + write_F(c.Cell_Vol, 12, 4));
  t += "\r\n";
  add(t, " => Reciprocal cell parameters:");
  add(t, "         a*= " + write_F(c.RCell_Len[0], 12, 6) + "      b*= " + write_F(c.RCell_Len[1], 12, 6) +
             "      c*= " + write_F(c.RCell_Len[2], 12, 6));
  add(t, "     alpha*= " + write_F(c.RCell_Ang[0], 12, 3) + "   beta*= " + write_F(c.RCell_Ang[1], 12, 3) +
             "  gamma*= " + write_F(c.RCell_Ang[2], 12, 3));
  add(t, "                    Reciprocal Cell Volume = " + write_F(c.RCell_Vol, 12, 8));
  t += "\r\n";
  // Two 3x3 matrices side by side, 36 + 6 + 36 columns to a row. Direct-space matrices get 4
  // decimals and reciprocal ones 6, hence the swapped digits for BL_M and BL_Minv.
  auto rows = [&](const CM::Mat3& m1, int d1, const CM::Mat3& m2, int d2) {
    for (int i = 0; i < 3; ++i) {
      std::string line;
      for (int j = 0; j < 3; ++j) line += write_F(m1[i][j], 12, d1);
      line += "      ";
      for (int j = 0; j < 3; ++j) line += write_F(m2[i][j], 12, d2);
      add(t, line);
    }
  };
  add(t, " => Direct and Reciprocal Metric Tensors:");
  add(t, "                   GD                                       GR");
  rows(c.GD, 4, c.GR, 6);
  t += "\r\n";
  add(t, c.Orth_Code == "A" ? " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   "
                            : " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   ");
  add(t, "     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix");
  add(t, "              Cr_Orth_cel                               Orth_Cr_cel  ");
  rows(c.Cr_Orth_cel, 4, c.Orth_Cr_cel, 6);
  t += "\r\n";
  add(t, "     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix");
  add(t, "                BL_M                                      BL_Minv  ");
  rows(c.BL_M, 6, c.BL_Minv, 4);
  return t;
}

}  // namespace TELK_Cell_Metrics
