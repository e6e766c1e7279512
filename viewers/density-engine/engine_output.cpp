// The run listing and the binary density-map file.
#include <cstdint>
#include <cstring>
#include <sstream>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/symmetry/spacegroups/sg_settings.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "viewers/density-engine/quendal.h"

namespace Quendal {

namespace AT = TELK_Atoms;
using fortran_io::write_F;
using fortran_io::write_I;

namespace {

// Turns an Engine_State into two outputs: the text listing, built from titled blocks, and the
// bytes of the binary map. Write_Listing sets ShortTitle first, because box_header prints it above
// each block, and then picks the optional blocks from the counts and switches in the state.
// Binary_Map_Bytes writes its fields end to end without tags, so the order and width of its writes
// are the file format. Both paths merge atoms and peaks afresh when they need the combined list.
const char* const Map_Type_Names[] = {"Fourier Fo     ", "Fourier Fc     ", "Differ. (Fo-Fc)", "Patterson (Fo) ",
                                      "Patterson (Fc) ", "Fourier (A,B)  ", "Fourier (A,B)  "};

// Text s padded so that what follows starts at column col (counted from 1).
std::string to_column(std::string s, std::size_t col) {
  // For column 40 the text is filled to 39 characters. A longer text is not cut, so what follows
  // it moves right. The column must be at least 1, since the subtraction is unsigned.
  if (s.size() < col - 1) s.resize(col - 1, ' ');
  return s;
}

// The result is 80 characters wide. A title of 72 characters stays whole; one of 74 keeps its
// first 72, followed by three dots and five blanks.
void set_short_title(Engine_State& E) {
  const std::string t = text::rtrim(E.Title);
  std::string s = t.substr(0, std::min<std::size_t>(t.size(), 75));
  s.resize(80, ' ');
  if (t.size() > 72) s.replace(72, 8, "...     ");
  E.ShortTitle = s;
}

void box_header(const Engine_State& E, std::ostream& out, const std::string& title) {
  out << " !----\n"
      << " !----  QUENDAL  PROGRAM " << E.VersionLine << '\n'
      << title << '\n'
      << " !----  " << text::rtrim(E.ShortTitle) << '\n'
      << " !----\n"
      << " \n";
}

void files_block(const Engine_State& E, std::ostream& out) {
  box_header(E, out, " !----     Files Information");
  auto line = [&](const char* text, const std::string& name) { out << "       " << text << name << '\n'; };
  // Input names are printed if the file is on disk, while the output names below are printed
  // without looking.
  if (platform::file_exists(E.InputFile)) line("  Input Data:  ", E.InputFile);
  line(" Output Data:  ", E.ListingFile);
  if (platform::file_exists(E.ReflectionFile)) line(" HKL- F Data:  ", E.ReflectionFile);
  if (!E.AtomFile.empty() && platform::file_exists(E.AtomFile)) line("   Atom Data:  ", E.AtomFile);
  if (E.BinaryWanted) line(" Binary Data:  ", E.BinaryMapFile);
  if (E.ScanWanted) line("  Peaks Data:  ", E.PeaksFile);
  out << " \n";
}

void reflections_block(const Engine_State& E, std::ostream& out) {
  box_header(E, out, " !----     Structure factors list in the reflections file");
  out << "\n  LIST OF HKL AND STRUCTURE FACTORS READ FROM " << E.ReflectionFile << '\n'
      << "  " << std::string(69, '=') << " \n\n"
      << "        H   K   L     Obs-SFactor   Calc-SFactor      Phase    2sinTheta/Lambda\n";
  std::string s;
  for (const auto& f : E.Reflections) {
    s = "     " + write_I(f.H, 4) + write_I(f.K, 4) + write_I(f.L, 4) + "   " + write_F(f.Fo, 14, 5) +
        write_F(f.Fc, 14, 5) + write_F(f.Phase, 14, 3) + write_F(f.S, 16, 5);
    out << s << '\n';
  }
  out << "\n\n\n";
}

void distances_block(const Engine_State& E, std::ostream& out) {
  box_header(E, out, " !----     List of Distance/Angles (Atoms - Peaks)");
  AT::Atom_List_Type merged;
  AT::Merge_Atoms_Peaks(E.Cell, E.Atoms, E.PeaksFound, E.Peaks, E.SpaceGroup, merged);
  out << " \n"
      << "   In the following list <Chem> corresponds to the number of the peak that \n"
      << "   is close to a given atom, or to ** when no atom is close to the found peak\n";
  AT::Write_Atom_List(merged, 0, &out);
  out << " \n";
  // The error flag is global to the geometry library, so a mark left by an earlier call would be
  // reported here. A failure adds a warning to the listing and leaves E.ErrorFlag alone.
  TELK_Geometry_Calc::Err_Geometry = false;
  TELK_Geometry_Calc::Calc_Distances_Angles(E.DistMax, E.DistThird, E.Cell, E.SpaceGroup, merged, &out);
  if (TELK_Geometry_Calc::Err_Geometry)
    out << "\n" << TELK_Geometry_Calc::Err_Geometry_Mess << "\n WARNING: Further distance calculations suppressed! \n";
  out << " \n";
}

}  // namespace

void Write_Map_Summary(const Engine_State& E, std::ostream& out) {
  // FourierType counts from 1; a value outside 1 to 7 is shown as type 1, which keeps the table
  // index within 0 to 6.
  const int t = E.FourierType >= 1 && E.FourierType <= 7 ? E.FourierType : 1;
  const std::array<const char*, 3> n = {"Nx = ", "Ny = ", "Nz = "};
  const std::array<const char*, 3> d = {"Dx = ", "Dy = ", "Dz = "};
  const std::array<int, 3> g = {E.NX, E.NY, E.NZ};
  out << "       Type: " << Map_Type_Names[t - 1] << "\n \n";
  for (int a = 0; a < 3; ++a) {
    const std::string head = a == 0 ? "       Grid Dimensions:    " : std::string(27, ' ');
    // The step is a fraction of the cell edge: 64 points give 0.015625, printed with three
    // decimals. A size of 0 prints a step of 0 instead of dividing by it.
    const float step = g[a] > 0 ? 1.0f / static_cast<float>(g[a]) : 0.0f;
    out << to_column(head + n[a] + write_I(g[a], 4), 40) << d[a] << write_F(step, 6, 3) << '\n';
  }
  out << " \n       Reflections used: " << write_I(E.ReflectionsUsed, 8) << "\n \n";
  const std::array<const char*, 3> ax = {"H", "K", "L"};
  const std::array<int, 3> mx = {E.Hmax, E.Kmax, E.Lmax}, mn = {E.Hmin, E.Kmin, E.Lmin};
  for (int a = 0; a < 3; ++a)
    out << std::string(27, ' ') << ax[a] << " max = " << write_I(mx[a], 4) << "     " << ax[a]
        << " min = " << write_I(mn[a], 4) << "     \n";
  out << " \n"
      << to_column("       F000 = " + write_F(E.F000, 10, 3), 38) << "Scale = " << write_F(E.Scale, 10, 3) << "\n \n"
      << to_column("       Density Max: " + write_F(E.DensityMax, 12, 3), 38) << "Density Min: "
      << write_F(E.DensityMin, 12, 3) << '\n'
      << to_column("       Average Den: " + write_F(E.DensityMean, 12, 3), 38) << "  Sigma Den: "
      << write_F(E.DensitySigma, 12, 3) << '\n';
}

void Write_Listing(Engine_State& E, std::ostream& out) {
  E.ErrorFlag = false;
  // Must come before the first box_header, which would otherwise print an outdated short title.
  set_short_title(E);
  files_block(E, out);
  box_header(E, out, " !----     Cell parameters Information");
  TELK_Crystal_Metrics::Write_Crystal_Cell(E.Cell, &out);
  out << " \n";
  box_header(E, out, " !----     Space Group Information");
  TELK_Crystallographic_Symmetry::Write_SpaceGroup(E.SpaceGroup, &out);
  out << " \n";
  box_header(E, out, " !----     FFT Information");
  Write_Map_Summary(E, out);
  out << " \n";
  if (E.Atoms.Natoms > 0) {
    box_header(E, out, " !----     Atoms Information");
    AT::Write_Atom_List(E.Atoms, 0, &out);
    out << " \n";
  }
  if (E.PeaksFound > 0) {
    box_header(E, out, " !----     Scan Peaks Information");
    Write_Peaks_List(E, out);
    out << " \n";
  }
  // ListMode 1 asks for the atoms in the cell, 2 for the distances further down, and 3 for both.
  if ((E.ListMode == 1 || E.ListMode == 3) && E.Atoms.Natoms > 0) {
    box_header(E, out, " !----     Atoms List in the Unit Cell");
    AT::Atom_List_Type cell_atoms;
    AT::Atom_List_To_Cell(E.SpaceGroup, E.Atoms, cell_atoms, true);
    AT::Write_Atom_List(cell_atoms, 0, &out);
    out << " \n";
  }
  if (E.ListReflections) reflections_block(E, out);
  if (E.ListMode == 2 || E.ListMode == 3) distances_block(E, out);
}

// ---- Binary map ------------------------------------------------------------------

namespace {

struct Bytes {
  std::ostringstream& o;
  // Writes the low byte first on any host, so 3 becomes 03 00 00 00. The unsigned cast makes the
  // shifts work on the plain bit pattern of a negative value.
  void i4(std::int32_t v) {
    unsigned char b[4];
    for (int k = 0; k < 4; ++k) b[k] = static_cast<unsigned char>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xFFu);
    o.write(reinterpret_cast<const char*>(b), 4);
  }
  void r4(float v) {
    std::uint32_t u = 0;
    std::memcpy(&u, &v, 4);
    i4(static_cast<std::int32_t>(u));
  }
  // Fills a field of exactly n bytes, cutting or padding with blanks; no length is stored.
  void text(const std::string& s, std::size_t n) {
    std::string t = s.substr(0, std::min(n, s.size()));
    t.resize(n, ' ');
    o << t;
  }
};

}  // namespace

std::string Binary_Map_Bytes(Engine_State& E) {
  std::ostringstream o(std::ios::binary);
  Bytes b{o};
  b.text(E.Title, 80);
  b.text(Engine_Release, 5);
  TELK_Crystal_Metrics::Write_Bin_Crystal_Cell(E.Cell, o);
  TELK_Crystallographic_Symmetry::Write_Bin_SpaceGroup(E.SpaceGroup, o);
  AT::Write_Bin_Atom_List(E.Atoms, o);
  // Four names of 150 bytes, nine columns, the list mode and three distances make a block of 600 +
  // 36 + 4 + 12 = 652 bytes.
  for (const std::string* s : {&E.InputFile, &E.BinaryMapFile, &E.ReflectionFile, &E.AtomFile}) b.text(*s, 150);
  for (int c : {E.ColH, E.ColK, E.ColL, E.ColFo, E.ColFc, E.ColSigma, E.ColPhase, E.ColA, E.ColB}) b.i4(c);
  b.i4(E.ListMode);
  b.r4(E.DistMin);
  b.r4(E.DistMax);
  b.r4(E.DistThird);
  // Without a scan the stored count is 0 and the merged list at the end is left out, so a reader
  // can tell from this count whether a list follows the map.
  const int P = E.ScanWanted ? E.PeaksFound : 0;
  b.r4(E.F000);
  b.r4(E.Scale);
  b.i4(E.FourierType);
  b.r4(E.Smin);
  b.r4(E.Smax);
  b.r4(E.SigmaCut);
  b.i4(P);
  b.i4(E.NX);
  b.i4(E.NY);
  b.i4(E.NZ);
  b.r4(E.DensityMin);
  b.r4(E.DensityMax);
  for (const auto& g : E.Grid) {
    b.r4(g[0]);
    b.r4(g[1]);
  }
  for (float s : E.GridStep) b.r4(s);
  b.r4(E.DensityMean);
  b.r4(E.DensitySigma);
  // No length precedes the density; a reader derives it from NX, NY and NZ, so Rho must hold
  // exactly their product.
  for (float v : E.Rho.v) b.r4(v);
  if (P > 0) {
    AT::Atom_List_Type merged;
    AT::Merge_Atoms_Peaks(E.Cell, E.Atoms, E.PeaksFound, E.Peaks, E.SpaceGroup, merged);
    AT::Write_Bin_Atom_List(merged, o);
  }
  return o.str();
}

void Write_Binary_Map(Engine_State& E) {
  E.ErrorFlag = false;
  std::string err;
  // The bytes are complete in memory before the file is touched; a failed replacement is reported
  // with the path and its cause.
  if (!platform::replace_file(E.BinaryMapFile, Binary_Map_Bytes(E), &err))
    Engine_Error(E, "Opening the Binary File: " + E.BinaryMapFile + " (" + err + ")");
}

}  // namespace Quendal
