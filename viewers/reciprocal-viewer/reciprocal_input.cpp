// The viewer's input file: structure, viewer keywords and the files they name.
#include <cmath>
#include <fstream>
#include <ostream>
#include <span>

#include "lib/io/diffractometer_geometry/diffractometer_geometry.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/refinement/structure_factors/structure_factors.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "viewers/reciprocal-viewer/reciprocal_state.h"

namespace quelvane {

namespace {

namespace SU = TELK_String_Utilities;
namespace RU = TELK_Reflections_Utilities;
using Lines = std::vector<std::string>;

// Carries no data, because fail() has already stored the text and the error flag. It is not
// derived from std::exception, so Read_Viewer_File catches it separately and adds no second
// message.
struct Failed {};  // unwinds the reader after a message

// Never returns, so the readers use it in the middle of a check without a return of their own.
// What was stored in the state before the failure stays there.
[[noreturn]] void fail(Viewer_State& s, const std::string& mess) {
  s.Messages.push_back(mess);
  s.Viewer_Error = -1;
  throw Failed{};
}

std::string lower(std::string t) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // letters outside ASCII can have.
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

// An empty string counts as blank too.
bool blank(const std::string& t) { return t.find_first_not_of(" \t\r") == std::string::npos; }

// Numbers of a keyword searched over the whole file.
int key_values(const Lines& f, const std::string& key, std::span<float> v) {
  // Each search begins again at the first line, so the keywords may stand in any order in the
  // file. Callers take a returned count of 0 as keyword not given.
  int ini = 1, iv = 0;
  std::array<int, 20> iw{};
  SU::Read_Key_Value(f, ini, static_cast<int>(f.size()), key, v, iw, iv);
  return iv;
}

std::string key_text(const Lines& f, const std::string& key) {
  int ini = 1;
  std::string t;
  SU::Read_Key_Str(f, ini, static_cast<int>(f.size()), key, t);
  return text::rtrim(t, " \r\t");
}

// Returns how many numbers the line holds; the readers use this count to tell line formats apart.
int numbers(const std::string& line, std::span<float> v) {
  std::array<int, 20> iw{};
  int n = 0;
  SU::GETNUM(line, v, iw, n);
  return n;
}

// A named data file's lines; blank names return false.
bool data_file(Viewer_State& s, const Lines& f, const std::string& key, std::string& name, Lines& out,
               const char* missing) {
  const std::string t = key_text(f, key);
  // Returns before name is touched. A file that isn't named is no error, while one that is named
  // but absent or empty ends the reading.
  if (blank(t)) return false;
  name = t;
  if (!platform::file_exists(name)) fail(s, missing);
  int n = 0;
  SU::Number_Lines(name, n);
  if (n <= 0) fail(s, "No lines could be read for " + name);
  // The vector gets its full size first, because the reading routine is given the number of lines
  // to fill.
  out.assign(static_cast<std::size_t>(n), std::string());
  SU::Reading_Lines(name, n, out);
  for (auto& l : out) l = text::rtrim(l, " \r\t");
  return true;
}

void read_cells(Viewer_State& s, const Lines& f) {
  s.N_Cells = 0;
  // Kept outside the loop, so that each search goes on where the last one ended instead of finding
  // the first CELL line again.
  int ini = 1;
  const int last = static_cast<int>(f.size());
  while (s.N_Cells < 3) {
    std::array<float, 20> v{};
    std::array<int, 20> iw{};
    int iv = 0;
    SU::Read_Key_Value(f, ini, last, "cell", v, iw, iv);
    if (iv == 0) break;  // no further CELL line, or a line without numbers
    if (iv != 6) fail(s, "The number of items for defining the Cell Parameters is wrong");
    ++s.N_Cells;
    // The first CELL line is only counted: the structure reader has already set cell 1. The second
    // and third lines fill Cells[1] and Cells[2].
    if (s.N_Cells > 1)
      TELK_Crystal_Metrics::Set_Crystal_Cell({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, s.Cells[s.N_Cells - 1]);
    if (ini >= last) break;
    ++ini;
  }
  if (s.N_Cells == 0) s.N_Cells = 1;  // the structure's cell is always cell 1
}

void read_resolution(Viewer_State& s, const Lines& f) {
  std::array<float, 20> v{};
  s.D_min = 1.0f;
  s.D_max = 50.0f;
  // The spelling d_min wins; dmin is looked up only when the first gives no number.
  if (key_values(f, "d_min", v) > 0 || key_values(f, "dmin", v) > 0) s.D_min = v[0];
  // Has to stand before the divisions below. Written as a negation, it also refuses NaN.
  if (!(s.D_min > 0.0f)) fail(s, "The value of D_MIN must be positive");
  for (int i = 0; i < 3; ++i) {
    // The limits form a cube around the origin in reciprocal space: D_min = 0.8 gives -1.25 to
    // 1.25 along each axis.
    s.Xyz_Limits[i] = -1.0f / s.D_min;
    s.Xyz_Limits[i + 3] = 1.0f / s.D_min;
  }
  s.Wavelength = 1.54056f;
  // The lambda keyword is consulted only when wave gives no number; without either, the default
  // above remains.
  const int nw = key_values(f, "wave", v);
  if (nw == 1) s.Wavelength = v[0];
  else if (nw > 1) fail(s, "Error reading the Wavelength");
  else if (key_values(f, "lambda", v) > 0) s.Wavelength = v[0];
}

// HKLFIL: h k l Fobs sigma, or h k l Fobs Fcalc sigma; blank lines skipped.
void read_hkl_file(Viewer_State& s, const Lines& f, std::vector<char>& five) {
  Lines hl;
  if (!data_file(s, f, "hklfil", s.Hkl_File, hl, "Reflection file not found. Please check it!")) return;
  RU::Reflection_List_Type list;
  // Runs parallel to list.Ref, one entry per reflection, and tells structure_factors() which of
  // them still need a calculated value.
  five.clear();
  int nline = 0;
  for (const auto& l : hl) {
    // Blank lines are counted as well, so the number in an error message matches the line in the
    // file.
    ++nline;
    if (blank(l)) continue;
    std::array<float, 20> v{};
    const int n = numbers(l, v);
    if (n != 5 && n != 6)
      fail(s, "Error reading " + s.Hkl_File + " at line " + std::to_string(nline) +
                  ": five or six numbers expected (h k l Fobs [Fcalc] sigma)");
    RU::Reflection_Type r;
    r.H = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2])};
    r.Fobs = v[3];
    r.Fc = n == 6 ? v[4] : 0.0f;
    // The fifth number changes its meaning with the count: in a line of five it is sigma, in a
    // line of six it is Fcalc and sigma comes sixth. With five, Fc stays 0 until
    // structure_factors() fills it.
    r.SFobs = n == 6 ? v[5] : v[4];
    // Depends on cell 1, so the structure must have been read before this file.
    r.S = RU::Hs_I(r.H, s.Cells[0]);
    list.Ref.push_back(r);
    five.push_back(n == 5);
  }
  if (list.Ref.empty()) fail(s, "No lines could be read for " + s.Hkl_File);
  list.NRef = static_cast<int>(list.Ref.size());
  // The list is handed over only when the whole file was good; a bad line leaves Ref_Obs
  // untouched.
  s.Ref_Obs = std::move(list);
  s.Ref_Obs_Read = true;
}

// Works in one of two ways: with a reflection file it completes the values that file lacks,
// otherwise it generates a list up to the resolution limit and calculates all of it. It needs the
// cell, space group, atoms, radiation and D_min in place.
void structure_factors(Viewer_State& s, const std::vector<char>& five) {
  namespace SF = TELK_Structure_Factors;
  // Without atoms nothing can be calculated, and five-number lines keep an Fc of 0.
  if (s.Atoms.Natoms <= 0) return;
  const std::string rad = s.Radiation;
  // The text is already lower case, and a fragment is enough: "neutrons" gives NUC, "electron"
  // gives ELE. Anything else, also an empty text, is taken as X-rays.
  s.Rad_Code = rad.find("neu") != std::string::npos    ? "NUC"
               : rad.find("elec") != std::string::npos ? "ELE"
                                                       : "XRA";
  if (s.Ref_Obs_Read) {
    // The wavelength is passed only for X-rays; the other two kinds get an empty optional.
    SF::Set_Scattering_Factors(s.Atoms, s.Rad_Code,
                               s.Rad_Code == "XRA" ? std::optional<float>(s.Wavelength) : std::nullopt);
    for (std::size_t i = 0; i < s.Ref_Obs.Ref.size(); ++i) {
      if (!five[i]) continue;  // six-number lines carry their own Fcalc
      auto& r = s.Ref_Obs.Ref[i];
      float sf2 = 0.0f;
      SF::Calc_Reflection_StrFactor('S', s.Rad_Code[0], r.H, r.S * r.S, s.Atoms, s.Space_Group, sf2);
      r.Fc = sf2;
    }
    // Leaves here because the generation below writes into Ref_Obs and would replace the observed
    // reflections.
    return;
  }
  // A sphere of radius 1/D_min: sin(theta)/lambda up to 1/(2 D_min).
  int nref = 0;
  RU::Hkl_Gen_Sxtal_List(s.Cells[0], s.Space_Group, 0.0001f, 0.5f / s.D_min, nref, s.Ref_Obs);
  if (RU::Refl_Err_Flag) fail(s, RU::Refl_Err_Text);
  // The flag belongs to the library and not to this call, so it is cleared first; an error left
  // from an earlier calculation would otherwise stop this file.
  SF::SF_Error = false;
  SF::Init_Structure_Factors(s.Ref_Obs, s.Atoms, s.Space_Group, s.Rad_Code);
  SF::Calc_Structure_Factors(s.Atoms, s.Space_Group, s.Ref_Obs, s.Rad_Code);
  if (SF::SF_Error) fail(s, text::rtrim(SF::SF_Error_Mess, " \r\t"));
}

void read_spot_file(Viewer_State& s, const Lines& f) {
  Lines sl;
  if (!data_file(s, f, "reffil", s.Ref_File, sl, "Reflection file not found. Please check it!")) return;
  // The busy cursor while the spots are read, off again also on failure.
  struct Busy_Cursor {
    const std::function<void(bool)>& busy;
    // The callback may be unset, so it is tested before both calls.
    explicit Busy_Cursor(const std::function<void(bool)>& b) : busy(b) { if (busy) busy(true); }
    ~Busy_Cursor() { if (busy) busy(false); }
  } cursor(s.Busy);
  std::vector<Obs_Spot_Type> spots;
  for (const auto& l : sl) {
    std::array<float, 20> v{};
    // Lines without exactly four numbers are passed over silently, so headings and remarks do no
    // harm here, unlike in the HKLFIL reader. Only a file with no valid line at all is an error.
    if (numbers(l, v) != 4) continue;
    Obs_Spot_Type o;
    o.H = {v[0], v[1], v[2]};
    o.Intensity = v[3];
    spots.push_back(o);
  }
  if (spots.empty()) fail(s, "No valid reflections information could be read for " + s.Ref_File);
  s.Obs_Spots = std::move(spots);
  // The spot count also serves as the record count; read_angle_file(), which runs later, replaces
  // it if an angle file is named.
  s.N_Angle_Recs = static_cast<int>(s.Obs_Spots.size());
}

void read_geometry(Viewer_State& s, const Lines& f) {
  std::array<float, 20> v{};
  s.Det_Distance = 0.0f;
  const int nd = key_values(f, "detsamp", v);
  if (nd == 1) s.Det_Distance = v[0];
  else if (nd > 1) fail(s, "Error reading the Distance between Detector and Sample");
  // The value -1 stands for no geometry given. It matters only if an angle file is named, since
  // read_angle_file() refuses it.
  s.Dif_Geom = -1;
  const int ng = key_values(f, "difgeom", v);
  if (ng == 1) s.Dif_Geom = static_cast<int>(v[0]);
  else if (ng > 1) fail(s, "Error reading the Diffractometer Geometry");
}

// Numbers per angle line and the slots they fill (0-based), by geometry.
struct Geometry_Layout {
  const char* name;
  std::vector<int> slots;
};
// The position in this table is the value of DIFGEOM, so the order must not change. The length of
// each slot list is also the count of numbers required per line.
const std::array<Geometry_Layout, 5> kLayouts{{{"bisecting geometry", {2, 3, 4}},
                                               {"4C+0D", {0, 2, 3, 4}},
                                               {"4C+2D", {0, 2, 3, 4, 5, 6}},
                                               {"NB+0D", {0, 1, 2}},
                                               {"NB+2D", {0, 1, 2, 5, 6}}}};

void read_angle_file(Viewer_State& s, const Lines& f) {
  Lines al;
  if (!data_file(s, f, "angfil", s.Ang_File, al, "Reflection file not found. Please check it!")) return;
  // Checked only once an angle file is known to be named, so a file without angles needs no
  // DIFGEOM.
  if (s.Dif_Geom < 0 || s.Dif_Geom > 5) fail(s, "Diffractometer Geometry not known!");
  std::vector<Angle_Record_Type> recs(al.size(), Angle_Record_Type{});
  // Geometry 5 has no layout here: its lines are not parsed, and each gets a default record.
  if (s.Dif_Geom <= 4) {
    const auto& lay = kLayouts[static_cast<std::size_t>(s.Dif_Geom)];
    for (std::size_t i = 0; i < al.size(); ++i) {
      std::array<float, 20> v{};
      // The count must match exactly, and a blank line, which holds no numbers, is an error too.
      if (numbers(al[i], v) != static_cast<int>(lay.slots.size()))
        fail(s, std::string("Error reading the angles for (") + lay.name + ") in " + s.Ang_File + " at line " +
                    std::to_string(i + 1));
      // For "NB+2D" the line's first three numbers go to slots 0 to 2 and the last two to slots 5
      // and 6; the slots between keep their default.
      for (std::size_t j = 0; j < lay.slots.size(); ++j) recs[i][static_cast<std::size_t>(lay.slots[j])] = v[j];
    }
  }
  s.Angle_Recs = std::move(recs);
  s.N_Angle_Recs = static_cast<int>(s.Angle_Recs.size());
  s.Angles_Mode = true;
}

// The psd_data block: from its first line to the end of the file.
void read_psd_block(Viewer_State& s, const Lines& f) {
  // The cut to 80 characters comes before the leading blanks are removed, so indentation uses up
  // part of the 80.
  auto first80 = [](const std::string& l) {
    std::string t = l.substr(0, 80);
    const auto b = t.find_first_not_of(" \t");
    return b == std::string::npos ? std::string() : t.substr(b);
  };
  std::size_t i = 0;
  for (; i < f.size(); ++i)
    if (text::rtrim(lower(first80(f[i])), " \r\t") == "psd_data") break;
  if (i == f.size()) return;
  Psd_Type& p = s.Psd;
  p = Psd_Type{};
  s.Psd_Read = true;
  // Begins after the psd_data line. Keywords that match none of the branches are ignored, so other
  // input may follow the block.
  for (++i; i < f.size(); ++i) {
    const std::string raw = first80(f[i]);
    // The lower-case copy is for matching only; the instrument name is taken from raw to keep its
    // capitals. Both have equal length, so positions agree.
    const std::string l = lower(raw);
    if (blank(l) || l[0] == '!' || l[0] == '#') continue;
    std::array<float, 20> v{};
    // Both numeric keywords take 12 characters, counting the blank that ends "pixel_mm_hv ", so
    // their numbers begin at the same position.
    const std::string tail = l.size() > 12 ? l.substr(12) : std::string();
    if (l.rfind("name_inst", 0) == 0) {
      std::string t = raw.size() > 9 ? raw.substr(9) : std::string();
      const auto b = t.find_first_not_of(" \t");
      p.Name = text::rtrim(b == std::string::npos ? std::string() : t.substr(b).substr(0, 12), " \r\t");
    } else if (l.rfind("nh_nv_pixels", 0) == 0) {
      if (numbers(tail, v) >= 2 && v[0] >= 1 && v[1] >= 1) {
        p.N_H = static_cast<int>(v[0]);
        p.N_V = static_cast<int>(v[1]);
      } else {
        // Missing counts, or counts below 1, bring back both defaults together, never one of them
        // alone.
        p.N_H = 640, p.N_V = 256;
      }
    } else if (l.rfind("pixel_mm_hv ", 0) == 0) {
      // The pixel sizes in millimetres; unreadable or not positive: the defaults.
      if (numbers(tail, v) >= 2 && v[0] > 0 && v[1] > 0) p.Pixel_H = v[0], p.Pixel_V = v[1];
      else p.Pixel_H = 2.5f, p.Pixel_V = 1.5625f;
    }
  }
  // The offsets of the block are always 0: the library's record takes them so.
  TELK_Diffractometer_Geometry::Set_Detector_Geometry(p.Offsets[2], p.Pixel_H, p.Pixel_V, p.N_H, p.N_V, p.Kind);
}

void read_ed_file(Viewer_State& s, const Lines& f) {
  const std::string t = key_text(f, "eldfil");
  if (blank(t)) return;
  s.Eld_File = t;
  std::ifstream in(s.Eld_File);
  // The stream is tested besides the file's existence, because a file can exist and still not
  // open.
  if (!platform::file_exists(s.Eld_File) || !in) fail(s, "Electron diffraction file not found. Please check it! (" + text::rtrim(s.Eld_File, " \r\t") + ")");
  Read_ED_File(s, in);
  if (s.Out) Write_ED_Planes(s, *s.Out);
  s.Elec_Mode = true;
  // Overrides whatever DIFGEOM said. The ED file is therefore read after read_geometry(), which
  // would reset the value, and before read_angle_file(), which acts on it.
  s.Dif_Geom = 5;
}

void banner(Viewer_State& s) {
  if (!s.Out) return;
  const std::string dash(49, '-');
  *s.Out << "\n" << dash << "\n-----  Output screen of the program Quelvane  -----\n" << dash << "\n\n";
}

// The order of the steps matters. The structure comes first because it supplies cell 1 and the
// lines searched for keywords; radiation, resolution and the reflection file must precede
// structure_factors(); the geometry must be settled before the angle file.
void read_all(Viewer_State& s) {
  namespace SFi = TELK_Structure_Files;
  banner(s);
  if (blank(s.Input_File)) {
    // A blank name sets the error flag but leaves no message.
    s.Viewer_Error = -1;
    return;
  }
  if (!platform::file_exists(s.Input_File)) fail(s, "The file " + s.Input_File + " does not exist");
  SFi::Line_List_Type fl;
  const std::string mode = "TKR";
  SFi::Init_Err_XtalFile();
  // Besides the structure, this returns the file's lines in fl, and the keyword readers below work
  // on those instead of reading the file again.
  SFi::Read_Xtal_Structure(s.Input_File, s.Cells[0], s.Space_Group, s.Atoms, &mode, nullptr, nullptr, &fl);
  if (SFi::Err_XtalFile) fail(s, text::rtrim(SFi::Err_XtalFile_Mess, " \r\t"));
  // Only the first nlines entries are used; the minimum protects against a count larger than the
  // vector.
  Lines f(fl.line.begin(), fl.line.begin() + std::min<std::size_t>(fl.line.size(), static_cast<std::size_t>(fl.nlines)));
  s.Title = key_text(f, "title");
  read_cells(s, f);
  // The LAUE keyword is a fallback, looked up only when the space group brought no Laue class.
  if (blank(s.Space_Group.Laue_Class)) s.Laue_Class = key_text(f, "laue").substr(0, 5);
  s.Radiation = lower(key_text(f, "radiation")).substr(0, 10);
  read_resolution(s, f);
  read_psd_block(s, f);
  std::vector<char> five;
  read_hkl_file(s, f, five);
  structure_factors(s, five);
  read_spot_file(s, f);
  read_geometry(s, f);
  read_ed_file(s, f);
  read_angle_file(s, f);
}

}  // namespace

// Builds a new state and copies over what shall survive, so a field added to Viewer_State is reset
// by a Close unless it is also copied here.
void Close_Viewer(Viewer_State& s) {
  Viewer_State fresh;
  fresh.Out = s.Out;
  fresh.Busy = s.Busy;
  // The ED planes and their parameters stay for the cell search.
  fresh.ED_Planes = s.ED_Planes;
  fresh.N_ED_Planes = s.N_ED_Planes;
  fresh.ED_Labels = s.ED_Labels;
  fresh.ED_Uvw = s.ED_Uvw;
  fresh.Camera_Constant = s.Camera_Constant;
  fresh.Length_Tolerance = s.Length_Tolerance;
  fresh.Angular_Tolerance = s.Angular_Tolerance;
  fresh.Max_Unindexed = s.Max_Unindexed;
  // Messages not yet shown to the user survive the reset.
  fresh.Messages = std::move(s.Messages);
  s = std::move(fresh);
}

// Reports through Viewer_Error and Messages and lets neither Failed nor a standard exception out.
// In contrast to Close_Viewer(), the ED planes are not carried over. After an error the state may
// be partly filled.
void Read_Viewer_File(Viewer_State& s) {
  // Every Open starts from a reset state: nothing of the previous file survives.
  Viewer_State fresh;
  fresh.Out = s.Out;
  fresh.Busy = s.Busy;
  fresh.Messages = std::move(s.Messages);
  // The name must be saved before the assignment below replaces the whole state, as read_all()
  // takes it from there.
  fresh.Input_File = s.Input_File;
  s = std::move(fresh);
  try {
    read_all(s);
  } catch (const Failed&) {
  } catch (const std::exception& ex) {
    // Reached by exceptions of the standard library or the called readers, such as a failed
    // allocation, for which no message has been stored yet.
    s.Messages.push_back(std::string("Error reading ") + s.Input_File + ": " + ex.what());
    s.Viewer_Error = -1;
  }
}

}  // namespace quelvane
