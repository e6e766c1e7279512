// The search object's set-up, the cost and the configuration operations.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "lib/maths/random/random_deviates.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/search/configuration_search.h"

namespace Configuration_Search {

namespace fio = fortran_io;

namespace {

// Dom_Set counts from 1, so callers must have checked that the phase has a set: 0 would index
// before the start.
Run_Model::Magnetic_Domain_Set& domain_set(Control_File_Model& m, int phase) {
  return m.Mag_Domain_Set[static_cast<std::size_t>(m.Phase(phase).Dom_Set - 1)];
}
const Run_Model::Magnetic_Domain_Set& domain_set(const Control_File_Model& m, int phase) {
  return m.Mag_Domain_Set[static_cast<std::size_t>(m.Phase(phase).Dom_Set - 1)];
}

// The domain counts from 1 but the column from 0, as in the Domain and Column of a Place.
float& population(Control_File_Model& m, int phase, int domain, int column) {
  return domain_set(m, phase).Dom_Pop[static_cast<std::size_t>(domain - 1)][static_cast<std::size_t>(column)];
}

// A Place is resolved in a fixed order: a Domain above 0 wins, then an Atom above 0, and otherwise
// the slot belongs to the phase in the pattern. The result is a reference, so writing to it
// changes the model.
float& place_value(Control_File_Model& m, int pattern, int phase, const Place& q) {
  if (q.Domain > 0) return population(m, phase, q.Domain, q.Column);
  if (q.Atom > 0) return m.Atom(q.Atom).Slots.Par(q.Slot);
  return m.In_Pattern(phase, pattern).Slots.Par(q.Slot);
}

float place_value(const Control_File_Model& m, int pattern, int phase, const Place& q) {
  if (q.Domain > 0)
    return domain_set(m, phase).Dom_Pop[static_cast<std::size_t>(q.Domain - 1)][static_cast<std::size_t>(q.Column)];
  if (q.Atom > 0) return m.Atom(q.Atom).Slots.Par(q.Slot);
  return m.In_Pattern(phase, pattern).Slots.Par(q.Slot);
}

// The domain places of the phase's set that carry parameter n.
bool domain_places(Control_File_Model& m, int phase, Phase_Search& p, Search_Parameter& q, std::string& why) {
  const auto& ph = m.Phase(phase);
  // A phase without a domain set is no error: the parameter simply gets no domain places.
  if (ph.Dom_Set < 1 || ph.Dom_Set > 3) return true;
  const auto& set = domain_set(m, phase);
  const int columns = set.Dom_Pairs != 0 ? 2 : 1;
  for (int j = 0; j < std::min(set.N_Dom, Run_Model::N_DOM); ++j)
    for (int c = 0; c < columns; ++c) {
      const auto u = static_cast<std::size_t>(j), v = static_cast<std::size_t>(c);
      if (set.Dom_Pop_Num[u][v] != q.Number) continue;
      // This population is the dependent one: Set_Parameter moves it against the others to keep
      // their total, so a parameter that also drove it would be counted twice.
      if (j + 1 == p.Last_Domain && c == p.Last_Column) {
        why = " The population of the last magnetic domain takes what the others leave: it cannot be searched (parameter" +
              fio::write_I(q.Number, 4) + ")";
        return false;
      }
      if (set.Dom_Pop_Code[u][v] == 0.0f) {
        why = " A searched magnetic-domain population has the multiplier 0 (parameter" + fio::write_I(q.Number, 4) + ")";
        return false;
      }
      q.Places.push_back({0, 0, set.Dom_Pop_Code[u][v], j + 1, c});
      q.Population = true;
    }
  if (q.Population) {
    const float last = set.Dom_Pop[static_cast<std::size_t>(p.Last_Domain - 1)][static_cast<std::size_t>(p.Last_Column)];
    // Annealing_Move shortens a step until this population stays within 0 to 1, which needs a
    // start inside that range. The negated test refuses a NaN as well.
    if (!(last >= 0.0f && last <= 1.0f)) {
      why = " The population of the last magnetic domain lies outside 0 to 1:" + fio::write_F(last, 10, 5);
      return false;
    }
  }
  return true;
}

// The distinct scale slots of the 24 scale groups (slot 1 alone with
// domains: the others then hold fractions).
std::vector<int> scale_slots(const Control_File_Model& m, int phase) {
  if (m.Phase(phase).N_Domains > 0) return {1};
  std::set<int> s;
  for (int k = 1; k <= 24; ++k) s.insert(Integrated_Cycle::Scale_Slot(k));
  return {s.begin(), s.end()};
}

}  // namespace

void Set_Random_Seed(const std::array<int, 8>& seeds) {
  // A first seed of 0 asks for seeds from the clock, so such runs differ from one another.
  // Otherwise the first four of the eight seeds are used and the run can be repeated.
  if (seeds[0] != 0) {
    TELK_Random_Deviates::set_random_seeds(std::span<const int>(seeds.data(), 4));
    return;
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  // The masks keep the seeds non-negative after the cast to int, and the final OR makes the third
  // one odd and so not zero.
  const std::array<int, 4> clock{static_cast<int>(now & 0x7fffffff), static_cast<int>((now >> 31) & 0x7fffffff),
                                 static_cast<int>((now >> 13) & 0x7fffffff) | 1, 12345};
  TELK_Random_Deviates::set_random_seeds(clock);
}

bool Set_Up_Phases(Search& s, std::vector<Phase_Search>& phases, std::string& why) {
  phases.clear();
  Control_File_Model& m = s.m;
  for (int ph = 1; ph <= m.Nph; ++ph) {
    // Num_Ref 0 or above a phase's count is lowered to that count, phase by
    // phase, and stays lowered for the phases that follow (Monte Carlo:
    // every phase; annealing: the searched ones).
    const bool searched = std::abs(m.In_Pattern(ph, s.Pattern).Irf) == 4;
    // This comes before the phase is set up because Set_Up_Phase reads the lowered value. With
    // Num_Ref = 0 and searched phases of 40, 25 and 60 reflections, the phases use 40, 25 and 25.
    if ((std::abs(m.Cry) == 2 || searched) && static_cast<int>(m.Reflections.size()) >= s.Pattern) {
      const int n = m.Reflections[static_cast<std::size_t>(s.Pattern - 1)].Nref(ph);
      if (m.Num_Ref <= 0 || m.Num_Ref > n) m.Num_Ref = n;
    }
    if (!searched) continue;
    Phase_Search p;
    // The first phase that fails ends the set-up with its message in why; the phases set up before
    // it stay in the vector.
    if (!Set_Up_Phase(s, ph, p, why)) return false;
    phases.push_back(std::move(p));
  }
  return true;
}

bool Set_Up_Phase(Search& s, int phase, Phase_Search& p, std::string& why) {
  Control_File_Model& m = s.m;
  const auto& a = m.Arrays;
  p = Phase_Search{};
  p.Phase = phase;
  if (static_cast<int>(m.Reflections.size()) < s.Pattern) {
    why = " No reflections of pattern 1 for the search";
    return false;
  }
  const auto& tab = m.Reflections[static_cast<std::size_t>(s.Pattern - 1)];
  p.First = tab.First_Row(phase);
  p.Count = tab.Nref(phase);
  // The Monte Carlo and grid searches may keep no solution (a grid search
  // reads no settings line: nothing is drawn or kept).
  const bool none_kept = std::abs(m.Cry) == 2 && m.Nsolu == 0;
  if (!none_kept && (m.Nsolu < 1 || m.Nsolu > Run_Model::NSOL)) {
    why = " The number of kept solutions Nsolu must lie in 1 to 10: Nsolu =" + fio::write_I(m.Nsolu, 4);
    return false;
  }
  // The range is cut to the phase's own count here too, so a row window built from Num_Ref does
  // not run past the phase's rows.
  p.Num_Ref = m.Num_Ref <= 0 || m.Num_Ref > p.Count ? p.Count : m.Num_Ref;
  const int offset = m.Atom_Offset(phase), nat = m.Phase(phase).Nat;
  auto& pp = m.In_Pattern(phase, s.Pattern);
  const auto& ph = m.Phase(phase);
  if (ph.Dom_Set >= 1 && ph.Dom_Set <= 3 && domain_set(m, phase).N_Dom > 0) {
    p.Dom_Set = ph.Dom_Set;
    // The dependent population is the last column of the last domain: with 3 domains in pairs it
    // is domain 3, column 1, and without pairs domain 3, column 0.
    p.Last_Domain = std::min(domain_set(m, phase).N_Dom, Run_Model::N_DOM);
    p.Last_Column = domain_set(m, phase).Dom_Pairs != 0 ? 1 : 0;
  }
  // The switch list belongs to phase 1 (the reader reads it for a phase 1 of
  // basis functions); the annealing alone switches.
  if (std::abs(m.Cry) == 3 && phase == 1 && ph.Isy == -2)
    for (int k = 0; k < std::min(m.Var_Real_Imag, 12); ++k) {
      const int c = m.Real_Imag_Coef[static_cast<std::size_t>(k)];
      if (c < 1 || c > ph.N_Bas) {
        why = " A coefficient for the real/imaginary switch names no basis function of phase 1:" + fio::write_I(c, 4) +
              " (N_Bas =" + fio::write_I(ph.N_Bas, 3) + ")";
        return false;
      }
      // The list names basis functions from 1, while Coef_Imag is indexed from 0.
      p.Switches.push_back(c - 1);
    }
  for (int k = 1; k <= m.Nre; ++k) {
    const auto kk = static_cast<std::size_t>(k - 1);
    const int n = a.ILI[kk];
    const auto nn = static_cast<std::size_t>(n - 1);
    Search_Parameter q;
    q.Number = n, q.Line = k;
    q.Low = a.VLIM1[nn], q.High = a.VLIM2[nn], q.Step = a.DVX[kk];
    q.Periodic = a.JPOUT[kk] != 0;
    q.Given_Step = a.VX[kk] > 0.01f;
    q.Name = a.NAMPAR[nn];
    // Equal limits are refused as well, and so are limits that are NaN.
    if (!(q.Low < q.High)) {
      why = " The lower limit of parameter" + fio::write_I(n, 4) + " (" + text::rtrim(q.Name) +
            ") is not below its upper limit";
      return false;
    }
    // Places are gathered in the order atoms, phase slots, domains. The order matters because the
    // first place defines the parameter's value and the others follow it through their
    // multipliers.
    for (int i = offset + 1; i <= offset + nat; ++i)
      for (int f = 1; f <= Run_Model::NAT_P; ++f)
        if (m.Atom(i).Slots.Num(f) == n) q.Places.push_back({i, f, m.Atom(i).Slots.Code(f)});
    for (int f = 1; f <= pp.Slots.Size(); ++f)
      if (pp.Slots.Num(f) == n) q.Places.push_back({0, f, pp.Slots.Code(f)});
    if (!domain_places(m, phase, p, q, why)) return false;
    // A parameter without a place in this phase is dropped, so Pars can be shorter than Nre and
    // its indices are not line numbers.
    if (!q.Places.empty()) p.Pars.push_back(std::move(q));
  }
  p.Scale_Slots = scale_slots(m, phase);
  // The starting cost is so large that an ordinary cost sorts before it. Rows of Values and
  // Switches run parallel to Cost, one per kept solution.
  p.List.Cost.assign(static_cast<std::size_t>(m.Nsolu), 9.9999e34f);
  p.List.Values.assign(static_cast<std::size_t>(m.Nsolu), std::vector<float>(p.Pars.size(), 0.0f));
  p.List.Switches.assign(static_cast<std::size_t>(m.Nsolu), std::vector<int>(p.Switches.size(), 0));
  return true;
}

// The value is that of the first place as it stands in the model, without its multiplier.
float Parameter_Value(const Control_File_Model& m, int pattern, int phase, const Search_Parameter& q) {
  return q.Places.empty() ? 0.0f : place_value(m, pattern, phase, q.Places.front());
}

void Set_Parameter(Control_File_Model& m, int pattern, int phase, const Search_Parameter& q, float v) {
  if (q.Places.empty()) return;
  float* last = nullptr;
  // The dependent population is looked up again from the set, by the same rule as in Set_Up_Phase,
  // because this function is not given the phase's search record.
  if (q.Population) {
    const auto& set = domain_set(m, phase);
    last = &population(m, phase, std::min(set.N_Dom, Run_Model::N_DOM), set.Dom_Pairs != 0 ? 1 : 0);
  }
  float& first = place_value(m, pattern, phase, q.Places.front());
  // The shift must be taken before the first place is overwritten, since the other places move by
  // it and keep their offsets. Going from 0.20 to 0.25 with a second place of multiplier -1 lowers
  // that place by 0.05.
  const float shift = v - first;
  first = v;
  // Whatever the searched populations gain, the dependent one loses, so the sum over the domains
  // stays as it was.
  if (last && q.Places.front().Domain > 0) *last -= shift;
  for (std::size_t i = 1; i < q.Places.size(); ++i) {
    const float d = q.Places[i].Mult * shift;
    place_value(m, pattern, phase, q.Places[i]) += d;
    if (last && q.Places[i].Domain > 0) *last -= d;
  }
}

std::vector<float> Domain_Populations(const Search& s, const Phase_Search& p) {
  std::vector<float> v;
  if (p.Dom_Set == 0) return v;
  const auto& set = domain_set(s.m, p.Phase);
  // Both columns are taken whether or not the domains are in pairs, which gives the fixed order
  // Set_Domain_Populations reads back: column c of domain j + 1 at index 2j + c.
  for (int j = 0; j < p.Last_Domain; ++j)
    for (int c = 0; c < 2; ++c) v.push_back(set.Dom_Pop[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)]);
  return v;
}

void Set_Domain_Populations(Search& s, const Phase_Search& p, const std::vector<float>& v) {
  if (p.Dom_Set == 0) return;
  auto& set = domain_set(s.m, p.Phase);
  for (int j = 0; j < p.Last_Domain; ++j)
    for (int c = 0; c < 2; ++c) {
      const auto k = static_cast<std::size_t>(2 * j + c);
      // A vector that is too short leaves the remaining populations as they are.
      if (k < v.size()) set.Dom_Pop[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)] = v[k];
    }
}

void Random_Populations(Search& s, Phase_Search& p) {
  if (p.Dom_Set == 0) return;
  std::vector<std::size_t> pops;
  for (std::size_t j = 0; j < p.Pars.size(); ++j)
    if (p.Pars[j].Population) pops.push_back(j);
  if (pops.empty()) return;
  // The total the searched populations and the dependent one share.
  float free = population(s.m, p.Phase, p.Last_Domain, p.Last_Column);
  // The total is read before any population changes. With searched populations 0.3 and 0.2 and a
  // dependent one of 0.5 it is 1.0.
  for (std::size_t j : pops) free += Parameter_Value(s.m, s.Pattern, p.Phase, p.Pars[j]);
  std::vector<float> r;
  for (std::size_t j : pops) {
    const auto& q = p.Pars[j];
    r.push_back(q.Low + (q.High - q.Low) * TELK_Random_Deviates::uniform_random());
  }
  const auto& q = p.Pars[pops.back()];
  // One more draw stands for the share of the dependent population, within the limits of the last
  // searched one. For draws 0.4 and 0.6, an extra draw of 1.0 and a total of 1.0, the populations
  // become 0.2 and 0.3, and the dependent one is left with 0.5 if each parameter has one place.
  float sum = q.Low + (q.High - q.Low) * TELK_Random_Deviates::uniform_random();
  for (float x : r) sum += x;
  if (!(sum > 0.0f)) return;
  for (std::size_t i = 0; i < pops.size(); ++i) Set_Parameter(s.m, s.Pattern, p.Phase, p.Pars[pops[i]], r[i] * free / sum);
}

bool Normalise_Populations(Search& s, const Phase_Search& p) {
  if (p.Dom_Set == 0) return false;
  auto& set = domain_set(s.m, p.Phase);
  const int columns = set.Dom_Pairs != 0 ? 2 : 1;
  double sum = 0.0;
  for (int j = 0; j < p.Last_Domain; ++j)
    for (int c = 0; c < columns; ++c) sum += set.Dom_Pop[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)];
  // A sum that is not positive cannot be scaled, and one within a millionth of 1 is left alone.
  // The return value tells the caller whether the populations were changed.
  if (!(sum > 0.0) || std::abs(sum - 1.0) < 1e-6) return false;
  for (int j = 0; j < p.Last_Domain; ++j)
    for (int c = 0; c < columns; ++c)
      set.Dom_Pop[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)] =
          static_cast<float>(set.Dom_Pop[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)] / sum);
  return true;
}

// The same test steers both cost functions, and it needs the profile points to have been read as
// well as the right Ipr.
bool Profile_Mode(const Control_File_Model& m, int pattern) {
  const int ipr = m.Pattern(pattern).Ipr;
  return (ipr == -1 || ipr == -2) && m.Spr_Points.Read;
}

namespace {

// Profile points: ycalc = scale * sum of contribution times F^2 of the
// reflection it belongs to (the phase's reflections numbered in file order).
float profile_cost(Search& s, const Phase_Search& p) {
  Control_File_Model& m = s.m;
  // The window is inclusive at both ends and takes the whole phase: Num_Ref does not limit the
  // profile cost.
  Integrated_Cycle::Row_Window win{p.Phase, p.First, p.First + p.Count - 1};
  Integrated_Cycle::Integrated_Pass(m, s.Pattern, nullptr, 0, s.Work, &win);
  const auto& rows = m.Reflections[static_cast<std::size_t>(s.Pattern - 1)].Rows;
  // Packing the rows with Component 1 gives the numbering the points refer to. NRef1 counts from
  // 1, so a point with NRef1 = 5 takes its third contribution from f2[6]; numbers past the end are
  // skipped.
  std::vector<float> f2;
  for (int r = p.First; r < p.First + p.Count; ++r)
    if (rows[static_cast<std::size_t>(r)].Component == 1) f2.push_back(rows[static_cast<std::size_t>(r)].FF);
  auto& spr = m.Spr_Points;
  auto& pp = m.In_Pattern(p.Phase, s.Pattern);
  double So = 0.0, Sc = 0.0;
  for (auto& q : spr.Points) {
    double y = 0.0;
    for (std::size_t j = 0; j < q.Contributions.size(); ++j) {
      const std::size_t k = static_cast<std::size_t>(q.NRef1 - 1) + j;
      if (k < f2.size()) y += static_cast<double>(q.Contributions[j]) * f2[k];
    }
    q.Ycal = static_cast<float>(y);  // without the scale for now
    So += q.Yobs, Sc += y * pp.Slots.Par(1);
  }
  // Sc was summed with the present scale, so the ratio corrects that scale instead of replacing
  // it: a scale of 2 with So = 100 and Sc = 50 becomes 4.
  if (m.Nscalef != 0 && Sc > 0.0 && So > 0.0) pp.Slots.Par(1) *= static_cast<float>(So / Sc);
  const float scale = pp.Slots.Par(1);
  const int iwg = m.Pattern(s.Pattern).Iwg;
  double R = 0.0, chi = 0.0;
  for (auto& q : spr.Points) {
    q.Ycal *= scale;
    const double d = q.Yobs - q.Ycal;
    R += std::abs(d);
    double v = q.Sigma2;
    if (iwg == 1) {
      v = spr.Mean_Variance;
    } else if (iwg == 2) {
      // The calculated value counts twice in this mean: Yobs = 90 and Ycal = 120 give 110, which
      // adds 0.04 * 12100 = 484 to the variance.
      const double L = (q.Yobs + 2.0 * q.Ycal) / 3.0;
      v = q.Sigma2 + 0.04 * L * L;
    } else if (iwg == 3 && static_cast<int>(m.Arrays.WGHT.size()) >= s.Pattern) {
      const auto& c = m.Arrays.WGHT[static_cast<std::size_t>(s.Pattern - 1)].Coef;
      const double P = c[5] * q.Yobs + (1.0 - c[5]) * q.Ycal;
      v = c[3] + q.Sigma2 + (c[0] * P) * (c[0] * P) + c[1] * P;
    }
    // The floor on the variance keeps a point with zero variance from dividing by zero.
    chi += d * d / std::max(v, 1e-10);
  }
  // At least one degree of freedom is assumed, so fewer points than parameters cannot give a zero
  // or negative divisor.
  if (s.Chi2) return static_cast<float>(chi / std::max(1, static_cast<int>(spr.Points.size()) - static_cast<int>(p.Pars.size())));
  return So > 0.0 ? static_cast<float>(100.0 * R / So) : 0.0f;
}

}  // namespace

namespace {

// A reflection the search compares: one that takes part (ICOD not 0), its
// lambda/2 companions left out.
bool main_reflection(const Run_Model::Reflection_Row& row) { return row.ICOD != 0 && row.Component == 1; }

// The calculated intensity of row q of the last pass, formed in T: the
// annealing cost sums in double, the Monte Carlo cost in single precision.
template <class T>
T main_intensity(const Search& s, const std::vector<Run_Model::Reflection_Row>& rows, std::size_t q) {
  // The cast on the first factor makes the whole product run in T. Row_Scale is filled by the
  // pass, so a pass over the row must have come first.
  return static_cast<T>(s.Work.Row_Scale[q]) * rows[q].FF * rows[q].CORR;
}

}  // namespace

float Annealing_Move(Search& s, const Phase_Search& p, std::size_t j, float current, float trial) {
  const auto& q = p.Pars[j];
  if (q.Population) {
    // The change of the dependent population for a shift d of the parameter.
    float total = 0.0f;
    // The first place counts as 1 because Set_Parameter gives it the full shift; the other places
    // count with their multipliers.
    for (std::size_t i = 0; i < q.Places.size(); ++i)
      if (q.Places[i].Domain > 0) total += i == 0 ? 1.0f : q.Places[i].Mult;
    const float last = population(s.m, p.Phase, p.Last_Domain, p.Last_Column);
    float d = trial - current;
    int halvings = 0;
    // The step is halved until the dependent population fits. With last = 0.1, total = 1 and d =
    // 0.3 it goes through 0.15 to 0.075, which leaves 0.025. After 30 halvings the step is given
    // up and the value stays.
    while (d != 0.0f && (last - total * d < 0.0f || last - total * d > 1.0f)) {
      d = ++halvings > 30 ? 0.0f : 0.5f * d;
    }
    trial = current + d;
  }
  Set_Parameter(s.m, s.Pattern, p.Phase, q, trial);
  // The value returned is the one really set, which can differ from the trial asked for; a caller
  // that records the move needs this one.
  return trial;
}

float Annealing_Cost(Search& s, const Phase_Search& p, bool all_reflections, bool plot) {
  Control_File_Model& m = s.m;
  ++s.Evaluations;
  auto& plotted = m.Pattern(s.Pattern);
  if (plot) plotted.Y.clear(), plotted.YC.clear(), plotted.TXV.clear();
  // The plot's points, their count and unit variances.
  const auto plot_end = [&] {
    if (!plot) return;
    plotted.NPTS = static_cast<int>(plotted.Y.size());
    plotted.VAR.assign(plotted.Y.size(), 1.0f);
  };
  if (Profile_Mode(m, s.Pattern)) {
    const float c = profile_cost(s, p);
    if (plot)
      for (const auto& q : m.Spr_Points.Points) plotted.Y.push_back(q.Yobs), plotted.YC.push_back(q.Ycal), plotted.TXV.push_back(q.X);
    plot_end();
    return c;
  }
  // With First = 10, Count = 100 and Num_Ref = 30 the window covers rows 10 to 39, or 10 to 109
  // when all reflections are asked for.
  Integrated_Cycle::Row_Window win{p.Phase, p.First, p.First + (all_reflections ? p.Count : p.Num_Ref) - 1};
  Integrated_Cycle::Integrated_Pass(m, s.Pattern, nullptr, 0, s.Work, &win);
  const auto& rows = m.Reflections[static_cast<std::size_t>(s.Pattern - 1)].Rows;
  // The search compares the main reflections only (the lambda/2 companions
  // left out); the renormalisation takes the calculated sum of every
  // reflection of the range, observed or not.
  const auto& pp = m.In_Pattern(p.Phase, s.Pattern);
  double So = 0.0, Sc = 0.0;
  int nobs = 0;
  for (int r = win.First; r <= win.Last; ++r) {
    const auto q = static_cast<std::size_t>(r);
    if (main_reflection(rows[q])) Sc += main_intensity<double>(s, rows, q);
    if (s.Work.Weight[q] > 0.0f) So += rows[q].FOBS, ++nobs;
  }
  float f = 1.0f;
  if (m.Nscalef != 0 && Sc > 0.0 && So > 0.0) {
    // The model's scales are changed for the next pass, but Row_Scale still holds those of this
    // pass. The factor f is therefore kept and applied to the intensities below.
    f = static_cast<float>(So / Sc);
    auto& sp = m.In_Pattern(p.Phase, s.Pattern);
    for (int slot : p.Scale_Slots) sp.Slots.Par(slot) *= f;
  }
  const auto& pat = m.Pattern(s.Pattern);
  // Pools: a reflection with ICOD 0 takes no part; a negative observation
  // of a powder cluster or a Laue spot adds to the next; every observation
  // not below 0 closes its pool and is compared with it, unless the pass
  // could not weigh it (an undefined flipping ratio).
  const bool pooled = std::abs(pp.ipow) >= 2 || pat.Uni == 10;
  double pool = 0.0, R = 0.0, chi = 0.0;
  for (int r = win.First; r <= win.Last; ++r) {
    const auto q = static_cast<std::size_t>(r);
    const auto& row = rows[q];
    if (!main_reflection(row)) continue;
    // In a pooled phase, observations -1, -1 and 50 with scaled intensities 10, 15 and 20 lead to
    // one comparison: 50 with 45. Without pooling, a negative observation closes its own pool and
    // is then passed over.
    pool += f * main_intensity<double>(s, rows, q);
    if (pooled && !(row.FOBS >= 0.0f)) continue;
    const float Ic = static_cast<float>(pool);
    pool = 0.0;
    s.Work.Ic[q] = Ic;
    // A weight of zero excludes an observation that reaches Rmub times its sigma; a weaker one is
    // still compared. Ic has been stored by then in either case.
    if (!(row.FOBS >= 0.0f) || (s.Work.Weight[q] <= 0.0f && row.FOBS >= pp.Rmub * row.SIGM)) continue;
    if (plot) plotted.Y.push_back(row.FOBS), plotted.YC.push_back(Ic), plotted.TXV.push_back(row.REFS[Run_Model::Refs_Slot::Stl]);
    R += std::abs(row.FOBS - Ic);
    if (s.Chi2) {
      float w = 1.0f;
      float v = Integrated_Cycle::Variance(m, s.Pattern, p.Phase, row.FOBS, row.SIGM, Ic, row.REFS[Run_Model::Refs_Slot::Stl], w);
      if (pat.Iwg == 2) {
        // The search's own weighting: 0.04 of the square of the mean.
        const float L = (row.FOBS + 2.0f * Ic) / 3.0f;
        // This replaces the variance from the call above, unless it comes to zero, as it can when
        // SIGM and the mean are both 0; the weight w set by that call is kept.
        const float v2 = row.SIGM * row.SIGM + 0.04f * L * L;
        if (v2 > 0.0f) v = v2;
      }
      w /= v;
      chi += static_cast<double>(w) * (row.FOBS - Ic) * (row.FOBS - Ic);
    }
  }
  plot_end();
  // The degrees of freedom count every observation of the phase, whatever
  // the search range.
  if (pp.Int_Set.Nobs > 0) nobs = pp.Int_Set.Nobs;
  if (s.Chi2) return static_cast<float>(chi / std::max(1, nobs - static_cast<int>(p.Pars.size())));
  return So > 0.0 ? static_cast<float>(100.0 * R / So) : 0.0f;
}

float Montecarlo_Cost(Search& s, const Phase_Search& p, bool all_reflections, float* scale) {
  Control_File_Model& m = s.m;
  // The factor is set before the early return because the profile cost rescales the model itself
  // and leaves the caller nothing to apply.
  if (scale) *scale = 1.0f;
  // The evaluation is counted inside Annealing_Cost, so the counter below must stay after this
  // return.
  if (Profile_Mode(m, s.Pattern)) return Annealing_Cost(s, p, all_reflections);
  ++s.Evaluations;
  Integrated_Cycle::Row_Window win{p.Phase, p.First, p.First + (all_reflections ? p.Count : p.Num_Ref) - 1};
  Integrated_Cycle::Integrated_Pass(m, s.Pattern, nullptr, 0, s.Work, &win);
  const auto& rows = m.Reflections[static_cast<std::size_t>(s.Pattern - 1)].Rows;
  const auto& pp = m.In_Pattern(p.Phase, s.Pattern);
  const auto observed = [&](const Run_Model::Reflection_Row& row) { return row.FOBS >= pp.Rmub * row.SIGM; };
  double u = 0.0, sum_ic = 0.0;
  for (int r = win.First; r <= win.Last; ++r) {
    const auto q = static_cast<std::size_t>(r);
    if (!main_reflection(rows[q])) continue;
    if (observed(rows[q]) && rows[q].FOBS > 0.0f) u += rows[q].FOBS;
    sum_ic += main_intensity<float>(s, rows, q);
  }
  // Unlike the annealing cost, this one leaves the model's scales untouched: w serves the
  // comparison here and goes back through the pointer for the caller to apply.
  const double w = m.Nscalef == 0 || !(sum_ic > 0.0) ? 1.0 : u / sum_ic;
  if (scale) *scale = static_cast<float>(w);
  double carried = 0.0, R = 0.0;
  for (int r = win.First; r <= win.Last; ++r) {
    const auto q = static_cast<std::size_t>(r);
    if (!main_reflection(rows[q])) continue;
    // Intensity of a reflection too weak to count as observed passes to the next observed one.
    // With Rmub = 2 and SIGM = 3, an FOBS of 4 lies below 6 and is carried on; what remains after
    // the last observed reflection is not compared.
    carried += w * main_intensity<float>(s, rows, q);
    if (!observed(rows[q])) continue;
    R += std::abs(rows[q].FOBS - carried);
    carried = 0.0;
  }
  return u > 0.0 ? static_cast<float>(100.0 * R / u) : 0.0f;
}

void Store_Configuration(Search& s, Phase_Search& p, int position, float cost) {
  auto& L = p.List;
  const int n = static_cast<int>(L.Cost.size());
  if (position < 1 || position > n) return;
  if (L.Switches.size() != L.Cost.size()) L.Switches.assign(L.Cost.size(), std::vector<int>(p.Switches.size(), 0));
  // The shift runs from the end so that no entry is overwritten before it is copied. With 3
  // entries and position 2, entry 2 moves to 3 and the old entry 3 is lost.
  for (int i = n - 1; i >= position; --i) {
    L.Cost[static_cast<std::size_t>(i)] = L.Cost[static_cast<std::size_t>(i - 1)];
    L.Values[static_cast<std::size_t>(i)] = L.Values[static_cast<std::size_t>(i - 1)];
  }
  for (int i = n - 1; i >= position; --i)
    L.Switches[static_cast<std::size_t>(i)] = L.Switches[static_cast<std::size_t>(i - 1)];
  const auto q = static_cast<std::size_t>(position - 1);
  L.Cost[q] = cost;
  for (std::size_t k = 0; k < p.Switches.size(); ++k)
    L.Switches[q][k] = s.m.Phase(p.Phase).Coef_Imag[static_cast<std::size_t>(p.Switches[k])];
  // Values and switches are read from the model, so the configuration must still be set there when
  // this is called.
  for (std::size_t j = 0; j < p.Pars.size(); ++j) L.Values[q][j] = Parameter_Value(s.m, s.Pattern, p.Phase, p.Pars[j]);
  L.Kept = std::min(n, L.Kept + 1);
}

void Set_Configuration(Search& s, const Phase_Search& p, const std::vector<float>& values) {
  // A shorter list of values sets the parameters it covers and leaves the others.
  for (std::size_t j = 0; j < p.Pars.size() && j < values.size(); ++j)
    Set_Parameter(s.m, s.Pattern, p.Phase, p.Pars[j], values[j]);
}

void Set_Solution(Search& s, const Phase_Search& p, int position) {
  // The position counts from 1 and must lie within the list, because Values is indexed without a
  // check; the bounds tests below cover the switches alone.
  const auto q = static_cast<std::size_t>(position - 1);
  for (std::size_t k = 0; q < p.List.Switches.size() && k < p.Switches.size() && k < p.List.Switches[q].size(); ++k)
    s.m.Phase(p.Phase).Coef_Imag[static_cast<std::size_t>(p.Switches[k])] = p.List.Switches[q][k];
  Set_Configuration(s, p, p.List.Values[q]);
}

bool Load_Best_Configuration(Search& s, Phase_Search& p) {
  // With nothing kept, the list still holds its zero starting values, which must not reach the
  // model.
  if (p.List.Kept < 1) return false;
  Set_Solution(s, p, 1);
  return true;
}

void Random_Configuration(Search& s, Phase_Search& p) {
  for (const auto& q : p.Pars) {
    // Atom and phase places only: the domain populations keep their values.
    Search_Parameter moved = q;
    moved.Population = false;
    std::erase_if(moved.Places, [](const Place& x) { return x.Domain > 0; });
    // A parameter with domain places alone uses up no random number, so it does not alter the
    // sequence drawn for the others.
    if (moved.Places.empty()) continue;
    const float r = TELK_Random_Deviates::uniform_random();
    // The draw maps linearly onto the limits: 0.25 between 0.1 and 0.5 gives 0.2. The first
    // remaining place takes this value and the others shift with it.
    Set_Parameter(s.m, s.Pattern, p.Phase, moved, q.Low + (q.High - q.Low) * r);
  }
}

}  // namespace Configuration_Search
