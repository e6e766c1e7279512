// Structure factors of a reflection list from the work tables, and their listing.
#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/structure_factors/structure_factors_detail.h"

namespace TELK_Structure_Factors {

namespace fio = fortran_io;
using namespace detail;

namespace {

bool sum_tables_fit(const Reflection_List_Type& Reflex, const Atom_List_Type& Atm, const char* routine) {
  const int na = natoms_of(Atm), nr = nref_of(Reflex);
  if (!list_state.built || list_state.natoms != na || list_state.nref != nr) {
    set_error(std::string(routine) + ": the tables were not built for these lists");
    return false;
  }
  return true;
}

void store(TELK_Reflections_Utilities::Reflection_Type& r, float A, float B) {
  r.F_Real = A;
  r.F_Imag = B;
  r.Fc = std::sqrt(A * A + B * B);
  if (scalar_route) {
    float ph = TELK_Math_General::Atan2d_sp(B, A);
    if (ph < 0.0f) ph += 360.0f;
    r.Phase = ph;
  } else {
    r.Phase = phase_degrees(B, A);
  }
}

// An update of a few atoms: the atoms (0-based), the work of bringing their
// table entries up to date, and that work for a block of reflections, which
// runs just before the block is summed (the entries are then still in cache).
struct Changed_Atoms {
  const std::vector<int>* atoms = nullptr;
  double work = 0.0;
  std::function<void(int, int)> refresh;
};

void sum_xray(const Factor_Tables& tb, const Sum_Tables& sums, Reflection_List_Type& Reflex,
              const Atom_List_Type& Atm, int Centred, const Changed_Atoms* changed);
void sum_neutron(const Factor_Tables& tb, const Sum_Tables& sums, Reflection_List_Type& Reflex,
                 const Atom_List_Type& Atm, int Centred, const Changed_Atoms* changed);

void run_summation(const Factor_Tables& tb, const Sum_Tables& sums, const std::string& rad,
                   Reflection_List_Type& Reflex, const Atom_List_Type& Atm, int Centred,
                   const Changed_Atoms* changed = nullptr) {
  if (rad == "NUC")
    sum_neutron(tb, sums, Reflex, Atm, Centred, changed);
  else
    sum_xray(tb, sums, Reflex, Atm, Centred, changed);
}

// The summation a Mode chooses, its code compared as written (trailing
// blanks aside): "XRA" (also no Mode), "ELE", "NUC", or none ("").
std::string summation_of(const Opt_Text& Mode) {
  if (!Mode) return "XRA";
  const std::string code = text::rtrim(*Mode);
  return code == "XRA" || code == "ELE" || code == "NUC" ? code : std::string();
}

// The radiation of the call must be that of the tables.
bool radiation_fits(const std::string& rad, const char* routine) {
  if (rad != list_state.radiation) {
    set_error(std::string(routine) + ": radiation " + rad + " differs from that of the tables (" +
              list_state.radiation + ")");
    return false;
  }
  return true;
}

}  // namespace

void Calc_Structure_Factors(const Atom_List_Type& Atm, const Space_Group_Type& Grp, Reflection_List_Type& Reflex,
                            const Opt_Text& Mode, std::optional<float> Lambda) {
  SF_Error = false;
  if (!list_state.built) {
    Init_Structure_Factors(Reflex, Atm, Grp, Mode, Lambda);
    if (SF_Error) return;
  }
  if (!list_tables_match(Reflex, Atm, Grp, "Calc_Structure_Factors")) return;
  Fill_Thermal_Table(Reflex, Atm);
  Fill_Geometric_Sums(list_state.nref, Atm, Grp);
  if (SF_Error) return;
  // Any other code fills the tables only: the records keep their values.
  const std::string rad = summation_of(Mode);
  if (rad.empty() || !radiation_fits(rad, "Calc_Structure_Factors")) return;
  run_summation(module_tables(), module_sums(), rad, Reflex, Atm, Grp.Centred);
}

void Update_Structure_Factors(Reflection_List_Type& Reflex, const Atom_List_Type& Atm, const Space_Group_Type& Grp,
                              std::span<const int> List, int N, const Opt_Text& Partial, const Opt_Text& Mode) {
  SF_Error = false;
  const std::string rad = summation_of(Mode);
  if (!list_tables_match(Reflex, Atm, Grp, "Update_Structure_Factors") ||
      (!rad.empty() && !radiation_fits(rad, "Update_Structure_Factors")))
    return;
  const int na = list_state.natoms, nr = list_state.nref, no = list_state.nops;
  if (N < 0 || static_cast<std::size_t>(N) > List.size()) {
    set_error("Update_Structure_Factors: " + std::to_string(N) + " atoms asked for, the list holds " +
              std::to_string(List.size()));
    return;
  }
  for (int n = 0; n < N; ++n)
    if (List[n] < 1 || List[n] > na) {
      set_error("Update_Structure_Factors: atom number " + std::to_string(List[n]) + " is outside 1.." +
                std::to_string(na));
      return;
    }
  const std::string code = Partial ? text::upper(text::ltrim(*Partial).substr(0, 2)) : "CO";
  const bool centric = Grp.Centred == 2;
  std::vector<int> atoms(static_cast<std::size_t>(N));
  for (int n = 0; n < N; ++n) atoms[n] = List[n] - 1;
  const Factor_Tables tb = module_tables();
  Sum_Tables sums = module_sums();
  Changed_Atoms changed;
  changed.atoms = &atoms;
  if (code == "CO") {
    changed.work = 3.0 * nr * N * no;
    changed.refresh = [&](int i0, int i1) { geometric_sums_range(tb, sums, Atm, atoms, i0, i1, na, no, centric); };
  } else if (code == "TH") {
    changed.work = static_cast<double>(nr) * N;
    changed.refresh = [&](int i0, int i1) {
      for (int j : atoms) thermal_block(sums, Atm.Atoms[j], j, na, Reflex, i0, i1);
    };
  } else {
    changed.refresh = [](int, int) {};
  }
  if (scalar_route) {
    // The scalar route brings the entries up to date with libm.
    changed.refresh = [&](int, int) {
      for (int i = 0; i < nr; ++i) {
        const float s2 = Reflex.Ref[i].S * Reflex.Ref[i].S;
        for (int j : atoms) {
          const std::size_t e = j + static_cast<std::size_t>(na) * i;
          const auto& a = Atm.Atoms[j];
          if (code == "CO")
            geometric_sum(tb, a, i, no, centric, sums.Aj[e], sums.Bj[e]);
          else if (code == "TH")
            sums.Occ_DW[e] = a.Occ * std::exp(-a.Biso * s2);
        }
      }
    };
  }
  if (rad.empty()) {
    changed.refresh(0, nr);  // the tables of the listed atoms, no summation
    return;
  }
  run_summation(tb, sums, rad, Reflex, Atm, Grp.Centred, &changed);
}

namespace {

// A and B of every reflection: term(j, e) gives atom j's share at table element e.
// The vector route sums the atoms in groups of Lanes and keeps the group sums
// (element g + ngroups * i), so that an update of a few atoms sums again only
// their groups: the result is the same as a sum of every group.
constexpr int Lanes = 8;
constexpr int Refresh_Block = 128;  // reflections

struct Group_Sums {
  long generation = -1;  // table_generation of the sums; -1: none
  int kind = -1, natoms = 0, nref = 0;
  std::vector<float> A, B;
};
Group_Sums groups;

// kind tells the terms apart (radiation and centring); changed, when given,
// holds the atoms whose table entries change before the sum.
template <class Term>
void sum_each_reflection(Reflection_List_Type& Reflex, const Atom_List_Type& Atm, const char* routine, int kind,
                         Term term, void (*put)(TELK_Reflections_Utilities::Reflection_Type&, float, float),
                         const Changed_Atoms* changed) {
  if (!sum_tables_fit(Reflex, Atm, routine)) return;
  const int na = list_state.natoms, nr = list_state.nref;
  if (scalar_route) {
    groups.generation = -1;
    if (changed) changed->refresh(0, nr);
    for (int i = 0; i < nr; ++i) {
      const std::size_t base = static_cast<std::size_t>(na) * i;
      float A = 0.0f, B = 0.0f;
      for (int j = 0; j < na; ++j) {
        const auto [a, b] = term(j, base + j);
        A += a;
        B += b;
      }
      put(Reflex.Ref[i], A, B);
    }
    return;
  }
  const int ng = (na + Lanes - 1) / Lanes;
  std::vector<char> redo(static_cast<std::size_t>(ng), 1);
  const bool reuse = changed && groups.generation == table_generation && groups.kind == kind &&
                     groups.natoms == na && groups.nref == nr;
  if (reuse) {
    std::fill(redo.begin(), redo.end(), 0);
    for (int j : *changed->atoms) redo[j / Lanes] = 1;
  } else {
    groups.generation = -1;
    try {
      groups.A.assign(static_cast<std::size_t>(ng) * nr, 0.0f);
      groups.B.assign(static_cast<std::size_t>(ng) * nr, 0.0f);
    } catch (const std::bad_alloc&) {
      set_error(std::string(routine) + ": no memory for the group sums");
      return;
    } catch (const std::length_error&) {
      set_error(std::string(routine) + ": no memory for the group sums");
      return;
    }
  }
  const int redone = static_cast<int>(std::count(redo.begin(), redo.end(), 1));
  const double work = static_cast<double>(nr) * (redone * Lanes + ng) + (changed ? changed->work : 0.0);
  for_reflection_blocks(nr, work, [&](int i0, int i1) {
    float* GA = groups.A.data();
    float* GB = groups.B.data();
    for (int b0 = i0; b0 < i1; b0 += Refresh_Block) {
      const int b1 = std::min(i1, b0 + Refresh_Block);
      if (changed) changed->refresh(b0, b1);
      for (int i = b0; i < b1; ++i) {
        const std::size_t base = static_cast<std::size_t>(na) * i, gbase = static_cast<std::size_t>(ng) * i;
        for (int g = 0; g < ng; ++g) {
          if (!redo[g]) continue;
          float x = 0.0f, y = 0.0f;
          const int j1 = std::min(na, (g + 1) * Lanes);
          for (int j = g * Lanes; j < j1; ++j) {
            const auto [a, b] = term(j, base + j);
            x += a;
            y += b;
          }
          GA[gbase + g] = x;
          GB[gbase + g] = y;
        }
        float A = 0.0f, B = 0.0f;
        for (int g = 0; g < ng; ++g) {
          A += GA[gbase + g];
          B += GB[gbase + g];
        }
        put(Reflex.Ref[i], A, B);
      }
    }
  });
  groups.generation = table_generation;
  groups.kind = kind;
  groups.natoms = na;
  groups.nref = nr;
}

// A centre at the origin makes neutron factors real: |A| and a phase of 0 or 180.
void store_real(TELK_Reflections_Utilities::Reflection_Type& r, float A, float) {
  r.F_Real = A;
  r.F_Imag = 0.0f;
  r.Fc = std::fabs(A);
  r.Phase = A < 0.0f ? 180.0f : 0.0f;
}

// The centring case is chosen outside the sums, which keeps their loops free
// of branches.  The terms read the tables through their data pointers.
void sum_xray(const Factor_Tables& tb, const Sum_Tables& sums, Reflection_List_Type& Reflex,
              const Atom_List_Type& Atm, int Centred, const Changed_Atoms* changed) {
  const char* routine = "Sum_StrFactors_Xray";
  const float *af0 = tb.AF0.data(), *afpp = tb.AFPP.data(), *occ_dw = tb.Occ_DW.data();
  const float *aj = sums.Aj.data(), *bj = sums.Bj.data();
  if (Centred != 2)
    sum_each_reflection(
        Reflex, Atm, routine, 0,
        [=](int j, std::size_t e) {
          return std::pair{occ_dw[e] * (af0[e] * aj[e] - afpp[j] * bj[e]),
                           occ_dw[e] * (af0[e] * bj[e] + afpp[j] * aj[e])};
        },
        store, changed);
  else
    sum_each_reflection(
        Reflex, Atm, routine, 1,
        [=](int j, std::size_t e) { return std::pair{af0[e] * occ_dw[e] * aj[e], afpp[j] * occ_dw[e] * aj[e]}; },
        store, changed);
}

void sum_neutron(const Factor_Tables& tb, const Sum_Tables& sums, Reflection_List_Type& Reflex,
                 const Atom_List_Type& Atm, int Centred, const Changed_Atoms* changed) {
  const char* routine = "Sum_StrFactors_Neutron";
  const float *afp = tb.AFP.data(), *occ_dw = tb.Occ_DW.data();
  const float *aj = sums.Aj.data(), *bj = sums.Bj.data();
  if (Centred != 2)
    sum_each_reflection(
        Reflex, Atm, routine, 2,
        [=](int j, std::size_t e) { return std::pair{afp[j] * occ_dw[e] * aj[e], afp[j] * occ_dw[e] * bj[e]}; },
        store, changed);
  else
    sum_each_reflection(
        Reflex, Atm, routine, 3, [=](int j, std::size_t e) { return std::pair{afp[j] * occ_dw[e] * aj[e], 0.0f}; },
        store_real, changed);
}

}  // namespace

void Sum_StrFactors_Xray(Reflection_List_Type& Reflex, const Atom_List_Type& Atm, int Centred) {
  sum_xray(module_tables(), module_sums(), Reflex, Atm, Centred, nullptr);
}

void Sum_StrFactors_Neutron(Reflection_List_Type& Reflex, const Atom_List_Type& Atm, int Centred) {
  sum_neutron(module_tables(), module_sums(), Reflex, Atm, Centred, nullptr);
}

void Write_Structure_Factors(std::ostream& Lun, const Reflection_List_Type& Reflex, const Opt_Text& Mode) {
  // Only these exact codes name neutrons or electrons ("Nuc" lists X-rays).
  const std::string rad = Mode ? text::rtrim(*Mode) : std::string();
  std::string title = "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)";
  if (rad == "NUC" || rad == "nuc") title = "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)";
  if (rad == "ELE" || rad == "ele") title = "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(ELECTRONS)";
  if (Mode) Lun << "\n\n";
  Lun << title << "\n    " << std::string(title.size() - 4, '=') << '\n';
  Lun << "\n   H   K   L   Mult    SinTh/Lda       dspc          |Fc|         Phase          F-Real        F-Imag"
         "       |Fc|^2      Num\n\n";
  const int nr = nref_of(Reflex);
  for (int i = 0; i < nr; ++i) {
    const auto& r = Reflex.Ref[i];
    std::string line;
    for (int n = 0; n < 3; ++n) fio::append_I(line, r.H[n], 4);
    fio::append_I(line, r.Mult, 5);
    fio::append_F(line, r.S, 14, 5);
    // s = 0 has no finite d-spacing: the field fills with asterisks.
    fio::append_F(line, r.S > 0.0f ? 0.5 / r.S : 1.0e30, 14, 5);
    fio::append_F(line, r.Fc, 14, 5);
    fio::append_F(line, r.Phase, 14, 5);
    fio::append_F(line, r.F_Real, 14, 5);
    fio::append_F(line, r.F_Imag, 14, 5);
    fio::append_F(line, r.Fc * r.Fc, 14, 3);
    fio::append_I(line, i + 1, 8);
    Lun << line << '\n';
  }
}

}  // namespace TELK_Structure_Factors
