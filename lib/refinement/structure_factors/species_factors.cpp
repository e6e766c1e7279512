// Species records: allocation, user factor lines and the build from the tables.
#include <cmath>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/structure_factors/structure_factors_detail.h"

namespace TELK_Structure_Factors {

namespace fio = fortran_io;
namespace sct = TELK_Scattering_Chemical_Tables;

// Discards whatever the record held. Zero or a negative N gives empty arrays. The codes are six
// blanks, the width at which species codes are compared later.
void Allocate_Species_Factors(int N, Species_Factors_Type& Record) {
  Record = Species_Factors_Type{};
  Record.Species_Count = N;
  const std::size_t n = N > 0 ? static_cast<std::size_t>(N) : 0;
  Record.Code.assign(n, std::string(6, ' '));
  Record.Br.assign(n, 0.0f);
  Record.Bi.assign(n, 0.0f);
  Record.Dfp.assign(n, 0.0f);
  Record.Dfpp.assign(n, 0.0f);
  sct::Xray_Form_Type blank;
  blank.Symbol = "    ";
  Record.Xray_Coef.assign(n, blank);
}

float Xray_Form_Value(float S, const std::array<float, 4>& A, const std::array<float, 4>& B, float C) {
  // form_at expects the square, so callers pass S itself.
  return detail::form_at(A, B, C, S * S);
}

namespace {

// Describes one kind of user line: its prefix, how many numbers must follow, and the start of the
// message when they cannot be read.
struct Line_Kind {
  const char* prefix;
  int count;
  const char* message;
};

// The position in this table becomes Entry::kind, and the reader tests for 0 and 1 by number, so
// the order must not change. Prefixes are in upper case because they are compared with the
// upper-case form of the line.
const Line_Kind kinds[] = {
    {"B_", 2, "Error reading scattering length on line containing: "},
    {"DELT_", 2, "Error reading anomalous scattering terms on line containing: "},
    {"XCOEFF_", 9, "Error reading X-ray scattering coefficients on line containing: "},
};

struct Entry {
  int kind = 0;
  std::string code;
  // Sized for the longest kind. X-ray lines hold four a, then four b, then c; the other kinds use
  // the first two places.
  std::array<float, 9> v{};
};

}  // namespace

// Gathers the entries first and allocates once their number is known, so Add stays empty on
// failure. Each line gives its own record: a B_ and a DELT_ line for one species make two, with
// zeros in the fields not given, which merge_additional passes over.
void Read_Additional_Factors(const TELK_Structure_Files::Line_List_Type& Lines, Species_Factors_Type& Add, bool& Ok,
                             std::string& Mess) {
  Add = Species_Factors_Type{};
  Ok = true;
  Mess.clear();
  std::vector<Entry> entries;
  const int nl = std::min<int>(Lines.nlines, static_cast<int>(Lines.line.size()));
  for (int l = 0; l < nl; ++l) {
    // Text beyond 132 characters is dropped, so numbers placed there count as missing.
    const std::string work = text::ltrim(Lines.line[l]).substr(0, 132);
    const std::string up = text::upper(work);
    int kind = -1;
    for (int k = 0; k < 3; ++k)
      if (up.rfind(kinds[k].prefix, 0) == 0) kind = k;
    if (kind < 0) continue;
    // Tested before the entry is read: with the list full, one more factor line is an error, while
    // unrelated lines are still skipped.
    if (entries.size() == Max_Additional_Factors) {
      Ok = false;
      Mess = "The number of additional scattering factors is limited to " + fio::write_I(Max_Additional_Factors, 3) +
             " !!!";
      return;
    }
    const std::size_t start = std::string(kinds[kind].prefix).size();
    // For "B_Fe 0.95 0" the code starts at 2 and the blank is at 4, giving "Fe" and the numbers
    // after it. Without a blank the position becomes the line's length, the list is empty and the
    // count check below fails. The code comes from work, not up, so it keeps its case.
    const std::size_t blank = std::min(work.find(' ', start), work.size());
    Entry e;
    e.kind = kind;
    e.code = text::fit(work.substr(start, blank - start), 4);
    std::vector<fio::Target> targets;
    // The targets point into e, which must therefore stay in place until read_list has returned;
    // it is copied into the list afterwards.
    for (int n = 0; n < kinds[kind].count; ++n) targets.emplace_back(&e.v[n]);
    const fio::ListReadResult res = fio::read_list(std::string_view(work).substr(blank), targets);
    // Too few numbers are as much an error as unreadable ones.
    if (res.status != 0 || res.count < kinds[kind].count) {
      Ok = false;
      Mess = kinds[kind].message + text::rtrim(work);
      return;
    }
    entries.push_back(e);
  }
  if (entries.empty()) return;
  Allocate_Species_Factors(static_cast<int>(entries.size()), Add);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const Entry& e = entries[k];
    // Six characters wide to match the species codes, while the X-ray symbol has four.
    Add.Code[k] = text::fit(e.code, 6);
    Add.Xray_Coef[k].Symbol = e.code;
    if (e.kind == 0) {
      Add.Br[k] = e.v[0];
      Add.Bi[k] = e.v[1];
    } else if (e.kind == 1) {
      Add.Dfp[k] = e.v[0];
      Add.Dfpp[k] = e.v[1];
    } else {
      for (int n = 0; n < 4; ++n) {
        Add.Xray_Coef[k].a[n] = e.v[n];
        Add.Xray_Coef[k].b[n] = e.v[4 + n];
      }
      Add.Xray_Coef[k].c = e.v[8];
    }
  }
}

namespace {

struct Build_Species {
  std::string symbol;  // upper case, 4 characters
  std::string code;    // Sfac_Symbol of the first atom
  float b = 0.0f;
};

void species_listing(std::ostream& out, const Species_Factors_Type& Scf, std::optional<float> Lambda) {
  if (Lambda)
    out << "\n  WAVELENGTH: " << fio::write_F(*Lambda, 10, 6) << " Angstroms\n";
  else
    out << "\n  WAVELENGTH NOT PROVIDED! \n";
  const std::string equals(51, '=');
  const std::string count = fio::write_I(Scf.Species_Count, 3);
  out << "\n  INFORMATION FROM TABULATED NEUTRON SCATTERING FACTORS\n  " << equals << "\n\n  FERMI LENGTHS \n"
      << "   Number of chemically different species: " << count << "\n\n"
      << "   Atom     Fermi Length (Br,Bi)[10^(-12) cm]      Atomic Number\n";
  for (int p = 0; p < Scf.Species_Count; ++p)
    out << "     " << text::fit(Scf.Code[p], 11) << fio::write_F(Scf.Br[p], 10, 6) << fio::write_F(Scf.Bi[p], 10, 6)
        << std::string(20, ' ') << fio::write_I(Scf.Xray_Coef[p].Z, 8) << '\n';
  out << "\n\n\n";
  out << "\n  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS\n  " << equals << "\n\n";
  out << "\n   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  Dfp  Dfpp \n\n"
      << "   Number of chemically different species: " << count << "\n\n"
      << " Atom(ScF)  Atom(ScFX)           a1       b1       a2       b2       a3       b3       a4       b4        c"
         "      Dfp     Dfpp\n";
  for (int p = 0; p < Scf.Species_Count; ++p) {
    const auto& x = Scf.Xray_Coef[p];
    std::string line = "  " + text::fit(Scf.Code[p], 6) + std::string(8, ' ') + text::fit(x.Symbol, 4) +
                       std::string(8, ' ');
    // Printed in pairs a1 b1, a2 b2, unlike the user lines, which give the four a before the four
    // b.
    for (int n = 0; n < 4; ++n) {
      fio::append_F(line, x.a[n], 9, 5);
      fio::append_F(line, x.b[n], 9, 5);
    }
    fio::append_F(line, x.c, 9, 5);
    fio::append_F(line, Scf.Dfp[p], 9, 5);
    fio::append_F(line, Scf.Dfpp[p], 9, 5);
    out << line << '\n';
  }
  out << "\n\n\n";
}

// Overlays user values on the tabulated ones, field by field. A value within 0.00001 of zero
// counts as not given: a length of 0.5 with an imaginary part of 0 replaces Br and leaves Bi.
// Entries are taken in order, so the later of two lines for the same species wins.
void merge_additional(const Species_Factors_Type& Add, Species_Factors_Type& Scf) {
  auto given = [](float v) { return std::fabs(v) > 0.00001f; };
  for (int m = 0; m < Add.Species_Count; ++m)
    for (int j = 0; j < Scf.Species_Count; ++j) {
      if (text::fit(Add.Code[m], 6) != text::fit(Scf.Code[j], 6)) continue;
      if (given(Add.Br[m])) Scf.Br[j] = Add.Br[m];
      if (given(Add.Bi[m])) Scf.Bi[j] = Add.Bi[m];
      if (given(Add.Dfp[m])) Scf.Dfp[j] = Add.Dfp[m];
      if (given(Add.Dfpp[m])) Scf.Dfpp[j] = Add.Dfpp[m];
      const auto& xa = Add.Xray_Coef[m];
      // The nine coefficients describe one curve and are replaced together or not at all; the sum
      // of the four a decides.
      if (given(xa.a[0] + xa.a[1] + xa.a[2] + xa.a[3])) {
        Scf.Xray_Coef[j].a = xa.a;
        Scf.Xray_Coef[j].b = xa.b;
        Scf.Xray_Coef[j].c = xa.c;
      }
    }
}

}  // namespace

// Works in stages: atoms are reduced to distinct species, the dispersion and X-ray tables are
// searched for each, and a second walk over the atoms links them to their species. Atm is changed
// as well: symbol, atomic number and species index are written back.
void Build_Species_Factors(Atom_List_Type& Atm, Species_Factors_Type& Scf, bool& Ok, std::string& Mess,
                           std::optional<float> Lambda, std::ostream* Lun, const Species_Factors_Type* Add) {
  Scf = Species_Factors_Type{};
  if (sct::Chem_Info.empty()) sct::Set_Chem_Info();
  Ok = true;
  const int na = detail::natoms_of(Atm);
  std::vector<Build_Species> species;
  for (int j = 0; j < na; ++j) {
    auto& at = Atm.Atoms[j];
    std::string sym;
    sct::Get_Chem_Symbol(text::upper(at.Chem_Symbol), sym, &at.Z);
    at.Chem_Symbol = text::rtrim(sym);
    const std::string key = text::fit(text::upper(at.Chem_Symbol), 4);
    float b = 0.0f;
    sct::Get_Scattering_Length(key, b);
    // Every element must have a Fermi length, whatever radiation is wanted.
    if (std::fabs(b) < 0.0001f) {
      // Scf is emptied again, but the atoms up to this one keep their rewritten symbols and
      // numbers.
      Ok = false;
      Mess = "The Fermi Length of Species " + key + " was not found";
      Scf = Species_Factors_Type{};  // the element table stays filled
      return;
    }
    bool known = false;
    for (const auto& s : species) known = known || s.symbol == key;
    // Species are numbered by first appearance: atoms Fe, O, Fe give two, and the first Fe
    // supplies the label for the X-ray search.
    if (!known) species.push_back({key, at.Sfac_Symbol, b});
  }
  sct::Remove_Chem_Info();
  const int ns = static_cast<int>(species.size());
  Allocate_Species_Factors(ns, Scf);
  for (int p = 0; p < ns; ++p) Scf.Br[p] = species[p].b;
  // Without a wavelength the dispersion terms stay 0 unless user lines supply them.
  if (Lambda) {
    if (sct::Anomalous_Disp.empty()) sct::Set_Anomalous_Info();
    const int col = detail::dispersion_column(*Lambda);
    for (int p = 0; p < ns; ++p) {
      const std::string key = text::fit(text::lower(species[p].symbol), 2);
      for (const auto& d : sct::Anomalous_Disp)
        if (text::fit(d.Symbol, 2) == key) {
          Scf.Dfp[p] = d.Disp_Real[col];
          Scf.Dfpp[p] = d.Disp_Imag[col];
          break;
        }
    }
    sct::Remove_Anomalous_Info();
  }
  if (sct::Xray_Form.empty()) sct::Set_Xray_Form_Info();
  for (int p = 0; p < ns; ++p) {
    std::string key = text::lower(species[p].code);
    // A label with a sign, such as fe+3, is searched as it stands. One of three or more characters
    // without a sign, such as fe1, is taken as a site label and replaced by the element symbol,
    // fe. Shorter labels are used directly.
    if (key.find_first_of("+-") == std::string::npos && text::len_trim(key) >= 3)
      key = text::lower(species[p].symbol);
    key = text::fit(key, 4);
    bool found = false;
    for (const auto& rec : sct::Xray_Form)
      if (text::fit(rec.Symbol, 4) == key) {
        Scf.Xray_Coef[p] = rec;
        Scf.Xray_Coef[p].Symbol = text::fit(rec.Symbol, 4);
        found = true;
        break;
      }
    // Callers must test Ok: Scf comes back part filled, with its lengths set but its codes still
    // blank.
    if (!found) {
      Ok = false;
      Mess = "Error: X-ray scattering form factor coefficients not found for " + key;
      return;
    }
  }
  sct::Remove_Xray_Form_Info();
  for (int j = 0; j < na; ++j) {
    auto& at = Atm.Atoms[j];
    const std::string key = text::fit(text::upper(at.Chem_Symbol), 4);
    for (int p = 0; p < ns; ++p)
      if (species[p].symbol == key) {
        // Has to follow the table search, since copying the table record replaced the whole entry,
        // Z included.
        Scf.Xray_Coef[p].Z = at.Z;
        Scf.Code[p] = text::fit(at.Sfac_Symbol, 6);
        // Counted from 1, so species p of the arrays is stored as p + 1.
        at.Aux_Index[0] = p + 1;
        break;
      }
  }
  // Needs the codes set in the loop above to find its species, and precedes the listing so that
  // the user's values are the ones printed.
  if (Add && Add->Species_Count > 0) merge_additional(*Add, Scf);
  if (Lun) species_listing(*Lun, Scf, Lambda);
}

}  // namespace TELK_Structure_Factors
