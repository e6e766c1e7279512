/*
 * Converts a .tkr input file into the editable texts of a Document and back into lines, imports a
 * CIF by writing a new .tkr, and supplies the checks, VESTA path and operator text for the shell.
 * Reading runs the structure library first, which fills the cell, group, atom list and raw lines;
 * a second pass over those lines fills the texts. Writing uses the texts, not the parsed cell and
 * atoms, and takes from the group record just its operators. Import sets the codes and library
 * records, so the texts follow only once Read_Input_Keywords is run on the new file.
 */
#include "tools/bond-valence/vesmaran_document.h"

#include <fstream>
#include <ostream>

#include "lib/io/structure_writers/structure_writers.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "platform/settings.h"

namespace Vesmaran {
namespace {

using fortran_io::write_F;

// Without a blank, find gives npos and the whole text is the word.
std::string first_word(const std::string& s) { return s.substr(0, s.find(' ')); }
std::string after_first_blank(const std::string& s) {
  const auto p = s.find(' ');
  return p == std::string::npos ? "" : text::ltrim(s.substr(p + 1));
}
std::string from_column(const std::string& s, std::size_t col) {
  return col <= s.size() ? text::ltrim(s.substr(col - 1)) : "";
}

// Two reals of a keyword line in the fixed form of width w, or the fallback.
std::string two_reals(const std::string& args, int w, float f1, float f2) {
  // Both values fall back together, even if the first one was readable. With width 6, "3.2 0"
  // becomes " 3.200 0.000".
  float a = 0, b = 0;
  if (fortran_io::read_list(args, {&a, &b}).status != 0) {
    a = f1;
    b = f2;
  }
  return write_F(a, w, 3) + write_F(b, w, 3);
}

const std::string kNoAtoms = "The number of atoms is zero!, Check the CIF file ";

}  // namespace

// Starting from a fresh Document gives each field its declared default; a field that has to
// survive must be copied here by hand.
void Clear_Input_Data(Document& d) {
  Document fresh;
  fresh.full_code = d.full_code;
  fresh.name_code = d.name_code;
  fresh.map_kind = d.map_kind;
  fresh.ascii_kind = d.ascii_kind;
  fresh.spg = d.spg;
  d = std::move(fresh);
}

void Set_Codes_From_Path(Document& d, const std::string& path) {
  const std::string ext = platform::file_extension(path);
  // Cutting by length works because the extension ends the path; a name without one is kept whole.
  d.full_code = path.substr(0, path.size() - ext.size());
  d.name_code = platform::file_stem(path);
}

Messages Read_Input_Keywords(Document& d, const std::string& path) {
  Messages m;
  d.lines = {};
  d.kept_lines.clear();
  const std::string mode = "TKR";
  // The library reports through a global error flag, so it is reset before the read and tested
  // right after it.
  TELK_Structure_Files::Init_Err_XtalFile();
  TELK_Structure_Files::Read_Xtal_Structure(path, d.cell, d.spg, d.atom_list, &mode, nullptr, nullptr, &d.lines);
  // On failure the editable texts keep their earlier contents; the kept lines have already been
  // emptied.
  if (TELK_Structure_Files::Err_XtalFile || d.atom_list.Natoms <= 0) {
    const std::string msg = text::strip(TELK_Structure_Files::Err_XtalFile_Mess);
    m.errors.push_back(msg.empty() ? kNoAtoms : msg);
    return m;
  }
  const std::string hm = text::fit(d.spg.HM_Symbol, 20);
  // A group without a usable name cannot be written back as a symbol, so its operators are written
  // instead.
  if (text::strip(hm).empty() || text::lower(hm).find("unknown") != std::string::npos) d.ops_given = true;
  // The library's atom count fixes the size; each ATOM line beyond it adds an info message instead
  // of a new entry.
  d.atoms.assign(static_cast<std::size_t>(d.atom_list.Natoms), "");
  std::vector<std::string> lines;
  // Trimming makes the column numbers below count from the start of the keyword.
  for (int i = 0; i < d.lines.nlines; ++i) lines.push_back(text::rtrim(text::ltrim(d.lines.line[static_cast<std::size_t>(i)])));
  std::size_t nbv = 0, nyk = 0;
  // This pass counts by prefix and the next one stores by full keyword. Both indices advance on
  // the same prefixes as these counts, which keeps them inside the arrays.
  for (const auto& l : lines) {
    const std::string u = text::upper(l);
    if (u.compare(0, 4, "BVPA") == 0) ++nbv;
    if (u.compare(0, 5, "YKVX_") == 0) ++nyk;
  }
  d.bv_params.assign(nbv, "");
  d.vesta_cmds.assign(nyk, "");
  std::size_t ia = 0, ib = 0, iy = 0;
  bool spgr_line = false;
  for (const auto& l : lines) {
    // The upper-case copy serves for matching and numbers; titles, atoms, symbols and file names
    // are taken from l to keep their case.
    const std::string u = text::upper(l.substr(0, 140));
    if (u.empty() || u[0] == '!' || u[0] == '#') continue;
    const std::string key = first_word(u);
    const bool counted_bv = u.compare(0, 4, "BVPA") == 0, counted_yk = u.compare(0, 5, "YKVX_") == 0;
    if (key == "TITLE") {
      d.title = text::fit(from_column(l, 6), 80);
      d.title = text::rtrim(d.title);
    } else if (key == "CELL") {
      d.cell_text = text::rtrim(text::fit(from_column(u, 5), 130));
    } else if (key == "SPGR") {
      spgr_line = true;
      d.spg_symbol = text::rtrim(text::fit(from_column(l, 6), 80));
    } else if (key == "ATOM") {
      if (ia < d.atoms.size())
        d.atoms[ia++] = text::rtrim(text::fit(from_column(l, 5), 130));
      else
        m.infos.push_back("Some atoms have not been read correctly! ... Check the TKR file!");
    } else if (key == "BVPARM") {
      d.bv_params[ib] = text::rtrim(text::fit(after_first_blank(u), 80));
    } else if (key == "YKVX_CMD") {
      d.vesta_cmds[iy] = text::rtrim(text::fit(after_first_blank(l), 80));
    } else if (key == "DMAX") {
      d.dmax_text = two_reals(from_column(u, 5), 6, 3.2f, 0.0f);
    } else if (key == "TOL") {
      float t = 0;
      if (fortran_io::read_list(from_column(u, 4), {&t}).status != 0) t = 20.0f;
      d.tol_text = write_F(t, 8, 3);
    } else if (key == "DIST" || key == "DISTANCE") {
      d.distances = true;
    } else if (key == "RESTRAINTS") {
      d.restraints = true;
    } else if (key == "RESTR_FILE") {
      d.restraints_file = text::rtrim(text::fit(from_column(l, 11), 130));
    } else if (key == "RESTDA") {
      d.restda_text = two_reals(from_column(u, 7), 8, 2.5f, 45.0f);
    } else if (key == "SOFTBVS") {
      d.softbvs = true;
    } else if (key == "MAP") {
      // MAP and BVEL share one kind and one text, so the last such line in the file decides.
      d.map_kind = 1;
      d.map_text = text::rtrim(text::fit(from_column(l, 5), 130));
    } else if (key == "BVEL") {
      d.map_kind = 2;
      d.map_text = text::rtrim(text::fit(from_column(l, 6), 130));
    } else if (key == "OUTMAP") {
      d.ascii_kind = u.find("TNDM") != std::string::npos ? 3 : 2;
    } else if (u.compare(0, 5, "VDIST") == 0 || u.compare(0, 7, "BVELPAR") == 0) {
      d.kept_lines.push_back(l);
    }
    // Advanced after the branches, so the store above used the index of the current line.
    if (counted_bv) ++ib;
    if (counted_yk) ++iy;
  }
  // The library names a group it built from operators; without a symbol
  // line to write back, the operators are written.
  if (!spgr_line && d.spg.General_Multip > 0) d.ops_given = true;
  return m;
}

std::vector<std::string> Input_File_Lines(const Document& d) {
  std::vector<std::string> o;
  o.push_back("Title " + text::strip(d.title));
  o.push_back("!   Unit cell parameters:  a, b, c, Alpha, Beta, Gamma");
  o.push_back("Cell  " + text::strip(d.cell_text));
  if (d.ops_given) {
    o.push_back("!     Symmetry operators");
    // Bounded by the stored symbols as well as the multiplicity, so the loop cannot run past the
    // array.
    const int n = std::min<int>(d.spg.General_Multip, static_cast<int>(d.spg.SymopSymb.size()));
    for (int i = 0; i < n; ++i) o.push_back("Symm  " + text::strip(d.spg.SymopSymb[static_cast<std::size_t>(i)]));
  } else {
    o.push_back("!     Space Group");
    o.push_back("Spgr  " + text::strip(d.spg_symbol));
  }
  if (!d.atoms.empty()) {
    o.push_back("!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");
    for (const auto& a : d.atoms) o.push_back("Atom " + text::strip(a));
  }
  o.push_back("!   Tesvalor instructions ");
  // Distances, restraints and the limits go with every map kind: tesvalor
  // uses them for the listing whatever map is made.
  if (d.distances) o.push_back("DISTANCE ");
  if (d.restraints) {
    o.push_back("RESTRAINTS ");
    o.push_back("RESTR_FILE   " + text::strip(d.restraints_file));
    o.push_back("RESTDA   " + text::strip(d.restda_text));
  }
  // A bond-valence map writes SOFTBVS whatever the softbvs flag says; for the other kinds the flag
  // decides.
  if (d.map_kind == 1) {
    o.push_back("SOFTBVS");
    o.push_back("!   Nx, Ny, Nz, Species, Dmax, Delta(v.u.): Nominal+/-Delta values are output in the map and used "
                "for fractional volume estimation");
    o.push_back("MAP " + text::strip(d.map_text));
  } else {
    if (d.softbvs) o.push_back("SOFTBVS");
    if (d.map_kind == 2) {
      o.push_back("!   Nx, Ny, Nz, Species, Dmax, Delta(eV): Values within Emin+delta are counted for fractional "
                  "volume estimation");
      o.push_back("BVEL " + text::strip(d.map_text));
    }
  }
  // Kinds 0 and 1 write no OUTMAP line.
  if (d.ascii_kind == 2) o.push_back("OUTMAP");
  if (d.ascii_kind == 3) o.push_back("OUTMAP TNDM");
  for (const auto& p : d.bv_params) o.push_back("BVPARM " + text::strip(p));
  o.push_back("DMAX " + d.dmax_text);
  o.push_back("TOL  " + d.tol_text);
  for (const auto& c : d.vesta_cmds) o.push_back("YKVX_CMD " + text::strip(c));
  o.insert(o.end(), d.kept_lines.begin(), d.kept_lines.end());
  return o;
}

bool Write_Input_File(const Document& d, const std::string& path, std::string* error) {
  // The whole text is built first and handed over in a single call.
  std::string text_out;
  for (const auto& l : Input_File_Lines(d)) text_out += l + "\n";
  return platform::replace_file(path, text_out, error);
}

bool Import_Cif_File(Document& d, const std::string& cif_path,
                     const std::function<bool(const std::string&)>& replace_ok, Messages& m) {
  const std::string mode = "CIF";
  TELK_Structure_Files::Init_Err_XtalFile();
  TELK_Structure_Files::Read_Xtal_Structure(cif_path, d.cell, d.spg, d.atom_list, &mode);
  if (TELK_Structure_Files::Err_XtalFile || d.atom_list.Natoms <= 0) {
    const std::string msg = text::strip(TELK_Structure_Files::Err_XtalFile_Mess);
    m.errors.push_back(msg.empty() ? kNoAtoms : msg);
    return false;
  }
  const std::string name = platform::file_stem(cif_path);
  const std::string out = platform::folder_part(cif_path) + name + "_tkr.tkr";
  // Without a replace_ok callback an existing file counts as refused. This return adds no message,
  // so false with no errors means the replacement was not agreed to.
  if (platform::file_exists(out) && !(replace_ok && replace_ok(out))) return false;
  std::string why;
  const bool ok = platform::replace_file(
      out,
      [&](std::ostream& o) {
        o << "Title   TKR-file imported from CIF-file:" << name << ".cif\n";
        TELK_Structure_Files::Write_TKR(o, d.cell, d.spg, d.atom_list);
        o << "DISTANCE\nDMAX   3.200  0.000\n";
        return true;
      },
      &why);
  if (!ok) {
    m.errors.push_back("The file " + out + " cannot be written: " + why);
    return false;
  }
  // Set after the write has succeeded, so a failed import keeps the old codes. For "/x/quartz.cif"
  // they become "quartz_tkr" and "/x/quartz_tkr".
  d.name_code = name + "_tkr";
  d.full_code = platform::folder_part(cif_path) + d.name_code;
  return true;
}

std::vector<std::string> Check_Document(const Document& d) {
  std::vector<std::string> e;
  if (text::strip(d.name_code).empty()) e.push_back("Codefil is not defined");
  // A blank working directory passes; just a named one has to exist.
  if (!text::strip(d.working_dir).empty() && !platform::directory_exists(text::strip(d.working_dir)))
    e.push_back("The working directory " + text::strip(d.working_dir) + " does not exist");
  // Operators stand in for the symbol, so a document that has them needs no symbol text.
  if (!d.ops_given && text::strip(d.spg_symbol).empty()) e.push_back("Space Group is not defined");
  return e;
}

std::string Settings_File(const std::string& home) {
  std::string h = home;
  // Adds the separator only if it is missing: "/h" and "/h/" both give "/h/.qmx/kvzq.set". An
  // empty home gives a relative path.
  if (!h.empty() && h.back() != '/') h += '/';
  return h + ".qmx/kvzq.set";
}

std::string Read_Vesta_Path(const std::string& settings_file) {
  std::vector<platform::Settings_Line> lines;
  // The outcome of the read is not tested: with no lines delivered the loop finds nothing and the
  // result is blank.
  platform::read_settings_file(settings_file, lines);
  for (const auto& l : lines)
    if (platform::settings_key_is(l, "VESTA", true)) return l.value;
  return "";
}

std::vector<std::string> Vesta_Arguments(const std::string& vesta_path, const std::string& file) {
  std::string program;
  for (char c : text::strip(vesta_path))
    if (c != '"') program += c;
  // Stripped again because removing the quotes can expose blanks that stood inside them. The file
  // is its own argument, so blanks in its name need no quoting.
  return {text::strip(program), file};
}

std::string Operator_List_Text(const TELK_Crystallographic_Symmetry::Space_Group_Type& spg,
                               const std::string& separator) {
  std::string t;
  const int n = std::min<int>(spg.General_Multip, static_cast<int>(spg.SymopSymb.size()));
  // The separator follows the last operator too; a record without operators gives empty text.
  for (int i = 0; i < n; ++i) t += "Symm  " + text::strip(spg.SymopSymb[static_cast<std::size_t>(i)]) + separator;
  return t;
}

}  // namespace Vesmaran
