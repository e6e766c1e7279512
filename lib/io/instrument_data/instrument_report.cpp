// The current instrument written out (report or definition-file form) and
// a new orientation written into its definition file.
#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "lib/io/instrument_data/instrument_data.h"
#include "lib/io/instrument_data/instrument_data_detail.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace TELK_Instrument_Data {

namespace {

using detail::set_error;
using fortran_io::write_F;
using fortran_io::write_I;

std::string pad(const std::string& s, std::size_t w) { return text::fit(s, w); }

// Decides in both output forms whether a wavelength band is written, and in the file form whether
// UBMAT and DET_ALPHAS are left out. The match is case-sensitive, as in the reader's own test for
// default efficiencies.
bool is_laue(const Diffractometer_Type& I) { return I.Geom.find("Laue") != std::string::npos; }

// Puts E1, E2 and E3 in the columns, the same layout the reader builds from SETTING. Both must
// agree, since both matrices go to Set_Instrm_Orientation.
Mat3 setting_of(const Diffractometer_Type& I) {
  Mat3 m{};
  for (int i = 0; i < 3; ++i)
    m[static_cast<std::size_t>(i)] = {I.E1[static_cast<std::size_t>(i)], I.E2[static_cast<std::size_t>(i)],
                                      I.E3[static_cast<std::size_t>(i)]};
  return m;
}

template <size_t N, size_t M>
void motor_lines(std::ostream& o, int n, const std::array<std::string, N>& names,
                 const std::array<std::array<float, 2>, M>& lim, const std::array<float, M>& off, int indent,
                 int w, int d, int wo, int dof) {
  // The count is capped at the array size M, so a larger n cannot run past the limits and offsets;
  // zero or less writes nothing. The first width and decimals apply to both limits, the second
  // pair to the offset.
  for (int j = 0; j < std::min<int>(n, static_cast<int>(M)); ++j)
    o << std::string(static_cast<std::size_t>(indent), ' ') << pad(names[static_cast<std::size_t>(j)], 12)
      << write_F(lim[static_cast<std::size_t>(j)][0], w, d) << write_F(lim[static_cast<std::size_t>(j)][1], w, d)
      << write_F(off[static_cast<std::size_t>(j)], wo, dof) << "\n";
}

// The readable form. It draws on two globals: the instrument's description from Current_Instrm,
// and the matrices and wavelength from Current_Orient. Its labels are not the reader's keywords,
// so this text does not serve as a definition file; file_form writes that.
void report(std::ostream& o) {
  const auto& I = Current_Instrm;
  const std::string dash = " ---------------------------------------------------------------------------";
  const std::string u = " " + pad(I.Dist_Units, 4);
  o << dash << "\n"
    << " ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---\n"
    << dash << "\n \n";
  o << "        INFO: " << pad(I.Instrm_Info, 80) << "\n"
    << "        NAME: " << pad(I.Name, 12) << "\n"
    << "        GEOM: " << pad(I.Geom, 15) << "\n"
    << "    BL_FRAME: " << pad(I.Bl_Frame, 6) << "\n"
    << "  DIST_UNITS: " << pad(I.Dist_Units, 4) << "\n"
    << "  ANGL_UNITS: " << pad(I.Angl_Units, 4) << "\n"
    << "    DET_TYPE: " << pad(I.Det_Type, 30) << "\n"
    << "  DIST_SDETR: " << write_F(I.Dist_Det, 8, 3) << u << "\n";
  if (is_laue(I))
    o << "  LAMBDA_MIN: " << write_F(I.Wave_Min, 8, 3) << " Angstroms\n"
      << "  LAMBDA_MAX: " << write_F(I.Wave_Max, 8, 3) << " Angstroms\n";
  o << "  HORIZ_SIZE: " << write_F(I.Horiz_Size, 8, 3) << u << "\n"
    << "   VERT_SIZE: " << write_F(I.Vert_Size, 8, 3) << u << "\n"
    << "   ANODE_GAP: " << write_F(I.Anode_Gap, 8, 3) << u << "\n"
    << " CATHODE_GAP: " << write_F(I.Cathode_Gap, 8, 3) << u << "\n"
    << "  HORIZ_PXEL: " << write_I(I.Horiz_Pixels, 5) << "\n"
    << "   VERT_PXEL: " << write_I(I.Vert_Pixels, 5) << "\n";
  if (I.Num_Ang > 0) {
    o << "  NUMBER_ANG: " << write_I(I.Num_Ang, 5) << "\n"
      << "  Names of Angular Motors, Limits (Min-Max) and Offsets:   \n";
    motor_lines(o, I.Num_Ang, I.Ang_Names, I.Ang_Limits, I.Ang_Offsets, 9, 9, 3, 9, 3);
  }
  if (I.Num_Disp > 0) {
    o << "  NUMBER_DISP: " << write_I(I.Num_Disp, 5) << "\n"
      << "  Names of Displacement Motors, Limits (Min-Max) and Offsets:   \n";
    motor_lines(o, I.Num_Disp, I.Disp_Names, I.Disp_Limits, I.Disp_Offsets, 9, 9, 3, 9, 3);
  }
  o << "  DET_OFFSET: ";
  for (float v : I.Det_Offsets) o << write_F(v, 8, 2);
  o << "\n";
  // Pointers let one loop print the three separate vectors under numbered labels.
  const Vec3* e[3] = {&I.E1, &I.E2, &I.E3};
  for (int k = 0; k < 3; ++k) {
    o << "   e" << k + 1 << "_COMPNT: ";
    for (float v : *e[k]) o << write_F(v, 8, 3);
    o << "\n";
  }
  o << " \n       ORIENTATION MATRIX  UB                       INVERSE OF UB-MATRIX\n" << dash << "\n \n";
  // Each output line carries the same row of both matrices, UB with six decimals and its inverse
  // with five.
  for (int i = 0; i < 3; ++i) {
    o << "  ";
    for (float v : Current_Orient.UB[static_cast<std::size_t>(i)]) o << write_F(v, 11, 6);
    o << "        ";
    for (float v : Current_Orient.UB_Inv[static_cast<std::size_t>(i)]) o << write_F(v, 11, 5);
    o << "\n";
  }
  o << " \n";
  // A Laue instrument has shown its band above instead of this single wavelength.
  if (!is_laue(I)) o << "  WAVELENGTH:" << write_F(Current_Orient.Wave, 8, 4) << " angstroms\n";
}

// Writes the keywords that Read_Current_Instrm understands, in an order it can use: DIM_XY before
// DET_ALPHAS, and the motor counts before their limits. Values come back rounded to the decimals
// written here.
void file_form(std::ostream& o) {
  const auto& I = Current_Instrm;
  const bool laue = is_laue(I);
  o << "INFO " << pad(I.Instrm_Info, 80) << "\n"
    << "NAME " << pad(I.Name, 12) << "\n"
    << "GEOM " << write_I(I.Geom_Code, 3) << "  " << pad(I.Geom, 15) << "\n"
    << "BLFR " << pad(I.Bl_Frame, 6) << "\n"
    << "DIST_UNITS " << pad(I.Dist_Units, 4) << "\n"
    << "ANGL_UNITS " << pad(I.Angl_Units, 4) << "\n";
  // A type that already names its "ipsd" number is written as it stands,
  // so that the file reads back to the same type.
  if (I.Det_Type.find("ipsd") != std::string::npos)
    o << "DET_TYPE " << text::rtrim(I.Det_Type) << "\n";
  else
    o << "DET_TYPE " << text::rtrim(I.Det_Type) << " ipsd " << write_I(I.Det_Kind, 3) << "\n";
  o << "DIST_DET " << write_F(I.Dist_Det, 8, 3) << "\n";
  // With their colon these keys match no keyword, so the reader passes over them. The band is read
  // back from WAVE_LIMITS below.
  if (laue) {
    o << "LAMBDA_MIN: " << write_F(I.Wave_Min, 8, 3) << "\n"
      << "LAMBDA_MAX: " << write_F(I.Wave_Max, 8, 3) << "\n";
  }
  o << "DIM_XY " << write_F(I.Horiz_Size, 8, 3) << write_F(I.Vert_Size, 8, 3) << write_I(I.Horiz_Pixels, 5)
    << write_I(I.Vert_Pixels, 5) << "\n"
    << "GAPS_DET " << write_F(I.Anode_Gap, 8, 4) << write_F(I.Cathode_Gap, 8, 4) << "\n"
    << "WAVE " << write_F(Current_Orient.Wave, 8, 5) << "\n";
  // The limits after WAVE, which would set both to one value when read back.
  if (laue) o << "WAVE_LIMITS " << write_F(I.Wave_Min, 8, 3) << write_F(I.Wave_Max, 8, 3) << "\n";
  // One row to a line directly under the key, as the reader expects. Without UBMAT, reading a Laue
  // file back sets no orientation.
  if (!laue) {
    o << "UBMAT\n";
    for (const auto& r : Current_Orient.UB) {
      for (float v : r) o << write_F(v, 14, 9);
      o << "\n";
    }
  }
  o << "SETTING ";
  // All nine components go on the keyword's own line, e1 first, because the reader takes them from
  // that one line.
  for (const Vec3* e : {&I.E1, &I.E2, &I.E3})
    for (float v : *e) o << write_F(v, 6, 1);
  o << "\n"
    << "NUM_ANG  " << write_I(I.Num_Ang, 4) << "\n"
    << "NUM_DISP " << write_I(I.Num_Disp, 4) << "\n"
    << "ANG_LIMITS\n";
  motor_lines(o, I.Num_Ang, I.Ang_Names, I.Ang_Limits, I.Ang_Offsets, 6, 8, 2, 10, 4);
  if (I.Num_Disp > 0) {
    o << "DISP_LIMITS\n";
    motor_lines(o, I.Num_Disp, I.Disp_Names, I.Disp_Limits, I.Disp_Offsets, 6, 8, 2, 10, 4);
  }
  o << "DET_OFF ";
  for (float v : I.Det_Offsets) o << write_F(v, 10, 4);
  o << "\n";
  // Beyond 512 pixels either way the table is left out, and a file read back without it gets
  // efficiencies of 1.
  if (!laue && I.Horiz_Pixels <= 512 && I.Vert_Pixels <= 512) {
    o << "DET_ALPHAS\n";
    for (int y = 0; y < I.Vert_Pixels; ++y) {
      std::string line;
      for (int x = 0; x < I.Horiz_Pixels; ++x) {
        // Pixels outside the stored efficiencies are written as zero, so every row has its full
        // number of values even when Alphas is smaller than the detector or empty.
        const float a = x < I.Alphas.rows() && y < I.Alphas.cols() ? I.Alphas(x, y) : 0.0f;
        fortran_io::append_F(line, a, 8, 4);
      }
      o << line << "\n";
    }
  }
}

// The blank test must come first: it ensures that l[0] exists when the other two run.
bool comment_or_blank(const std::string& l) {
  return text::strip(l).empty() || l[0] == '!' || l[0] == '#';
}

}  // namespace

void Write_Current_Instrm_Data(std::ostream* unit, const bool* file_form_wanted) {
  std::ostream& o = unit ? *unit : std::cout;
  if (file_form_wanted) {
    file_form(o);
  } else {
    report(o);
  }
}

// Rewrites the WAVE line and the three rows under UBMAT, keeps every other byte of the file, and
// passes the new orientation to Set_Instrm_Orientation. The file is fully checked and backed up
// before anything changes. Failures are reported through the module error.
void Update_Current_Instrm_UB(const std::string& file_name, const Mat3& ub, float wave) {
  // The setting vectors come from Current_Instrm, not from the file being updated, so an
  // instrument must have been read first.
  if (!Current_Instrm_Set) return set_error(" Current Instrument not set! (call subroutine: Read_Current_Instrm) ");
  const std::string name = text::strip(file_name);
  // Binary mode keeps CRLF ends as they are, so they can be written back unchanged.
  std::ifstream in(name, std::ios::binary);
  if (!in) return set_error("Error opening the file: " + name + " => ZERO lines found!");
  const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  if (old.empty()) return set_error("Error opening the file: " + name + " => ZERO lines found!");
  // Lines kept whole with their own ends.
  std::vector<std::string> lines;
  // Each piece includes its newline, and a last line without one runs to the end of the text.
  // "A\r\nB" becomes "A\r\n" and "B", so joining the pieces gives back the same bytes.
  for (std::size_t b = 0; b < old.size();) {
    const std::size_t e = old.find('\n', b);
    const std::size_t next = e == std::string::npos ? old.size() : e + 1;
    lines.push_back(old.substr(b, next - b));
    b = next;
  }
  // Length of a line without its end characters: 8 for "WAVE 1.5\r\n".
  auto body = [](const std::string& l) {
    std::size_t e = l.size();
    while (e > 0 && (l[e - 1] == '\n' || l[e - 1] == '\r')) --e;
    return e;
  };
  int wave_line = -1, ub_line = -1;
  // Stops once both keys are found; until then a repeated key moves the index to its later line.
  for (int i = 0; i < static_cast<int>(lines.size()) && (wave_line < 0 || ub_line < 0); ++i) {
    const std::string l = lines[static_cast<std::size_t>(i)].substr(0, body(lines[static_cast<std::size_t>(i)]));
    if (comment_or_blank(l)) continue;
    // The whole first word is compared, so WAVE_LIMITS, cut to WAVE_LIMIT, is not taken for WAVE.
    const std::string key = text::upper(l.substr(0, l.find(' '))).substr(0, 10);
    if (key == "WAVE") wave_line = i;
    if (key == "UBMAT") ub_line = i;
  }
  if (wave_line < 0) return set_error("Error updating the file: " + name + ": no WAVE line");
  if (ub_line < 0) return set_error("Error updating the file: " + name + ": no UBMAT line");
  // The last row has index ub_line + 3. With UBMAT at index 10 the file needs at least 14 lines.
  if (ub_line + 3 >= static_cast<int>(lines.size()))
    return set_error("Error updating the file: " + name + ": fewer than three lines after UBMAT");
  std::string error;
  // The backup takes the text as read, before any change. If it cannot be written, both the file
  // and the orientation in memory are left alone.
  if (!platform::replace_file(name + ".bak", old, &error))
    return set_error("Error opening the backup file: " + name + ".bak");
  // Changes only the text of a line; its own end, or the lack of one, is carried over.
  auto replace_body = [&](int i, const std::string& text_) {
    std::string& l = lines[static_cast<std::size_t>(i)];
    l = text_ + l.substr(body(l));
  };
  {
    // w refers to the line being replaced, but the new text is built in full before replace_body
    // assigns it. With a wavelength of 1.2, "WAVE 1.54" keeps "WAVE " and gains "   1.20000";
    // anything after the first blank is dropped. A bare key gets a blank added.
    const std::string& w = lines[static_cast<std::size_t>(wave_line)];
    const auto blank = w.find(' ');
    replace_body(wave_line, w.substr(0, blank == std::string::npos ? body(w) : blank + 1) +
                                (blank == std::string::npos ? " " : "") + write_F(wave, 10, 5));
  }
  for (int r = 0; r < 3; ++r) {
    std::string row;
    for (float v : ub[static_cast<std::size_t>(r)]) row += write_F(v, 12, 7);
    replace_body(ub_line + 1 + r, row);
  }
  const Mat3 setting = setting_of(Current_Instrm);
  // The flag is cleared so that an error raised by this call can be told from one already pending.
  // Afterwards it is set if either was.
  const bool before = Err_Instrument_Data;
  Err_Instrument_Data = false;
  Set_Instrm_Orientation(wave, ub, &setting);
  const bool singular = Err_Instrument_Data;
  Err_Instrument_Data = before || singular;
  std::string out;
  for (const auto& l : lines) out += l;
  // A singular matrix does not stop the write. Its message is set last, and a failed write returns
  // first with its own.
  if (!platform::replace_file(name, out, &error)) return set_error("Error updating the file: " + name);
  if (singular) set_error("Singular UB or Setting Matrix");
}

}  // namespace TELK_Instrument_Data
