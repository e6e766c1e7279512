// Species-pair parameter tables: from the bond-valence, soft and
// energy-landscape tables, or from lines given by the user.
#include <cmath>

#include "lib/crystal/bond_valence/bond_valence.h"
#include "lib/crystal/bond_valence/bond_valence_detail.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Bond_Valence {

namespace BVT = TELK_Bond_Valence_Tables;

// Fills the module's global pair matrices, from which bond-valence and energy-landscape parameters
// are read by species number. A Set_Species_* call first resizes and resets the matrices, then
// looks up the cations in the parameter tables and stores a value per anion. A cation without a
// table row is handed to given_for_missing, which applies the user's lines through the matching
// Set_Given_* routine or stops the build. Failures are passed on through the module error state,
// not through return values of the public routines. Pair_Ref is shared by both kinds of build, so
// it describes the one that ran last.
Matrix<float> Pair_BV_d0;
Matrix<float> Pair_BV_b;
Matrix<int> Pair_Ref;
Matrix<float> Pair_BVEL_Nc;
Matrix<float> Pair_BVEL_R0;
Matrix<float> Pair_BVEL_Rcut;
Matrix<float> Pair_BVEL_D0;
Matrix<float> Pair_BVEL_Rmin;
Matrix<float> Pair_BVEL_Alpha;

namespace {

const char* const No_Species = " The number of different species is zero, tables cannot be set";

// Takes 1-based species numbers and writes both halves, so a lookup does not depend on the order
// of the species: pair (1, 3) fills elements (0, 2) and (2, 0).
template <class T>
void set_pair(Matrix<T>& m, int i, int j, T v) {
  m(i - 1, j - 1) = v;
  m(j - 1, i - 1) = v;
}

// Gives the first matching row as a 0-based index, or -1; callers test the sign before indexing.
template <class Row>
int find_row(const std::vector<Row>& table, const std::string& key) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (BVT::Equal_Key(table[i].Cation_Key, key)) return static_cast<int>(i);
  return -1;
}

// The words of a given line, at most nmax, each cut to wmax characters.
std::vector<std::string> given_words(const std::string& line, std::size_t nmax, std::size_t wmax) {
  std::vector<std::string> w = text::words_of(line);
  if (w.size() > nmax) w.resize(nmax);
  for (auto& s : w) s = s.substr(0, wmax);
  return w;
}

bool read_real(const std::string& word, float& v) {
  if (fortran_io::read_list(word, {&v}).status == 0) return true;
  detail::set_error("The value \"" + word + "\" of a given parameter line is not a number");
  return false;
}

// Species pair (i1 <= i2) named by the first two words of a line, or false with the error set.
bool given_pair(const BV_Atom_List_Type& A, const std::vector<std::string>& w, int& i1, int& i2) {
  // Species numbers start at 1, so 0 can stand for "not found". The caller must have checked that
  // the line has at least two words.
  int c = 0, a = 0;
  const std::string n1 = text::upper(w[0].substr(0, 4)), n2 = text::upper(w[1].substr(0, 4));
  // The loop does not stop at a match, so if a name occurs twice the later species is taken.
  for (int k = 1; k <= A.Num_Species; ++k) {
    if (BVT::Equal_Key(A.Species_Name[static_cast<std::size_t>(k - 1)], n1)) c = k;
    if (BVT::Equal_Key(A.Species_Name[static_cast<std::size_t>(k - 1)], n2)) a = k;
  }
  if (A.Num_Species < 1 || c == 0 || a == 0) {
    detail::set_error("The given Cation or Anion cannot be found in the atom list");
    return false;
  }
  i1 = std::min(c, a);
  i2 = std::max(c, a);
  // Cations come first in the numbering, so a smaller number above Num_Cations means that both
  // words name anions.
  if (i1 > A.Num_Cations) {
    detail::set_error("One of the given cations is not found in the atom list");
    return false;
  }
  return true;
}

void alloc_bvs_pairs(int n) {
  Pair_BV_d0.assign(n, n, 0.0f);
  // Pairs that no table row or given line sets, such as cation-cation ones, keep d0 = 0 and b =
  // 0.37.
  Pair_BV_b.assign(n, n, 0.37f);
  Pair_Ref.assign(n, n, 0);
}

void alloc_bvel_pairs(int n) {
  for (auto* m : {&Pair_BVEL_Nc, &Pair_BVEL_R0, &Pair_BVEL_Rcut, &Pair_BVEL_D0, &Pair_BVEL_Rmin, &Pair_BVEL_Alpha})
    m->assign(n, n, 0.0f);
  Pair_Ref.assign(n, n, 0);
}

}  // namespace

namespace {

// Each given line (words at most nmax of wmax characters; empty lines skipped)
// with at least min_words words names a species pair; store(words, i1, i2)
// reads its numbers.  Stops at the first error.
template <class Store>
void apply_given(const BV_Atom_List_Type& A, int N_Given, const std::vector<std::string>& Given_Lines,
                 std::size_t nmax, std::size_t wmax, std::size_t min_words, const char* too_few, Store&& store) {
  // Bounded by the vector as well as by N_Given, so a count larger than the number of lines does
  // not read past the end.
  for (int k = 0; k < N_Given && k < static_cast<int>(Given_Lines.size()); ++k) {
    const std::vector<std::string> w = given_words(Given_Lines[static_cast<std::size_t>(k)], nmax, wmax);
    if (w.empty()) continue;
    if (w.size() < min_words) {
      detail::set_error(too_few);
      return;
    }
    int i1 = 0, i2 = 0;
    if (!given_pair(A, w, i1, i2) || !store(w, i1, i2)) return;
    // A given pair carries reference code 0, replacing a table code that an earlier cation of the
    // same build may have stored.
    set_pair(Pair_Ref, i1, i2, 0);
  }
}

// A cation that no table holds: the given lines stand in for it, or the build
// stops.  False when it stops.
template <class Apply>
bool given_for_missing(const std::string& N, const std::optional<int>& N_Given, Apply&& apply) {
  // An absent count is an error, whereas a count of 0 is accepted: no line is applied, and the
  // pairs of this cation keep their fill values.
  if (!N_Given) {
    detail::set_error(" Cation not found on the internal list: " + text::fit(N, 4));
    return false;
  }
  // The flag is cleared so that an error raised by the given lines can be told from one that was
  // already set; on success the earlier state is put back, on failure the new error stays.
  const bool before = Err_BondValence;
  Err_BondValence = false;
  apply(*N_Given);
  if (Err_BondValence) return false;
  Err_BondValence = before;
  return true;
}

}  // namespace

// Does not size the matrices: they must already cover Num_Species, because set_pair writes
// straight at the species numbers.
void Set_Given_BVS_Pairs(const BV_Atom_List_Type& A, int N_Given, const std::vector<std::string>& Given_Lines) {
  apply_given(A, N_Given, Given_Lines, 5, 10, 3, "Cation-Anion D0,b parameters must be provided",
              [](const std::vector<std::string>& w, int i1, int i2) {
                float d0 = 0.0f, b = 0.37f;  // three words: the usual softness
                // Both numbers are read before anything is stored, so a bad word leaves the pair
                // as it was.
                if (!read_real(w[2], d0) || (w.size() > 3 && !read_real(w[3], b))) return false;
                set_pair(Pair_BV_d0, i1, i2, d0);
                set_pair(Pair_BV_b, i1, i2, b);
                return true;
              });
}

// Needs matrices already sized for the species, like the bond-valence counterpart. Two names and
// six numbers make the minimum of eight words.
void Set_Given_BVEL_Pairs(const BV_Atom_List_Type& A, int N_Given, const std::vector<std::string>& Given_Lines) {
  apply_given(A, N_Given, Given_Lines, 9, 12, 8, "Cation-Anion {Nc,R0,D0,Rmin,alpha} parameters must be provided",
              [](const std::vector<std::string>& w, int i1, int i2) {
                std::array<float, 6> v{};
                for (std::size_t m = 0; m < 6; ++m)
                  if (!read_real(w[2 + m], v[m])) return false;
                // This order fixes the meaning of words 3 to 8 of a line; the last one is alpha
                // itself, not b.
                Matrix<float>* tables[6] = {&Pair_BVEL_Nc, &Pair_BVEL_R0,   &Pair_BVEL_Rcut,
                                            &Pair_BVEL_D0, &Pair_BVEL_Rmin, &Pair_BVEL_Alpha};
                for (std::size_t m = 0; m < 6; ++m) set_pair(*tables[m], i1, i2, v[m]);
                return true;
              });
}

void Set_Species_BVS_Table(const BV_Atom_List_Type& A, const std::optional<int>& N_Given,
                           const std::vector<std::string>& Given_Lines, bool Soft) {
  if (A.Num_Species == 0) {
    detail::set_error(No_Species);
    return;
  }
  alloc_bvs_pairs(A.Num_Species);
  BVT::Set_BVS_Table();
  if (Soft) BVT::Set_SBVS_Table();
  for (int i = 1; i <= A.Num_Cations; ++i) {
    const std::string& N = A.Species_Name[static_cast<std::size_t>(i - 1)];
    // The soft table comes first and the ordinary one is the fallback, decided per cation, so one
    // build can mix both sources. At most one of the two indices is non-negative.
    const int rs = Soft ? find_row(BVT::SBVS_Table, N) : -1;
    const int rb = rs < 0 ? find_row(BVT::BVS_Table, N) : -1;
    if (rs < 0 && rb < 0) {
      // The lines are applied when the loop reaches the missing cation. They can replace table
      // values of earlier cations, while later cations found in a table overwrite them.
      if (!given_for_missing(N, N_Given, [&](int n) { Set_Given_BVS_Pairs(A, n, Given_Lines); })) return;
      continue;
    }
    for (int j = 1; j <= A.Num_Anions; ++j) {
      const int a = A.Num_Cations + j;
      const std::string& M = A.Species_Name[static_cast<std::size_t>(a - 1)];
      const int k = detail::anion_column(M);
      // For a cation found in a table, an unknown anion ends the build; given lines do not stand
      // in for it.
      if (k < 0) {
        detail::set_error(" Anion not found on the internal list: " + text::fit(M, 4));
        return;
      }
      const std::size_t c = static_cast<std::size_t>(k);
      if (rs >= 0) {
        const auto& row = BVT::SBVS_Table[static_cast<std::size_t>(rs)];
        set_pair(Pair_BV_d0, i, a, row.d0[c]);
        set_pair(Pair_BV_b, i, a, row.B0[c]);
        set_pair(Pair_Ref, i, a, row.Ref_Code[c]);
      } else {
        const auto& row = BVT::BVS_Table[static_cast<std::size_t>(rb)];
        set_pair(Pair_BV_d0, i, a, row.d0[c]);
        set_pair(Pair_BV_b, i, a, row.B0[c]);
        set_pair(Pair_Ref, i, a, row.Ref_Code[c]);
      }
    }
  }
  BVT::Remove_BVS_Table();
  if (Soft) BVT::Remove_SBVS_Table();
}

// Example with charges 1 and -2, principal numbers 2 and 2, equal softness, d0 = 1, b = 0.37 and
// Nc = 4: Rmin = 0.9185 + 0.37 ln 4 = 1.4314. D0 is then 0.689 in the first branch and 1.377 in
// the second.
void Soft_Morse_Parameters(const BVT::Atomic_Prop_Type& Cation, const BVT::Atomic_Prop_Type& Anion, float d0,
                           float b, float Nc, float& D0, float& Rmin) {
  const float vc = static_cast<float>(std::abs(Cation.Charge));
  const float vx = static_cast<float>(std::abs(Anion.Charge));
  const float nn = std::sqrt(static_cast<float>(Cation.N_Principal * Anion.N_Principal));
  // The cation charge and Nc must be above zero for the logarithm. A charge below Nc makes it
  // negative, which lengthens Rmin. Rmin has to be set first because both forms of D0 divide by
  // it.
  Rmin = (0.9185f + 0.2285f * std::abs(Cation.Softness - Anion.Softness)) * d0 - b * std::log(vc / Nc);
  // The two forms differ in how they grow with the charge product p = vc vx: p / 2 against sqrt(2
  // p). They agree at p = 8, and below that the first is smaller.
  if (Cation.Block <= 1)
    D0 = 14.4f * b * b * vc * vx / (2.0f * Rmin * nn);
  else
    D0 = 14.4f * b * b * std::sqrt(2.0f * vc * vx) / (Rmin * nn);
}

namespace {

// The energy-landscape route through the ready-made oxide table; false on an error.
bool bvel_from_table(const BV_Atom_List_Type& A, const std::optional<int>& N_Given,
                     const std::vector<std::string>& Given_Lines) {
  BVT::Set_BVEL_Table();
  for (int i = 1; i <= A.Num_Cations; ++i) {
    const std::string& N = A.Species_Name[static_cast<std::size_t>(i - 1)];
    const int r = find_row(BVT::BVEL_Table, N);
    if (r < 0) {
      if (!given_for_missing(N, N_Given, [&](int n) { Set_Given_BVEL_Pairs(A, n, Given_Lines); })) return false;
      continue;
    }
    const auto& row = BVT::BVEL_Table[static_cast<std::size_t>(r)];
    for (int j = 1; j <= A.Num_Anions; ++j) {
      const int a = A.Num_Cations + j;
      const std::string& M = A.Species_Name[static_cast<std::size_t>(a - 1)];
      // The rows of this table hold single values for one anion, not a column per anion, so a
      // different anion species ends the build.
      if (!BVT::Equal_Key(M, BVT::BVEL_Anion)) {
        detail::set_error(" Anion not found on the internal list: " + text::fit(M, 4));
        return false;
      }
      set_pair(Pair_BVEL_Nc, i, a, row.Av_Coord);
      set_pair(Pair_BVEL_R0, i, a, row.R0);
      set_pair(Pair_BVEL_Rcut, i, a, row.R_Cutoff);
      set_pair(Pair_BVEL_D0, i, a, row.D0);
      set_pair(Pair_BVEL_Rmin, i, a, row.Rmin);
      set_pair(Pair_BVEL_Alpha, i, a, row.Alpha);
      set_pair(Pair_Ref, i, a, row.Ref_Code);
    }
  }
  BVT::Remove_BVEL_Table();
  return true;
}

// The route through the soft parameters and the atomic properties; false on an error.
bool bvel_from_soft(const BV_Atom_List_Type& A, const std::optional<int>& N_Given,
                    const std::vector<std::string>& Given_Lines) {
  BVT::Set_Atomic_Prop_Table();
  BVT::Set_SBVS_Table();
  for (int i = 1; i <= A.Num_Cations; ++i) {
    const std::string& N = A.Species_Name[static_cast<std::size_t>(i - 1)];
    const int rs = find_row(BVT::SBVS_Table, N);
    const int rp = detail::atomic_prop_row(N);
    // Both rows are needed, since the soft row gives d0 and b while the property row gives charge,
    // softness, block and principal number. There is no fallback to the ready-made table here.
    if (rs < 0 || rp < 0) {
      if (!given_for_missing(N, N_Given, [&](int n) { Set_Given_BVEL_Pairs(A, n, Given_Lines); })) return false;
      continue;
    }
    const auto& row = BVT::SBVS_Table[static_cast<std::size_t>(rs)];
    const auto& cation = BVT::Atomic_Prop_Table[static_cast<std::size_t>(rp)];
    for (int j = 1; j <= A.Num_Anions; ++j) {
      const int a = A.Num_Cations + j;
      const std::string& M = A.Species_Name[static_cast<std::size_t>(a - 1)];
      const int k = detail::anion_column(M);
      const int ra = detail::atomic_prop_row(M);
      if (k < 0 || ra < 0) {
        detail::set_error(" Anion not found on the internal list: " + text::fit(M, 4));
        return false;
      }
      const std::size_t c = static_cast<std::size_t>(k);
      const float d0 = row.d0[c], b = row.B0[c];
      // A table entry with d0 and b both near zero counts as missing; without this stop, zeros
      // would reach the division 1 / b below.
      if (b + d0 < 1.0e-5f) {
        detail::set_error(" Bond-Valence parameters not found for pair: " + text::rtrim(N) + "-" + text::fit(M, 4));
        return false;
      }
      // A mean coordination below 0.1 is taken as not tabulated and replaced by 6, which also
      // keeps Nc from being zero in the logarithm of Rmin.
      const float nc = row.Av_Coord[c] < 0.1f ? 6.0f : row.Av_Coord[c];
      float D0 = 0.0f, Rmin = 0.0f;
      Soft_Morse_Parameters(cation, BVT::Atomic_Prop_Table[static_cast<std::size_t>(ra)], d0, b, nc, D0, Rmin);
      set_pair(Pair_BVEL_Nc, i, a, nc);
      set_pair(Pair_BVEL_R0, i, a, d0);
      set_pair(Pair_BVEL_Rcut, i, a, row.R_Cutoff[c]);
      // Alpha is the inverse of b: 0.37 gives about 2.70.
      set_pair(Pair_BVEL_Alpha, i, a, 1.0f / b);
      set_pair(Pair_BVEL_D0, i, a, D0);
      set_pair(Pair_BVEL_Rmin, i, a, Rmin);
      set_pair(Pair_Ref, i, a, row.Ref_Code[c]);
    }
  }
  BVT::Remove_SBVS_Table();
  BVT::Remove_Atomic_Prop_Table();
  return true;
}

}  // namespace

void Set_Species_BVEL_Table(const BV_Atom_List_Type& A, const std::optional<int>& N_Given,
                            const std::vector<std::string>& Given_Lines, bool Soft) {
  if (A.Num_Species == 0) {
    detail::set_error(No_Species);
    return;
  }
  alloc_bvel_pairs(A.Num_Species);
  // The returned flag can be dropped because the routine that returns false has already set the
  // module error, which is what callers look at.
  if (Soft) bvel_from_soft(A, N_Given, Given_Lines);
  else bvel_from_table(A, N_Given, Given_Lines);
}

}  // namespace TELK_Bond_Valence
