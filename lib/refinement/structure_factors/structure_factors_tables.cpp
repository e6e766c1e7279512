// Work tables and scattering tables of TELK_Structure_Factors.
#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/structure_factors/structure_factors_detail.h"

namespace TELK_Structure_Factors {

namespace fio = fortran_io;
namespace sct = TELK_Scattering_Chemical_Tables;
using namespace detail;

// Set to true once Init_Structure_Factors or Set_Scattering_Factors succeeds. Neither sets it back
// to false on a later failure, so SF_Error must be tested as well.
bool SF_Tables_Ready = false;
// The main entry points clear this flag and the helpers set it through set_error; callers test it
// after a call. Fill_Index_Tables, Fill_Thermal_Table and Fill_Geometric_Sums leave an earlier
// error standing.
bool SF_Error = false;
std::string SF_Error_Mess;

// AF0, Occ_DW, Aj and Bj hold atom j of reflection i at j + natoms * i: with 5 atoms, atom 2 of
// reflection 3 (from 0) is element 17. AFP and AFPP have one element per atom, and HTR is laid out
// like HR.
std::vector<float> AF0, AFP, AFPP, HTR, Occ_DW, Aj, Bj;
// Operator k of reflection i is at k + nops * i, so the operators of one reflection lie together.
std::vector<IVec3> HR;

// The word last given to Set_Scattering_Factors, recognised or not. The list route keeps its
// radiation in list_state instead.
std::string Current_Radiation = "XRA";
int Nspecies = 0;
std::vector<std::array<float, 4>> Species_A, Species_B;
std::vector<float> Species_C, Species_Z;
// Species number of each atom, counted from 1; readers subtract 1 to index the Species arrays.
std::vector<int> Atom_Species;

namespace detail {

// The extents and radiation for which the list tables were built. The list routines compare
// against it before they index any table.
List_Tables_State list_state;

// Leading blanks are dropped and three letters kept, so " neutron" becomes NEU and "xray" becomes
// XRA. A missing Mode means X-rays.
std::string mode_word(const Opt_Text& Mode) {
  return Mode ? text::upper(text::ltrim(*Mode).substr(0, 3)) : std::string("XRA");
}

// Both NEU and NUC give NUC. The empty string marks an unknown word, for which
// Create_Reflection_Tables fills the index tables and nothing else.
std::string radiation_of(const Opt_Text& Mode) {
  const std::string code = mode_word(Mode);
  if (code == "XRA" || code == "ELE" || code == "NUC") return code;
  if (code == "NEU") return "NUC";
  return "";
}

// A later message replaces an earlier one, and text beyond 150 characters is cut.
void set_error(const std::string& message) {
  SF_Error = true;
  SF_Error_Mess = message.substr(0, 150);
}

// Num_Ops 4 gives 8 operators when Centred is 0, and 4 otherwise. For Centred 2 the other half is
// covered by the factor 2 of multiplicity_factor, so the two methods must stay in step. The clamp
// keeps loops inside SymOp.
int summed_ops(const Space_Group_Type& Grp) {
  const int n = Grp.Centred == 0 ? 2 * Grp.Num_Ops : Grp.Num_Ops;
  return std::clamp(n, 0, static_cast<int>(Grp.SymOp.size()));
}

// Stands for the equivalent positions that are not summed: Centred 2 with Num_Lat 4 gives 8. A
// Num_Lat of 0 counts as 1, so the factor cannot vanish.
float multiplicity_factor(const Space_Group_Type& Grp) {
  const float w = Grp.Centred == 2 ? 2.0f : 1.0f;
  return w * static_cast<float>(std::max(1, Grp.Num_Lat));
}

// The stated count and the vector may disagree; the smaller one wins and a negative count becomes
// 0, so loops up to this value stay inside Atoms.
int natoms_of(const Atom_List_Type& Atm) {
  return std::clamp(Atm.Natoms, 0, static_cast<int>(Atm.Atoms.size()));
}

int nref_of(const Reflection_List_Type& Reflex) {
  return std::clamp(Reflex.NRef, 0, static_cast<int>(Reflex.Ref.size()));
}

// Compares counts, not contents. Moved atoms therefore pass, as an update needs, but new indices,
// operators or atom species of equal number call for a fresh Init_Structure_Factors.
bool list_tables_match(const Reflection_List_Type& Reflex, const Atom_List_Type& Atm,
                       const Space_Group_Type& Grp, const char* routine) {
  const std::string where = std::string(routine) + ": ";
  if (!list_state.built) {
    set_error(where + "the structure-factor tables of a reflection list are not built");
    return false;
  }
  if (list_state.natoms != natoms_of(Atm) || list_state.nref != nref_of(Reflex) ||
      list_state.nops != summed_ops(Grp)) {
    set_error(where + "atoms, reflections or operators differ from the initialisation");
    return false;
  }
  return true;
}

// Picks the tube target whose first K-alpha wavelength is nearest to lambda. No interpolation
// takes place, and on a tie the earlier column stays because the comparison is strict.
int dispersion_column(float lambda) {
  int best = 0;
  for (int c = 1; c < 5; ++c)
    if (std::fabs(lambda - sct::Tube_Targets[c].K_Alpha[0]) <
        std::fabs(lambda - sct::Tube_Targets[best].K_Alpha[0]))
      best = c;
  return best;
}

}  // namespace detail

namespace {

// Replaces a table by n zeroed elements. Later code relies on the zeros, for example when no
// wavelength is given and AFP is never written.
template <class T>
bool recreate(std::vector<T>& table, std::size_t n, const char* message) {
  try {
    // Frees the old storage before asking for the new, so both need not fit in memory at once.
    // After a failure the table is empty.
    std::vector<T>().swap(table);
    table.assign(n, T{});
    return true;
  } catch (const std::bad_alloc&) {
    set_error(message);
    return false;
  } catch (const std::length_error&) {
    set_error(message);
    return false;
  }
}

std::string key4(const std::string& s) { return text::fit(s, 4); }

// One X-ray species: its table row and its first atom (0-based).
struct Xray_Species {
  // Index into sct::Xray_Form, usable only while that table is loaded.
  int row = 0;
  // Supplies the printed symbol and the f' and f'' of the species in xray_block.
  int first_atom = 0;
};

// Table row of each atom (-1 when its code is not in the table) and the
// species in order of first appearance.  Sets the error when an atom has no row.
bool discover_species(const Atom_List_Type& Atm, std::vector<int>& atom_row, std::vector<Xray_Species>& species) {
  // Loaded on demand and left loaded for the caller, which still reads rows through atom_row and
  // removes the table when done.
  if (sct::Xray_Form.empty()) sct::Set_Xray_Form_Info();
  const int na = natoms_of(Atm);
  atom_row.assign(na, -1);
  species.clear();
  std::string missing;
  for (int j = 0; j < na; ++j) {
    // The atom's symbol is lowered but the table's is compared as stored; the first matching row
    // is taken.
    const std::string key = key4(text::lower(Atm.Atoms[j].Sfac_Symbol));
    for (int r = 0; r < static_cast<int>(sct::Xray_Form.size()); ++r)
      if (key4(sct::Xray_Form[r].Symbol) == key) {
        atom_row[j] = r;
        break;
      }
    if (atom_row[j] < 0) {
      // The scan goes on after a miss, so the other atoms still get their rows; the message names
      // the last species missed.
      missing = key;
      continue;
    }
    // Atoms count as one species when they share a table row, whatever their labels.
    if (std::none_of(species.begin(), species.end(), [&](const Xray_Species& s) { return s.row == atom_row[j]; }))
      species.push_back({atom_row[j], j});
  }
  if (!missing.empty()) {
    set_error("The Species " + missing + " was not found");
    return false;
  }
  return true;
}

// Returns a position from 0, or -1 when the row is not listed.
int species_of_row(const std::vector<Xray_Species>& species, int row) {
  for (std::size_t p = 0; p < species.size(); ++p)
    if (species[p].row == row) return static_cast<int>(p);
  return -1;
}

// f' and f'' of each atom into afp and afpp, at the wavelength's column.
void anomalous_terms(const Atom_List_Type& Atm, float lambda, std::vector<float>& afp, std::vector<float>& afpp) {
  // Looks atoms up by Chem_Symbol, not by the Sfac_Symbol that selects the form factor. An atom
  // without an entry keeps what afp and afpp already held, which is zero after a fresh allocation.
  if (sct::Anomalous_Disp.empty()) sct::Set_Anomalous_Info();
  const int col = dispersion_column(lambda);
  const int na = natoms_of(Atm);
  // The size tests matter when a caller arrives without having sized AFP and AFPP for this list.
  for (int j = 0; j < na && j < static_cast<int>(afp.size()) && j < static_cast<int>(afpp.size()); ++j) {
    const std::string key = text::fit(text::lower(Atm.Atoms[j].Chem_Symbol), 2);
    for (const auto& d : sct::Anomalous_Disp)
      if (text::fit(d.Symbol, 2) == key) {
        afp[j] = d.Disp_Real[col];
        afpp[j] = d.Disp_Imag[col];
        break;
      }
  }
  sct::Remove_Anomalous_Info();
}

// af0(j, i) = value(record of atom j, j, s_i^2) when af0 has the extents of the lists.
template <class Value>
void fill_af0(const Reflection_List_Type& Reflex, const Atom_List_Type& Atm, const std::vector<int>& atom_row,
              std::vector<float>& af0, Value value) {
  const int nr = nref_of(Reflex), na = natoms_of(Atm);
  // With other extents nothing is written and no error is set. Callers come here only after
  // discover_species succeeded, since a row of -1 could not be indexed.
  if (af0.size() != static_cast<std::size_t>(na) * nr) return;
  for (int i = 0; i < nr; ++i) {
    const float s2 = Reflex.Ref[i].S * Reflex.Ref[i].S;
    for (int j = 0; j < na; ++j)
      af0[j + static_cast<std::size_t>(na) * i] = value(sct::Xray_Form[atom_row[j]], j, s2);
  }
}

const std::string equals51(51, '=');

void xray_title(std::ostream& out, bool electron) {
  out << '\n';
  if (electron)
    out << "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS (For Electron Diffraction)\n  "
        << std::string(78, '=') << '\n';
  else
    out << "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS\n  " << equals51 << '\n';
  out << '\n';
}

void missed_lambda(std::ostream& out) {
  out << "  Missed lambda, anomalous dipersion corrections not applied   \n"
      << "  The default wavelength is that of Cu-Kalpha1 spectral line  \n";
}

// Has to run while sct::Xray_Form is still loaded. In the list route it also runs before
// Create_Reflection_Tables applies the multiplicity, so the listed f'' is the plain table value.
void xray_block(std::ostream& out, const Factor_Tables& tb, const Atom_List_Type& Atm,
                const std::vector<Xray_Species>& species, bool electron) {
  out << '\n';
  if (electron)
    out << "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  and Atomic Number \n";
  else
    out << "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  Dfp  Dfpp \n";
  out << "\n   Number of chemically different species: " << fio::write_I(static_cast<long long>(species.size()), 3)
      << "\n\n";
  out << "   Atom     a1       b1       a2       b2       a3       b3       a4       b4        c"
      << (electron ? "       Z" : "      Dfp     Dfpp") << '\n';
  for (const Xray_Species& s : species) {
    const auto& rec = sct::Xray_Form[s.row];
    std::string line = "     " + text::fit(Atm.Atoms[s.first_atom].Chem_Symbol, 7);
    for (int n = 0; n < 4; ++n) {
      fio::append_F(line, rec.a[n], 9, 5);
      fio::append_F(line, rec.b[n], 9, 5);
    }
    fio::append_F(line, rec.c, 9, 5);
    if (electron) {
      fio::append_I(line, rec.Z, 7);
    } else {
      const auto j = static_cast<std::size_t>(s.first_atom);
      fio::append_F(line, j < tb.AFP.size() ? tb.AFP[j] : 0.0f, 9, 5);
      fio::append_F(line, j < tb.AFPP.size() ? tb.AFPP[j] : 0.0f, 9, 5);
    }
    out << line << '\n';
  }
  out << "\n\n\n";
}

}  // namespace

// ---- Work tables ------------------------------------------------------------------

void Init_Structure_Factors(const Reflection_List_Type& Reflex, const Atom_List_Type& Atm,
                            const Space_Group_Type& Grp, const Opt_Text& Mode, std::optional<float> Lambda,
                            std::ostream* Lun) {
  // A new generation number makes the group sums kept by the list summation stale, so the next
  // update sums every group again.
  ++table_generation;
  SF_Error = false;
  // Stays false until the tables are complete, so after a failure the list routines refuse to work
  // on half-built ones.
  list_state.built = false;
  const std::string rad = radiation_of(Mode);
  const auto na = static_cast<std::size_t>(natoms_of(Atm));
  const auto nr = static_cast<std::size_t>(nref_of(Reflex));
  const auto no = static_cast<std::size_t>(summed_ops(Grp));
  // The chain stops at the first allocation that fails, and its message is the one reported.
  if (!recreate(AF0, na * nr, "Error on memory for AF0") || !recreate(AFP, na, "Error on memory for AFP") ||
      !recreate(AFPP, na, "Error on memory for AFPP") || !recreate(HR, no * nr, "Error on memory for HR") ||
      !recreate(HTR, no * nr, "Error on memory for HTR") ||
      !recreate(Occ_DW, na * nr, "Error on memory for Occ_DW") ||
      !recreate(Aj, na * nr, "Error in Memory for Aj(h)") || !recreate(Bj, na * nr, "Error in Memory for Bj(h)"))
    return;
  // Comes after the allocations because the fill routines check or rely on the table sizes and do
  // not allocate.
  Create_Reflection_Tables(Reflex, Atm, Grp, Mode, Lambda, Lun);
  if (SF_Error) return;
  // Occ_DW, Aj and Bj are still zero at this point; Fill_Thermal_Table and Fill_Geometric_Sums
  // provide them. The radiation is empty when Mode was not recognised.
  list_state = {true, static_cast<int>(na), static_cast<int>(nr), static_cast<int>(no), rad};
  SF_Tables_Ready = true;
}

// Prepares what Calc_Listed_StrFactor reads. Aj and Bj stay zero, since that routine sums the
// operators itself.
void Init_Tables_And_Thermal(const Reflection_List_Type& Reflex, const Atom_List_Type& Atm,
                             const Space_Group_Type& Grp, const Opt_Text& Mode, std::optional<float> Lambda,
                             std::ostream* Lun) {
  Init_Structure_Factors(Reflex, Atm, Grp, Mode, Lambda, Lun);
  if (!SF_Error) Fill_Thermal_Table(Reflex, Atm);
}

void Fill_Index_Tables(const Reflection_List_Type& Reflex, const Space_Group_Type& Grp) {
  ++table_generation;
  const int nr = nref_of(Reflex), no = summed_ops(Grp);
  if (HR.size() != static_cast<std::size_t>(nr) * no || HTR.size() != HR.size()) {
    set_error("Fill_Index_Tables: HR and HTR do not have the extents of the lists");
    return;
  }
  for (int i = 0; i < nr; ++i)
    for (int k = 0; k < no; ++k) {
      // HR takes the index turned by the operator, HTR the product of the unturned index with the
      // translation; together they give the phase h.(Rx + t).
      const std::size_t e = k + static_cast<std::size_t>(no) * i;
      HR[e] = TELK_Reflections_Utilities::Hr_I(Reflex.Ref[i].H, Grp.SymOp[k]);
      HTR[e] = h_dot_t(Reflex.Ref[i].H, Grp.SymOp[k].Tr);
    }
  // Derived from the HR and HTR just written, so it must follow the loop and be repeated whenever
  // they change.
  fill_index_columns(module_tables(), index_columns);
}

// Must run again after a change of Occ or Biso. An entry is Occ exp(-B s^2): Occ 0.5, B 1 and s
// 0.5 give 0.5 * 0.779 = 0.389.
void Fill_Thermal_Table(const Reflection_List_Type& Reflex, const Atom_List_Type& Atm) {
  ++table_generation;
  const int nr = nref_of(Reflex), na = natoms_of(Atm);
  if (Occ_DW.size() != static_cast<std::size_t>(nr) * na) {
    set_error("Fill_Thermal_Table: Occ_DW does not have the extents of the lists");
    return;
  }
  Sum_Tables sums = module_sums();
  if (!scalar_route) {
    // Each block writes only the elements of its own reflections, so blocks do not overlap.
    for_reflection_blocks(nr, static_cast<double>(nr) * na, [&](int i0, int i1) {
      for (int j = 0; j < na; ++j) thermal_block(sums, Atm.Atoms[j], j, na, Reflex, i0, i1);
    });
    return;
  }
  for (int i = 0; i < nr; ++i) {
    const float s2 = Reflex.Ref[i].S * Reflex.Ref[i].S;
    for (int j = 0; j < na; ++j)
      sums.Occ_DW[j + static_cast<std::size_t>(na) * i] = Atm.Atoms[j].Occ * std::exp(-Atm.Atoms[j].Biso * s2);
  }
}

namespace detail {
// Overwrites A and B for one atom and reflection, which lets Update_Structure_Factors call it
// again for a moved atom without undoing the old value. Occupancy and isotropic factor are kept
// apart in Occ_DW.
void geometric_sum(const Factor_Tables& tb, const TELK_Atoms::Atom_Type& a, int i, int nops, bool centric, float& A,
                   float& B) {
  A = 0.0f;
  B = 0.0f;
  const std::size_t base = static_cast<std::size_t>(nops) * i;
  // Decided once per atom, so isotropic atoms skip the exponential in the operator loop.
  const bool aniso = is_aniso(a);
  for (int k = 0; k < nops; ++k) {
    const IVec3& hp = tb.HR[base + k];
    const float phi = phase_of(hp, a.Coord, tb.HTR[base + k]);
    const float t = aniso ? aniso_factor(a, hp) : 1.0f;
    A += t * std::cos(phi);
    if (!centric) B += t * std::sin(phi);
  }
}
}  // namespace detail

void Fill_Geometric_Sums(int Nref, const Atom_List_Type& Atm, const Space_Group_Type& Grp) {
  ++table_generation;
  const int na = natoms_of(Atm), no = summed_ops(Grp);
  // Nref may be smaller than the built list but not larger.
  if (!list_state.built || list_state.natoms != na || list_state.nops != no || Nref > list_state.nref) {
    set_error("Fill_Geometric_Sums: the lists differ from the initialisation");
    return;
  }
  const Factor_Tables tb = module_tables();
  Sum_Tables sums = module_sums();
  // Clears the whole tables, so reflections beyond Nref hold zeros and not sums from an earlier
  // call.
  std::fill(sums.Aj.begin(), sums.Aj.end(), 0.0f);
  std::fill(sums.Bj.begin(), sums.Bj.end(), 0.0f);
  const bool centric = Grp.Centred == 2;
  if (!scalar_route) {
    // The range routine takes a list of atoms, so a full fill passes them all and shares its code
    // with the update of a few.
    std::vector<int> every(static_cast<std::size_t>(na));
    std::iota(every.begin(), every.end(), 0);
    for_reflection_blocks(Nref, static_cast<double>(Nref) * na * no, [&](int i0, int i1) {
      geometric_sums_range(tb, sums, Atm, every, i0, i1, na, no, centric);
    });
    return;
  }
  for (int i = 0; i < Nref; ++i)
    for (int j = 0; j < na; ++j) {
      const std::size_t e = j + static_cast<std::size_t>(na) * i;
      geometric_sum(tb, Atm.Atoms[j], i, no, centric, sums.Aj[e], sums.Bj[e]);
    }
}

// ---- Scattering tables --------------------------------------------------------------

void Set_Scattering_Factors(const Atom_List_Type& Atm, const Opt_Text& Mode, std::optional<float> Lambda,
                            std::ostream* Lun) {
  ++table_generation;
  SF_Error = false;
  // Its own rule: "NEU", like any other word, builds nothing here.
  const std::string rad = mode_word(Mode);
  Current_Radiation = rad;
  const auto na = static_cast<std::size_t>(natoms_of(Atm));
  // Besides sizing, this zeroes both tables, so an X-ray call without a wavelength has no
  // dispersion and an electron call no f''.
  if (!recreate(AFP, na, "Error on memory for AFP") || !recreate(AFPP, na, "Error on memory for AFPP")) return;
  // AFP and AFPP now belong to the single-reflection route.
  list_state.built = false;
  if (rad == "XRA")
    Set_Xray_Tables(Atm, Lambda, false, Lun);
  else if (rad == "ELE")
    Set_Xray_Tables(Atm, std::nullopt, true, Lun);
  else if (rad == "NUC")
    Fill_Fermi_Lengths(Atm, Lun);
  if (!SF_Error) SF_Tables_Ready = true;
}

// Fills the per-species tables that reflection_factor reads. When an atom has no form factor it
// returns before touching them, so the former contents remain.
void Set_Xray_Tables(const Atom_List_Type& Atm, std::optional<float> Lambda, bool Electron, std::ostream* Lun) {
  SF_Error = false;
  std::vector<int> atom_row;
  std::vector<Xray_Species> species;
  if (!discover_species(Atm, atom_row, species)) return;
  Atom_Species.resize(atom_row.size());
  // Two atoms of row 7 followed by one of row 3 get the numbers 1, 1, 2.
  for (std::size_t j = 0; j < atom_row.size(); ++j) Atom_Species[j] = species_of_row(species, atom_row[j]) + 1;
  Nspecies = static_cast<int>(species.size());
  Species_A.assign(species.size(), {});
  Species_B.assign(species.size(), {});
  Species_C.assign(species.size(), 0.0f);
  Species_Z.assign(species.size(), 0.0f);
  for (std::size_t p = 0; p < species.size(); ++p) {
    // The coefficients are copied because the source table is removed at the end of this method,
    // while single reflections are computed later.
    const auto& rec = sct::Xray_Form[species[p].row];
    Species_A[p] = rec.a;
    Species_B[p] = rec.b;
    Species_C[p] = rec.c;
    Species_Z[p] = static_cast<float>(rec.Z);
  }
  if (Lun) xray_title(*Lun, Electron);
  if (!Electron) {
    // Without a wavelength AFP and AFPP are not written here; they keep what the caller put in
    // them.
    if (Lambda)
      anomalous_terms(Atm, *Lambda, AFP, AFPP);
    else if (Lun)
      missed_lambda(*Lun);
  }
  if (Lun) xray_block(*Lun, module_tables(), Atm, species, Electron);
  sct::Remove_Xray_Form_Info();
}

// Stores one length per atom, without the multiplicity, which the list route applies afterwards.
// The species list serves the printout only.
void Fill_Fermi_Lengths(const Atom_List_Type& Atm, std::ostream* Lun) {
  ++table_generation;
  SF_Error = false;
  if (sct::Chem_Info.empty()) sct::Set_Chem_Info();
  std::vector<std::pair<std::string, float>> species;
  const int na = natoms_of(Atm);
  for (int j = 0; j < na; ++j) {
    const std::string key = key4(text::upper(Atm.Atoms[j].Chem_Symbol));
    float b = 0.0f;
    sct::Get_Scattering_Length(key, b);
    // b starts at 0, so a length smaller than 0.0001 in size counts as not found. Atoms before the
    // failing one already have their new AFP.
    if (std::fabs(b) < 0.0001f) {
      set_error("The Fermi Length of Species " + key + " was not found");
      return;
    }
    if (static_cast<std::size_t>(j) < AFP.size()) AFP[j] = b;
    if (std::none_of(species.begin(), species.end(), [&](const auto& s) { return s.first == key; }))
      species.emplace_back(key, b);
  }
  if (Lun) {
    std::ostream& out = *Lun;
    out << "\n  INFORMATION FROM TABULATED NEUTRON SCATTERING FACTORS\n  " << equals51 << "\n\n  FERMI LENGTHS \n"
        << "   Number of chemically different species: " << fio::write_I(static_cast<long long>(species.size()), 3)
        << "\n\n   Atom     Fermi Length [10^(-12) cm]\n";
    for (const auto& [key, b] : species) out << "     " << text::fit(key, 9) << fio::write_F(b, 15, 6) << '\n';
    out << "\n\n\n";
  }
  sct::Remove_Chem_Info();
}

void Fill_AF0_Xray(const Reflection_List_Type& Reflex, const Atom_List_Type& Atm, std::optional<float> Lambda,
                   std::ostream* Lun) {
  ++table_generation;
  SF_Error = false;
  std::vector<int> atom_row;
  std::vector<Xray_Species> species;
  // A missing species does not stop the title and listing; it only leaves AF0 unfilled, with the
  // error set.
  const bool found = discover_species(Atm, atom_row, species);
  if (Lun) xray_title(*Lun, false);
  // Must precede the fill of AF0, which adds each atom's f' to its form factor.
  if (Lambda)
    anomalous_terms(Atm, *Lambda, AFP, AFPP);
  else if (Lun)
    missed_lambda(*Lun);
  const Factor_Tables tb = module_tables();
  if (found)
    fill_af0(Reflex, Atm, atom_row, AF0, [&tb](const sct::Xray_Form_Type& rec, int j, float s2) {
      // f0 and f' are both real and can share one entry; f'' multiplies the other sine or cosine
      // sum and stays apart in AFPP.
      return form_at(rec.a, rec.b, rec.c, s2) + tb.AFP[j];
    });
  if (Lun) xray_block(*Lun, tb, Atm, species, false);
  sct::Remove_Xray_Form_Info();
}

void Fill_AF0_Electrons(const Reflection_List_Type& Reflex, const Atom_List_Type& Atm, std::ostream* Lun) {
  ++table_generation;
  SF_Error = false;
  std::vector<int> atom_row;
  std::vector<Xray_Species> species;
  const bool found = discover_species(Atm, atom_row, species);
  if (Lun) xray_title(*Lun, true);
  if (found)
    fill_af0(Reflex, Atm, atom_row, AF0, [](const sct::Xray_Form_Type& rec, int, float s2) {
      return electron_factor(static_cast<float>(rec.Z), rec.a, rec.b, rec.c, s2);
    });
  if (Lun) xray_block(*Lun, module_tables(), Atm, species, true);
  sct::Remove_Xray_Form_Info();
}

// Fills tables that must already have their sizes, as Init_Structure_Factors gives them. Index
// tables come first and are made for every radiation.
void Create_Reflection_Tables(const Reflection_List_Type& Reflex, const Atom_List_Type& Atm,
                              const Space_Group_Type& SpG, const Opt_Text& Mode, std::optional<float> Lambda,
                              std::ostream* Lun) {
  ++table_generation;
  const std::string rad = radiation_of(Mode);  // "NEU" is "NUC"; another word fills the indices only
  Fill_Index_Tables(Reflex, SpG);
  if (SF_Error || rad.empty()) return;
  if (rad == "XRA")
    Fill_AF0_Xray(Reflex, Atm, Lambda, Lun);
  else if (rad == "ELE")
    Fill_AF0_Electrons(Reflex, Atm, Lun);
  else
    Fill_Fermi_Lengths(Atm, Lun);
  if (SF_Error) return;
  // Multiplying m into the tables once spares the summations from applying it, which is why the
  // list routes contain no such factor.
  const float m = multiplicity_factor(SpG);
  if (rad == "NUC") {
    for (float& v : AFP) v *= m;
    return;
  }
  // AF0 already includes f', so AFP itself is left unscaled for X-rays.
  for (float& v : AF0) v *= m;
  // f'' needs the same factor as AF0 to stay in proportion. For electrons AFPP is zeroed instead,
  // because sum_xray handles them too and reads it.
  if (rad == "XRA")
    for (float& v : AFPP) v *= m;
  else
    std::fill(AFPP.begin(), AFPP.end(), 0.0f);
}

}  // namespace TELK_Structure_Factors
