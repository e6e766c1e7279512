// CIF structure writer (submission forms and structural data) and the CIF
// powder-profile block.
#include <cmath>
#include <exception>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_writers/cif_forms.h"
#include "lib/io/structure_writers/structure_writers.h"
#include "lib/io/structure_writers/writers_detail.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/operator_text.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/written_symbol.h"
#include "platform/os.h"

namespace TELK_Structure_Files {

namespace {

using TELK_Crystal_Metrics::Cell_Type;
using TELK_Crystallographic_Symmetry::Space_Group_Type;
using writers_detail::fixed;
using writers_detail::strip;

// Composes CIF text and writes it to disk: a structure file, optionally wrapped in the submission
// form sections, and a separate powder profile block. Both public writers build the whole text in
// a string first and hand it over in one call, so an error during composing leaves the target file
// untouched. structure_part produces the symmetry, cell and atom loops and calls the form routines
// in between, in the order of the form's sections. Failures are reported through the Err_XtalFile
// globals, which this code sets but does not clear, so a caller that tests them resets them
// beforehand.
constexpr double Eight_Pi2 = 78.95683520871486;

// Formats a value with its standard deviation through SetNum_Std in a field of 30. A negative
// value without deviation is formatted as its magnitude and the sign put back in front: -0.25 is
// set as 0.25 and returned with a leading minus. With a nonzero deviation the sign goes through
// the engine.
std::string num_std(float v, float s) {
  std::string t;
  // a negative value keeps the digits of its magnitude (the engine's
  // fixed width would spend one on the sign)
  if (v < 0.0f && s == 0.0f) {
    TELK_String_Utilities::SetNum_Std(-v, s, t, 30);
    return "-" + strip(t);
  }
  TELK_String_Utilities::SetNum_Std(v, s, t, 30);
  return text::rtrim(t);
}

// Blank-padded to at least n characters, never cut.
std::string padded(std::string s, std::size_t n) {
  if (s.size() < n) s.resize(n, ' ');
  return s;
}

// The type symbol of a site: its scattering symbol, else its element.
std::string type_symbol(const TELK_Atoms::Atom_Type& at) {
  // Only the first four characters of the scattering symbol count; a blank symbol falls back to
  // the element.
  const std::string s = strip(at.Sfac_Symbol.substr(0, 4));
  return s.empty() ? strip(at.Chem_Symbol) : s;
}

// A CIF value: "?" when missing, quoted when it holds blanks or begins as a
// CIF token cannot.
std::string cif_value(std::string_view text) {
  const std::string t = strip(std::string(text));
  if (t.empty()) return "?";
  const bool plain = t.find_first_of(" \t") == std::string::npos && std::string("_#$'\"[];").find(t[0]) == std::string::npos;
  if (plain) return t;
  // Inside a quoted CIF value the quote character closes the value only when a blank follows it,
  // so single quotes serve unless the text holds a quote and a blank, or ends in a quote. The text
  // P 1 becomes 'P 1', while O1' has no blank and an ordinary first letter and was already
  // returned bare.
  return (t.find("' ") == std::string::npos && t.back() != '\'') ? "'" + t + "'" : "\"" + t + "\"";
}

// A symbol of the record quoted, '' when blank or when it only says that
// the group has none (the operators then stand alone).
std::string group_symbol(std::string_view symbol) {
  const std::string t = strip(std::string(symbol));
  return t.empty() || TELK_String_Utilities::L_Case(t) == "unknown" ? std::string("''") : cif_value(t);
}

void set_open_error(const std::string& file) {
  Err_XtalFile = true;
  Err_XtalFile_Mess = ("Error opening the file: " + file).substr(0, 150);
}

// The result is also recorded in the error globals, and the callers in this file rely on that
// rather than on the returned value.
bool write_text_file(const std::string& file, const std::string& text) {
  std::string why;
  if (!platform::replace_file(file, text, &why)) {
    set_open_error(file);
    return false;
  }
  return true;
}

std::string sep(int n = 77) { return "#" + std::string(static_cast<std::size_t>(n), '='); }

void section_head(std::string& o, const std::string& heading) {
  o += " \n" + sep() + "\n \n" + heading + "\n \n";
}

// The six U terms (and deviations) of an anisotropic atom.
void aniso_u(const TELK_Atoms::Atom_Type& at, const Cell_Type& cell, TELK_Crystal_Metrics::Tensor6& u,
             TELK_Crystal_Metrics::Tensor6& su) {
  // The type is compared in lower case on four characters. Betas need the cell because they
  // contain the reciprocal lengths; B terms differ from U by a constant factor only. Any other
  // type is taken to be U already and copied. The deviations go through the same conversion as the
  // values.
  const std::string kind = TELK_String_Utilities::L_Case(fixed(at.Aniso_Type, 4));
  if (kind == "beta") {
    u = TELK_Crystal_Metrics::Convert_Betas_U(at.Aniso, cell);
    su = TELK_Crystal_Metrics::Convert_Betas_U(at.Aniso_Sigma, cell);
  } else if (kind == "b_ij") {
    u = TELK_Crystal_Metrics::Convert_B_U(at.Aniso);
    su = TELK_Crystal_Metrics::Convert_B_U(at.Aniso_Sigma);
  } else {
    u = at.Aniso;
    su = at.Aniso_Sigma;
  }
}

// Labels as written: a label already used (SHELX residues repeat theirs)
// gets "_2", "_3"... so that the anisotropic rows find their site again.
std::vector<std::string> unique_labels(const TELK_Atoms::Atom_List_Type& A, int nat) {
  std::vector<std::string> out;
  std::set<std::string> used;
  auto key = [](const std::string& l) { return TELK_String_Utilities::U_Case(l); };
  // The original labels are gathered before any new one is made, so that an invented suffix cannot
  // take the label of an atom further down the list.
  for (int i = 0; i < nat; ++i) used.insert(key(strip(A.Atoms[static_cast<std::size_t>(i)].Label)));
  std::set<std::string> taken;
  for (int i = 0; i < nat; ++i) {
    const std::string l = strip(A.Atoms[static_cast<std::size_t>(i)].Label);
    std::string w = l;
    // Compared without regard to case. With the labels C1, C1, C1_2 the first stays C1; the second
    // tries C1_2, finds it among the originals and becomes C1_3; the third keeps C1_2. An original
    // label is rejected only when an earlier atom already took it.
    for (int n = 2; taken.count(key(w)) || (w != l && used.count(key(w))); ++n) w = l + "_" + std::to_string(n);
    taken.insert(key(w));
    out.push_back(w);
  }
  return out;
}

// Writes sections 6 to 9. Kinds 0 and 1 add the form text after the cell volume; any other kind
// leaves the bare data. any_aniso is an output, set on the early return as well as at the normal
// end.
void structure_part(std::string& o, int kind, const Cell_Type& cell, const Space_Group_Type& spg,
                    const TELK_Atoms::Atom_List_Type& A, bool& any_aniso) {
  // Symmetry
  o += "_symmetry_cell_setting               ?\n";
  o += "_symmetry_space_group_name_H-M       " + group_symbol(TELK_Crystallographic_Symmetry::Written_HM_Symbol(spg)) + "\n";
  o += "_symmetry_space_group_name_Hall      " + group_symbol(spg.Hall_Symbol) + "\n";
  o += " \nloop_\n    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'\n";
  // The smaller of the two counts bounds the loop, so a multiplicity larger than the list of
  // stored symbols does not index past its end.
  const int nops = std::min<int>(spg.General_Multip, static_cast<int>(spg.SymopSymb.size()));
  for (int i = 0; i < nops; ++i) o += "'" + text::cif_operator_text(text::rtrim(spg.SymopSymb[static_cast<std::size_t>(i)])) + "'\n";
  if (nops < 1) o += "'x,y,z'\n";  // a loop needs a value; no group given means P 1
  o += " \n";
  // Cell
  static const char* names[6] = {"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                                 "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  for (int i = 0; i < 6; ++i) {
    const float v = i < 3 ? cell.Cell_Len[i] : cell.Cell_Ang[i - 3];
    const float s = i < 3 ? cell.Len_Sigma[i] : cell.Ang_Sigma[i - 3];
    // The name is padded to column 37, and the number loses the blanks of its wide field so that
    // the values line up on the left.
    o += fixed(names[i], 37) + strip(num_std(v, s)) + "\n";
  }
  o += fixed("_cell_volume", 31) + fortran_io::write_F(cell.Cell_Vol, 14, 4) + "\n";
  if (kind == 0 || kind == 1) cif_forms::cell_rest(o, kind);
  if (kind == 0 || kind == 1) {
    cif_forms::experimental(o, kind);
    cif_forms::refinement(o, kind);
  }

  // Atom sites; a loop needs a row, so a structure without atoms has none
  section_head(o, "# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS");
  if (std::min<int>(A.Natoms, static_cast<int>(A.Atoms.size())) < 1) {
    any_aniso = false;
    o += "# (no atoms)\n";
    return;
  }
  o += "loop_\n";
  o += "    _atom_site_label\n    _atom_site_fract_x\n    _atom_site_fract_y\n    _atom_site_fract_z\n";
  o += "    _atom_site_U_iso_or_equiv\n    _atom_site_occupancy\n";
  o += fixed("    _atom_site_adp_type", 37) + "# Not in version 2.0.1\n";
  o += "    _atom_site_type_symbol\n";

  const int nat = std::min<int>(A.Natoms, static_cast<int>(A.Atoms.size()));
  // occupancies as the file gave them: the site factor m/M taken off
  std::vector<double> occ(static_cast<std::size_t>(std::max(nat, 0))), socc(occ.size());
  const double M = spg.General_Multip;
  for (int i = 0; i < nat; ++i) {
    const auto& at = A.Atoms[static_cast<std::size_t>(i)];
    // Occ holds the chemical occupancy times m/M, so dividing restores the former: with Mult 4, M
    // 8 and Occ 0.5 the factor is 0.5 and the written occupancy 1. A Mult of 0 divides by zero,
    // which gives an infinity or NaN here and is turned into a question mark when the row is
    // written.
    const double f = static_cast<double>(at.Mult) / M;
    occ[static_cast<std::size_t>(i)] = at.Occ / f;
    socc[static_cast<std::size_t>(i)] = at.Occ_Sigma / f;
  }
  // Made once and used by both loops below, because the anisotropic rows refer to the sites by
  // exactly these labels.
  const std::vector<std::string> labels = unique_labels(A, nat);
  any_aniso = false;
  for (int i = 0; i < nat; ++i) {
    const auto& at = A.Atoms[static_cast<std::size_t>(i)];
    std::string row = " " + cif_value(labels[static_cast<std::size_t>(i)]);
    for (int k = 0; k < 3; ++k) row += " " + num_std(at.Coord[k], at.Coord_Sigma[k]);
    // Five letters decide the thermal type. A type that is neither of the two below keeps the
    // question mark for U and the point for its kind.
    const std::string therm = TELK_String_Utilities::L_Case(fixed(at.Therm_Type, 5));
    std::string adp = ".";
    std::string utext = "?";
    if (therm == "isotr") {
      // B equals 8 pi squared times U, so a Biso of 0.79 is written as a U of about 0.0100; the
      // deviation scales alike.
      utext = num_std(static_cast<float>(at.Biso / Eight_Pi2), static_cast<float>(at.Biso_Sigma / Eight_Pi2));
      adp = "Uiso";
    } else if (therm == "aniso") {
      TELK_Crystal_Metrics::Tensor6 u{}, su{};
      aniso_u(at, cell, u, su);
      // The deviation is passed as zero, so the equivalent value carries none even when the six
      // terms have theirs.
      utext = num_std(TELK_Crystal_Metrics::U_Equiv(cell, u), 0.0f);  // a third of the trace in the metric
      adp = "Uani";
      any_aniso = true;
    }
    row += " " + utext;
    const double o_i = occ[static_cast<std::size_t>(i)], s_i = socc[static_cast<std::size_t>(i)];
    // A zero divisor or a site multiplicity of 0 leaves no meaningful occupancy.
    if (std::isfinite(o_i) && std::isfinite(s_i))
      row += " " + num_std(static_cast<float>(o_i), static_cast<float>(s_i));
    else
      row += " ?";
    row += " " + adp + " " + padded(cif_value(type_symbol(at)), 4);
    o += row + "\n";
  }
  // The header is written only when at least one row will follow it, since a CIF loop without
  // values is not valid.
  if (any_aniso) {
    o += " \nloop_\n";
    for (const char* n : {"_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
                          "_atom_site_aniso_U_33", "_atom_site_aniso_U_12", "_atom_site_aniso_U_13",
                          "_atom_site_aniso_U_23", "_atom_site_aniso_type_symbol"})
      o += std::string("    ") + n + "\n";
    for (int i = 0; i < nat; ++i) {
      const auto& at = A.Atoms[static_cast<std::size_t>(i)];
      // Must stay the same test as in the site loop, which decided whether this loop is opened at
      // all.
      if (TELK_String_Utilities::L_Case(fixed(at.Therm_Type, 5)) != "aniso") continue;
      TELK_Crystal_Metrics::Tensor6 u{}, su{};
      aniso_u(at, cell, u, su);
      std::string row = " " + cif_value(labels[static_cast<std::size_t>(i)]);
      // The tensor is written in its stored order, so the names in the header above have to follow
      // that order: 11, 22, 33, 12, 13, 23.
      for (int k = 0; k < 6; ++k) row += " " + num_std(u[k], su[k]);
      row += "  " + padded(cif_value(type_symbol(at)), 4);
      o += row + "\n";
    }
  }
}

}  // namespace

// Code 0 gives the single-crystal form, 1 the powder form, and any other value a file with
// structural data alone. The form routines are called in the order of their section letters, and
// structure_part supplies those that belong between the cell and the atoms.
void Write_CIF_Template(const std::string& Filename, int Code, const std::string& DataBlock,
                        const Cell_Type& Cell, const Space_Group_Type& SpG, const TELK_Atoms::Atom_List_Type& A) {
  const std::string file = text::rtrim(Filename);
  std::string o;
  try {
    switch (Code) {
      case 0:
        o += std::string(78, '#') + "\n";
        o += "###    CIF submission form for molecular structure report (Acta Cryst. C)  ###\n";
        o += std::string(78, '#') + "\n \n";
        o += sep() + "\ndata_global\n" + sep() + "\n \n";
        break;
      case 1:
        o += sep() + "\ndata_global\n" + sep() + "\n \n";
        break;
      default:
        o += std::string(66, '#') + "\n";
        o += "###    CIF file from Telkora, contains only structural data    ###\n";
        o += std::string(66, '#') + "\n";
        break;
    }
    if (Code == 0 || Code == 1) cif_forms::global_sections(o);
    std::string code = strip(DataBlock);
    for (char& c : code)
      if (c == ' ' || c == '\t') c = '_';  // a block name holds no blanks
    // A name such as Na Cl becomes data_Na_Cl, and a blank one leaves a question mark for the
    // author to replace.
    o += " \n" + std::string(code.empty() ? "data_?" : "data_" + code) + "\n \n";
    if (Code == 0 || Code == 1) cif_forms::chemical(o);
    section_head(o, Code == 1 ? "# 6. POWDER SPECIMEN AND CRYSTAL DATA" : "# 6. CRYSTAL DATA");
    bool any_aniso = false;
    structure_part(o, Code, Cell, SpG, A, any_aniso);
    if (Code == 0 || Code == 1) {
      o += " \n# Note: if the displacement parameters were refined anisotropically\n";
      o += "# the U matrices should be given as for single-crystal studies.\n";
      cif_forms::geometry(o);
      cif_forms::closing(o);
    }
  } catch (const std::exception&) {
    // An exception while composing is reported with the same message as a failed write, and the
    // function returns before the file is replaced.
    set_open_error(file);
    return;
  }
  write_text_file(file, o);
}

// Writes an empty template for a measured profile. A Block_Id of 0 means that no number is known
// and leaves a question mark.
void Write_CIF_Powder_Profile(const std::string& Filename, int Block_Id) {
  const std::string file = text::rtrim(Filename);
  std::string o;
  o += "data_profile\n \n";
  if (Block_Id == 0)
    o += "_pd_block_id      ?\n";
  else
    o += "_pd_block_id       " + fortran_io::write_I(Block_Id, 3) + "\n";
  o += " \nloop_\n";
  o += "_pd_proc_point_id\n";
  o += fixed("_pd_proc_2theta_corrected", 38) + "# one of \n";
  o += fixed("_pd_proc_energy_incident", 38) + "# these \n";
  o += fixed("_pd_proc_d_spacing", 38) + "# three\n";
  o += "_pd_proc_intensity_net\n_pd_calc_intensity_net\n_pd_proc_ls_weight\n";
  // One value for each of the seven names above; a name added to or taken from the loop needs the
  // same change here.
  o += "?     ?     ?     ?     ?     ?     ?\n \n";
  cif_forms::charset_test(o);
  write_text_file(file, o);
}

}  // namespace TELK_Structure_Files
