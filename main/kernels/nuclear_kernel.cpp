#include "main/kernels/nuclear_kernel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "main/kernels/form_factor_fit.h"
#include "main/kernels/magnetic_kernels.h"
#include "main/kernels/modes_kernel.h"
#include "main/kernels/multipolar_form_factors.h"
#include "main/kernels/object_form_factors.h"
#include "main/kernels/rigid_bodies.h"
#include "main/model/job_error.h"
#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/crystal/cryst_types/beta_gradient.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Structure_Kernels {

namespace {

namespace CT = TELK_Scattering_Chemical_Tables;
namespace fio = fortran_io;
using Run_Model::Species_Form;
using Run_Model::Species_Form_Table;

constexpr float two_pi = 6.2831855f;
constexpr int max_species = 16;

const char* const object_codes[] = {"SPHS", "PARA", "ELLI", "CYLI", "SASH", "TORE", "SPHE", "ANOM",
                                    "MPOL", "DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT"};

// Number (1-15) of an object code, 0 for any other type.
int object_number(const std::string& typ) {
  const std::string t = text::strip(typ);
  const auto it = std::find_if(std::begin(object_codes), std::end(object_codes), [&](const char* c) { return t == c; });
  return it == std::end(object_codes) ? 0 : static_cast<int>(it - std::begin(object_codes)) + 1;
}

void fail(Control_File_Model& m, const std::string& text) { Run_Model::Set_Main_Error(m, text); }

Species_Form_Table& table_of(Control_File_Model& m, int pattern) {
  auto& s = m.Scattering;
  if (static_cast<int>(s.Pattern.size()) < pattern) s.Pattern.resize(static_cast<std::size_t>(pattern));
  if (static_cast<int>(s.Atom.size()) < pattern) s.Atom.resize(static_cast<std::size_t>(pattern));
  auto& atoms = s.Atom[static_cast<std::size_t>(pattern - 1)];
  if (static_cast<int>(atoms.size()) < m.Atom_Count()) atoms.resize(static_cast<std::size_t>(m.Atom_Count()), {0, 0});
  return s.Pattern[static_cast<std::size_t>(pattern - 1)];
}

const CT::Xray_Form_Type* xray_entry(const std::string& key) {
  if (CT::Xray_Form.empty()) CT::Set_Xray_Form_Info();
  for (const auto& e : CT::Xray_Form)
    if (text::rtrim(e.Symbol) == key) return &e;
  return nullptr;
}

void fill_xray(Species_Form& s, const CT::Xray_Form_Type& e) {
  for (int k = 0; k < 4; ++k) s.Form_Coef[2 * k] = e.a[k], s.Form_Coef[2 * k + 1] = e.b[k];
  s.Form_Coef[8] = e.c;
  s.Form_Coef[9] = e.a[0] + e.a[1] + e.a[2] + e.a[3] + e.c;
  s.Form_Coef[10] = static_cast<float>(e.Z);
  s.Spe_Symb = text::rtrim(e.Symbol);
}

// The line of a lookup that failed, to the listing and the screen.
void not_found_line(Control_File_Model& m, std::ostream* listing, const std::string& line) {
  if (listing) *listing << line << '\n';
  Run_Model::Write_Screen_Line(m, line);
}

// ": atom <label>, type <Typ>" after a failed lookup.
std::string atom_named(const Run_Model::Atom_Record& a) {
  return ": atom " + text::strip(a.Atom_Lab) + ", type " + text::strip(a.Atom_Typ);
}

// Species 1..|Nsc| declared in the control file.
std::string format_line(const std::string& symb, const Species_Form& s);

// The description of a form-factor object in the listing.
std::string object_lines(const Run_Model::Atom_Record& a) {
  const auto& sl = a.Slots;
  const std::string t = text::strip(a.Atom_Typ);
  std::string o = "\n Form factor option " + t + "\n " + std::string(52, '=') + "\n ==> " + text::fit(a.Atom_Lab, 6) + "    ";
  for (int k = 1; k <= 3; ++k) o += fio::write_F(sl.Par(k), 8, 5);
  o += '\n';
  auto field = [&](const char* name, int k, int w) { return std::string(name) + fio::write_F(sl.Par(k), w, 3) + "   "; };
  auto angles = [&] { return "       " + field("Th.=", 27, 6) + field("Phi=", 26, 6) + field("Chi=", 28, 6) + "\n"; };
  if (t == "ELLI")
    o += "       " + field("R1=", 19, 6) + field("R2=", 20, 6) + field("R3=", 21, 6) + field("Exc.=", 22, 7) + "\n" + angles() +
         "       " + field("D.sh1.=", 29, 8) + field("D.sh2=", 30, 8) + field("D.sh3=", 31, 8) + "\n";
  else if (t == "CYLI")
    o += "       " + field("Rint.=", 19, 7) + field("Rext.=", 20, 7) + field("Height=", 21, 7) + "\n" + angles() +
         "       " + field("D.Sh1=", 29, 8) + field("D.sh2=", 30, 8) + "\n";
  else if (t == "PARA")
    o += "       " + field("XL1=", 19, 6) + field("YL1=", 20, 6) + field("ZL1=", 21, 6) + "\n       " + field("XL2=", 22, 6) +
         field("YL2=", 23, 6) + field("ZL2=", 24, 6) + "\n" + angles() + "       " + field("D.Sh1=", 29, 8) +
         field("D.sh2=", 30, 8) + "\n";
  else if (t == "SPHE")
    o += "       " + field("R=", 19, 7) + field("Scale=", 20, 8) + field("Profile=", 21, 6) + "\n";
  return o;
}

void seed_user_species(Control_File_Model& m, int pattern, Species_Form_Table& t, bool xray, std::ostream* listing) {
  const auto& p = m.Pattern(pattern);
  const int nsc = std::min<int>(std::abs(p.Nsc), static_cast<int>(p.Sf.size()));
  if (static_cast<int>(t.Species.size()) < nsc) t.Species.resize(static_cast<std::size_t>(nsc));
  for (int i = 0; i < nsc; ++i) {
    const auto& u = p.Sf[static_cast<std::size_t>(i)];
    auto& s = t.Species[static_cast<std::size_t>(i)];
    s.Spe_Symb = xray && u.Sf_Kind == 0 ? text::lower(text::strip(u.Sf_Label)) : text::strip(u.Sf_Label);
    s.Dfp = u.Sf_Anom_Real, s.Dfpp = u.Sf_Anom_Imag, s.Form_Kind = u.Sf_Kind;
    s.Form_Npts = std::min<int>(u.Sf_Tab_N, 60);
    for (std::size_t k = 0; k < u.Sf_Coef.size() && k < 60; ++k) s.Form_Coef[k] = u.Sf_Coef[k];
    for (std::size_t k = 0; k < u.Sf_Tab_X.size() && k < 60; ++k) s.Form_Sinl[k] = u.Sf_Tab_X[k];
    // Pairs typed for an X-ray species: their Gaussian fit gives its coefficients.
    if (xray && u.Sf_Kind != 2 && p.Nsc > 0 && !u.Sf_Pair_X.empty()) {
      const auto fit = Fit_Gaussian_Pairs(u.Sf_Pair_X, u.Sf_Pair_Y);
      for (std::size_t k = 0; k < 9; ++k) s.Form_Coef[k] = fit.Coef[k];
      s.Form_Coef[9] = fit.Coef[0] + fit.Coef[2] + fit.Coef[4] + fit.Coef[6] + fit.Coef[8];
      if (listing)
        *listing << " => Form factor of " << text::fit(text::upper(s.Spe_Symb), 4) << " fitted to"
                 << fio::write_I(static_cast<long long>(u.Sf_Pair_X.size()), 3) << " (sin(theta)/lambda, f) pairs: "
                 << fio::write_I(std::min<long long>(static_cast<long long>(u.Sf_Pair_X.size()), 9), 1)
                 << " parameters, rms residual" << fio::write_F(fit.Rms, 10, 5) << '\n'
                 << format_line(s.Spe_Symb, s) << '\n';
    }
    if (u.Sf_Kind == 2) {
      const auto* e = xray_entry(text::lower(s.Spe_Symb));
      if (!e) {
        not_found_line(m, listing, " => Scattering coefficients NOT FOUND for * " + s.Spe_Symb + " *");
        return fail(m, " Some scattering coefficients NOT FOUND: species " + s.Spe_Symb + " of pattern " +
                           std::to_string(pattern));
      }
      fill_xray(s, *e);
    }
  }
  t.Nspe = std::max(t.Nspe, nsc);
}

int find(const Species_Form_Table& t, int n, const std::string& key) {
  for (int s = 1; s <= n && s <= static_cast<int>(t.Species.size()); ++s)
    if (t.Species[static_cast<std::size_t>(s - 1)].Spe_Symb == key) return s;
  return 0;
}

// Nuclear key of an atom of a mixed phase that carries a magnetic code.
std::string nuclear_key(const std::string& key) {
  std::string k = key.size() > 1 ? key.substr(1, 2) : std::string();
  if (k.size() > 1 && k[1] >= '0' && k[1] <= '9') k.resize(1);
  return text::rtrim(k);
}

std::string format_line(const std::string& symb, const Species_Form& s) {
  std::string line = " " + text::fit(text::upper(symb), 4) + " ";
  for (int k = 0; k < 11; ++k) line += fio::write_F(s.Form_Coef[static_cast<std::size_t>(k)], 9, 4);
  return line + fio::write_F(s.Dfp, 9, 4) + fio::write_F(s.Dfpp, 9, 4);
}

}  // namespace

void Set_Scattering_Coeffs(Control_File_Model& m, int pattern, int phase, int anode, int radiation,
                           std::ostream* listing) {
  auto& t = table_of(m, pattern);
  const auto& ph = m.Phase(phase);
  const bool neutron = radiation == 1 || radiation == 3;
  if (phase == 1) t = Species_Form_Table{};
  seed_user_species(m, pattern, t, !neutron, listing);
  if (m.Main_Error) return;
  const bool mixed = std::abs(ph.Jbt) == 10 || std::abs(ph.Jbt) == 15 || ph.Jbt == -6;
  const bool pure_magnetic = std::abs(ph.Jbt) == 1 || std::abs(ph.Jbt) == 5;
  if (neutron && pure_magnetic) {
    if (listing) *listing << " => Scattering coefficients from internal table\n\n";
    int n = t.Nspe;
    Set_Magnetic_Species(m, pattern, phase, n, listing);
    return;
  }
  auto& species_of = m.Scattering.Atom[static_cast<std::size_t>(pattern - 1)];
  int n = t.Nspe;
  if (listing) *listing << " => Scattering coefficients from internal table\n\n";
  if (listing)
    *listing << (neutron ? " => Scattering lengths:\n\n" : "\n => X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)\n\n");
  if (listing && radiation == 4)
    *listing << "    These coefficients are used together with the Mott-Bethe formula { fe(s) = 0.023934 * (Z-fx(s))/s^2 } \n"
                "    for calculating Electron Diffraction Scattering Factors.\n"
                "    The coefficients {a(i), b(i)} below correspond to the calculation of fx(s)= Sum{a(i)exp(-b(i)*s^2)}+c  \n\n";
  if (!neutron && CT::Anomalous_Disp.empty()) CT::Set_Anomalous_Info();
  if (CT::Chem_Info.empty()) CT::Set_Chem_Info();
  const int off = m.Atom_Offset(phase);
  const int a_col = std::clamp(anode, 1, 5) - 1;
  for (int j = 1; j <= ph.Nat; ++j) {
    const int a = off + j;
    const auto& atom = m.Atom(a);
    // Every object of the X-ray codes (1-8), and under neutrons every code,
    // carries the chemical species its label names.
    const int code = object_number(atom.Atom_Typ);
    if (code != 0 && (neutron || code <= 8)) {
      // X-rays: the first two letters in lower case (a digit stays);
      // neutrons: in upper case, a digit in the second place blanked.
      std::string key2 = text::fit(atom.Atom_Lab, 2);
      if (neutron && key2[1] >= '0' && key2[1] <= '9') key2[1] = ' ';
      key2 = text::rtrim(neutron ? text::upper(key2) : text::lower(key2));
      int s = find(t, n, key2);
      bool fermi = s != 0;  // a Fermi length for the object's species
      bool tabled = s != 0;  // X-ray coefficients for the object's species
      if (s == 0) {
        Species_Form sp;
        if (neutron) {
          const std::string el = text::fit(key2, 2);
          const auto it = std::find_if(CT::Chem_Info.begin(), CT::Chem_Info.end(),
                                       [&](const CT::Chem_Info_Type& c) { return text::fit(c.Symbol, 2) == el; });
          fermi = it != CT::Chem_Info.end();
          sp.Dfp = fermi ? it->Fermi_Length : 0.0f;
          if (fermi) sp.Spe_Symb = text::rtrim(it->Symbol);
        } else if (const auto* e = xray_entry(key2)) {
          tabled = true;
          fill_xray(sp, *e);
          if (e->Z >= 1 && e->Z <= static_cast<int>(CT::Anomalous_Disp.size())) {
            const auto& ad = CT::Anomalous_Disp[static_cast<std::size_t>(e->Z - 1)];
            sp.Dfp = ad.Disp_Real[static_cast<std::size_t>(a_col)], sp.Dfpp = ad.Disp_Imag[static_cast<std::size_t>(a_col)];
          }
        } else {
          sp.Dfp = 1.0f;  // no symbol: zero coefficients
        }
        if (++n > max_species) {
          Run_Model::Write_Screen_Line(m, " => Maximum number of chemical species: " + fio::write_I(max_species, 2));
          return fail(m, " Too many chemical species");
        }
        if (static_cast<int>(t.Species.size()) < n) t.Species.resize(static_cast<std::size_t>(n));
        t.Species[static_cast<std::size_t>(n - 1)] = sp;
        s = n;
      }
      species_of[static_cast<std::size_t>(a - 1)][0] = -s;
      if (listing) {
        // Codes from MPOL (9) on are refinable magnetic form factors.
        const bool refinable = neutron && code >= 9;
        // X-rays name the object by its code, neutrons by the atom and its code.
        if (neutron) *listing << " " << text::fit(atom.Atom_Lab, 6) << "  ";
        *listing << " " << text::fit(text::strip(atom.Atom_Typ), 4) << ' '
                 << (refinable ? "  User-supplied Refinable Magnetic Form-factor  \n" : "  Form-factor of an user-supplied object\n");
        if (!neutron && tabled)
          *listing << " => X-ray chemical Species form-factor associated to the object:\n"
                   << format_line(key2, t.Species[static_cast<std::size_t>(s - 1)]) << '\n';
        else if (fermi)
          *listing << (refinable ? " => Associated Fermi length: " : " => Fermi length of the Chemical Species of the object: ")
                   << text::fit(text::upper(key2), 4) << " " << fio::write_F(t.Species[static_cast<std::size_t>(s - 1)].Dfp, 9, 4)
                   << '\n';
        // The oriented objects describe their shape.
        if (code == 2 || code == 3 || code == 4 || code == 6) *listing << object_lines(atom);
      }
      continue;
    }
    std::string key = neutron ? text::strip(atom.Atom_Typ) : text::lower(text::strip(atom.Atom_Typ));
    if (mixed && (atom.N_type == 1 || atom.N_type == 3)) key = nuclear_key(key);
    int s = find(t, n, key);
    if (s == 0) {
      Species_Form sp;
      if (neutron) {
        std::string el = text::upper(text::fit(key, 2));
        // An ion's charge ("O2-", "S2-") is no part of its element symbol.
        if (std::isdigit(static_cast<unsigned char>(el[1])) || el[1] == '+' || el[1] == '-') el[1] = ' ';
        const auto it = std::find_if(CT::Chem_Info.begin(), CT::Chem_Info.end(),
                                     [&](const CT::Chem_Info_Type& c) { return text::fit(c.Symbol, 2) == el; });
        if (it == CT::Chem_Info.end()) {
          not_found_line(m, listing, " => Scattering length NOT FOUND for *" + key + " *");
          return fail(m, " Some scattering length NOT FOUND" + atom_named(atom));
        }
        sp.Spe_Symb = key, sp.Dfp = it->Fermi_Length;
        if (listing) *listing << " " << text::fit(key, 4) << " " << fio::write_F(sp.Dfp, 8, 4) << '\n';
      } else {
        const auto* e = xray_entry(key);
        if (!e) {
          not_found_line(m, listing, " => Scattering coefficients NOT FOUND for * " + atom.Atom_Typ + " *");
          return fail(m, " Some scattering coefficients NOT FOUND" + atom_named(atom));
        }
        fill_xray(sp, *e);
        if (radiation != 4 && e->Z >= 1 && e->Z <= static_cast<int>(CT::Anomalous_Disp.size())) {
          const auto& ad = CT::Anomalous_Disp[static_cast<std::size_t>(e->Z - 1)];
          sp.Dfp = ad.Disp_Real[static_cast<std::size_t>(a_col)], sp.Dfpp = ad.Disp_Imag[static_cast<std::size_t>(a_col)];
        }
        if (listing) *listing << format_line(sp.Spe_Symb, sp) << '\n';
      }
      if (++n > max_species) {
        Run_Model::Write_Screen_Line(m, " => Maximum number of chemical species: " + fio::write_I(max_species, 2));
        return fail(m, " Too many chemical species");
      }
      if (static_cast<int>(t.Species.size()) < n) t.Species.resize(static_cast<std::size_t>(n));
      t.Species[static_cast<std::size_t>(n - 1)] = sp;
      s = n;
    }
    species_of[static_cast<std::size_t>(a - 1)][0] = s;
  }
  t.Nspe = n;
  if (neutron && mixed) Set_Magnetic_Species(m, pattern, phase, n, listing);
}

void Interp_Form_Factor_Table(const Control_File_Model& m, int pattern, float X, int species, float& value) {
  if (species <= 0 || static_cast<int>(m.Scattering.Pattern.size()) < pattern) return;
  const auto& t = m.Scattering.Pattern[static_cast<std::size_t>(pattern - 1)];
  if (species > static_cast<int>(t.Species.size())) return;
  const auto& s = t.Species[static_cast<std::size_t>(species - 1)];
  const int n = std::min<int>(s.Form_Npts, static_cast<int>(s.Form_Sinl.size()));
  if (n < 1) return;
  const auto x = [&](int i) { return s.Form_Sinl[static_cast<std::size_t>(i - 1)]; };
  const auto y = [&](int i) { return s.Form_Coef[static_cast<std::size_t>(i - 1)]; };
  if (X <= x(1)) {
    value = y(1);
  } else if (X >= x(n)) {
    value = y(n);
  } else {
    for (int i = 1; i <= n - 1; ++i)
      if (x(i) <= X && X < x(i + 1)) {
        value = y(i) + (X - x(i)) * (y(i + 1) - y(i)) / (x(i + 1) - x(i));
        return;
      }
  }
}

void Species_Factor(const Control_File_Model& m, int pattern, int M, float s2, bool electrons, float& f, float& fpp,
                    float table_preset) {
  f = 1.0f, fpp = 0.0f;
  if (M <= 0 || static_cast<int>(m.Scattering.Pattern.size()) < pattern) return;
  const auto& t = m.Scattering.Pattern[static_cast<std::size_t>(pattern - 1)];
  if (M > static_cast<int>(t.Species.size())) return;
  const auto& s = t.Species[static_cast<std::size_t>(M - 1)];
  fpp = s.Dfpp;
  const int nsc = m.Pattern(pattern).Nsc;
  if (nsc < 0 && M <= -nsc && s.Form_Npts >= 1) {
    // The user table is tabulated against R* = 1000/d = 2000 sqrt(s^2).
    float v = table_preset;
    Interp_Form_Factor_Table(m, pattern, 2000.0f * std::sqrt(s2), M, v);
    f = v + s.Dfp;
    return;
  }
  const auto& c = s.Form_Coef;
  float fx = c[8];
  for (int k = 0; k < 4; ++k) fx += c[static_cast<std::size_t>(2 * k)] * std::exp(-c[static_cast<std::size_t>(2 * k + 1)] * s2);
  f = s.Dfp + fx;
  if (!electrons) return;
  if (s2 > 1e-8f) {
    f = 0.023934f * (c[10] - f) / s2;
  } else {
    // Small-s limit of the neutral part: Z - f(s) ~ s^2 sum a_k b_k.
    float ab = 0.0f;
    for (int k = 0; k < 4; ++k) ab += c[static_cast<std::size_t>(2 * k)] * c[static_cast<std::size_t>(2 * k + 1)];
    f = 0.023934f * ab;
  }
}

namespace {

// Operator sums of one atom and their derivatives with respect to x, y, z and
// the six betas (cross betas counted twice, as they enter the exponent).
// The derivative sums are zeroed only where they are formed (`want`).
struct Atom_Sums {
  float C = 0.0f, S = 0.0f;
  std::array<float, 9> dC, dS;
  std::array<float, N_Object_Slots> dCo, dSo;  // form-factor object: parameters 19..32
};

// h R_g and h_j t_g,j of each operator (added in the same order as written out).
using Op_Terms = Nuclear_Cache::Op_Terms;

void op_terms(const Run_Model::Phase_Record& ph, const std::array<float, 3>& h, int count, std::vector<Op_Terms>& t) {
  t.resize(std::min(ph.SpG.SymOp.size(), static_cast<std::size_t>(std::max(0, count))));
  for (std::size_t g = 0; g < t.size(); ++g) {
    const auto& op = ph.SpG.SymOp[g];
    for (int j = 0; j < 3; ++j) {
      t[g].hp[j] = h[0] * static_cast<float>(op.Rot[0][j]) + h[1] * static_cast<float>(op.Rot[1][j]) +
                   h[2] * static_cast<float>(op.Rot[2][j]);
      t[g].ht[j] = h[j] * op.Tr[j];
    }
  }
}

template <class F>
inline void for_each_operator(const Run_Model::Atom_Record& atom, int nsym, F&& f) {
  For_Each_Atom_Operator(atom, nsym, std::forward<F>(f));
}

Atom_Sums atom_sums(const std::vector<Op_Terms>& ops, const Run_Model::Atom_Record& atom, int nsym, bool sines,
                    bool want, const std::array<float, 3>* pos = nullptr, const Object_Context* object = nullptr,
                    const std::array<float, 6>* betas = nullptr) {
  Atom_Sums r;
  if (want) r.dC.fill(0.0f), r.dS.fill(0.0f), r.dCo.fill(0.0f), r.dSo.fill(0.0f);
  const auto& sl = atom.Slots;
  const float x = pos ? (*pos)[0] : sl.Par(1), y = pos ? (*pos)[1] : sl.Par(2), z = pos ? (*pos)[2] : sl.Par(3);
  const auto beta = [&](int j) { return betas ? (*betas)[static_cast<std::size_t>(j)] : sl.Par(13 + j); };
  const float b11 = beta(0), b22 = beta(1), b33 = beta(2), b12 = beta(3), b13 = beta(4), b23 = beta(5);
  // exp(-0) is 1: an isotropic atom skips the exponential.
  const bool aniso = b11 != 0.0f || b22 != 0.0f || b33 != 0.0f || b12 != 0.0f || b13 != 0.0f || b23 != 0.0f;
  const bool sine = sines || want;
  const auto one = [&](int g) {
    if (g < 1 || g > static_cast<int>(ops.size())) return;
    const auto& hp = ops[static_cast<std::size_t>(g - 1)].hp;
    const auto& ht = ops[static_cast<std::size_t>(g - 1)].ht;
    const float b = aniso ? std::exp(-(b11 * hp[0] * hp[0] + b22 * hp[1] * hp[1] + b33 * hp[2] * hp[2] +
                                       2.0f * (b12 * hp[0] * hp[1] + b13 * hp[0] * hp[2] + b23 * hp[1] * hp[2])))
                          : 1.0f;
    const float phi = two_pi * (hp[0] * x + hp[1] * y + hp[2] * z + ht[0] + ht[1] + ht[2]);
    float bc = 0.0f, bsin = 0.0f;
    if (!object) {
      bc = b * std::cos(phi), bsin = sine ? b * std::sin(phi) : 0.0f;
    } else {
      // The object's factor u + i w for this operator's indices.
      const Object_Factor of = Object_At(*object, hp, want);
      const float c = std::cos(phi), s = std::sin(phi), u = static_cast<float>(of.u), w = static_cast<float>(of.w);
      bc = b * (u * c - w * s), bsin = b * (u * s + w * c);
      if (want)
        for (std::size_t j = 0; j < N_Object_Slots; ++j) {
          const float du = static_cast<float>(of.dU[18 + j]), dw = static_cast<float>(of.dW[18 + j]);
          r.dCo[j] += b * (du * c - dw * s);
          if (sines) r.dSo[j] += b * (du * s + dw * c);
        }
    }
    const float bs = sines ? bsin : 0.0f;
    r.C += bc;
    r.S += bs;
    if (!want) return;
    for (int c = 0; c < 3; ++c) {
      r.dC[c] -= two_pi * bsin * hp[c];
      if (sines) r.dS[c] += two_pi * bc * hp[c];
    }
    const std::array<float, 6> n = TELK_Crystal_Metrics::beta_gradient_coefficients(hp);
    for (int j = 0; j < 6; ++j) {
      r.dC[3 + j] -= bc * n[j];
      r.dS[3 + j] -= bs * n[j];
    }
  };
  // Values only of an isotropic point atom: the same sums, in a loop the
  // compiler keeps tight.
  const auto plain = [&](int g) {
    if (g < 1 || g > static_cast<int>(ops.size())) return;
    const auto& o = ops[static_cast<std::size_t>(g - 1)];
    const float phi = two_pi * (o.hp[0] * x + o.hp[1] * y + o.hp[2] * z + o.ht[0] + o.ht[1] + o.ht[2]);
    if (sines) {
      r.C += std::cos(phi);
      r.S += std::sin(phi);
    } else {
      r.C += std::cos(phi);  // the cosine alone (the sine would be added as 0)
    }
  };
  const auto each = [&](auto&& f) { for_each_operator(atom, nsym, f); };
  if (!want && !object && !aniso) each(plain);
  else each(one);
  return r;
}

// C and S of an atom without derivatives, from the row's operator terms: a
// point atom without betas sums its cosines (and sines) in a loop of its
// own, in the order and with the operations of atom_sums.
[[gnu::always_inline]] inline void point_sums(const std::vector<Op_Terms>& ops, const Nuclear_Cache::Pass_Atom& pa, int nsym, bool sines, float& C,
                float& S) {
  const auto& atom = *pa.Atom;
  if (!pa.Iso) {
    const Atom_Sums a = atom_sums(ops, atom, nsym, sines, false);
    C = a.C, S = a.S;
    return;
  }
  const float x = pa.P[0], y = pa.P[1], z = pa.P[2];
  const Op_Terms* o = ops.data();
  const int n = static_cast<int>(ops.size());
  float c = 0.0f, s = 0.0f;
  if (n >= pa.Ops_Need && pa.Ops_Need > 0) {
    // The atom's operators, all among the row's terms.
    const auto at = [&](int g) {
      const Op_Terms& t = o[g];
      return two_pi * (t.hp[0] * x + t.hp[1] * y + t.hp[2] * z + t.ht[0] + t.ht[1] + t.ht[2]);
    };
    if (sines) {
      for (const int g : pa.Ops) {
        const float phi = at(g);
        c += std::cos(phi), s += std::sin(phi);
      }
    } else {
      for (const int g : pa.Ops) c += std::cos(at(g));
    }
    C = c, S = s;
    return;
  }
  const auto phase = [&](int g) {
    const Op_Terms& t = o[g - 1];
    return two_pi * (t.hp[0] * x + t.hp[1] * y + t.hp[2] * z + t.ht[0] + t.ht[1] + t.ht[2]);
  };
  // The cosine alone where the sines are not summed (no sincos call).
  const auto add = [&](int g) {
    if (g < 1 || g > n) return;
    const float phi = phase(g);
    c += std::cos(phi), s += std::sin(phi);
  };
  const auto add_cos = [&](int g) {
    if (g >= 1 && g <= n) c += std::cos(phase(g));
  };
  const auto each = [&](auto&& f) { for_each_operator(atom, nsym, f); };
  if (sines) each(add);
  else each(add_cos);
  C = c, S = s;
}

struct Atom_Work {
  float Y, Q, f, fpp, T;
  Atom_Sums sums;
};

bool reads_parts(int irf) { return irf == 3 || irf == -4; }
// A search run (|Cry| 2 or 3) computes its values with the search's kernel.
bool search_kernel(const Control_File_Model& m) { return std::abs(m.Cry) == 2 || std::abs(m.Cry) == 3; }

float cell_factor(const Run_Model::Phase_Record& ph);


bool writes_phase(const Control_File_Model& m, int pattern) { return Writes_Phase_Angle(m, pattern); }

const auto to_f = [](auto v) { return static_cast<float>(v); };

// True when `v` has the bits of the stored key of the pass before, which
// then takes them (equal bits give equal results, NaN and -0 included).
bool same_bits(std::span<const float> v, std::vector<float>& stored) {
  if (stored.size() == v.size() && (v.empty() || std::memcmp(stored.data(), v.data(), v.size_bytes()) == 0)) return true;
  stored.assign(v.begin(), v.end());
  return false;
}

// Everything the kernel reads of a phase in a pattern but its atoms and the
// species table.
bool phase_key_same(const Control_File_Model& m, int pattern, int phase, int nfit, std::vector<float>& stored) {
  const auto& ph = m.Phase(phase);
  const auto& pp = m.In_Pattern(phase, pattern);
  const std::array<float, 15> head{
      to_f(std::abs(pp.Jtyp) == 4), to_f(ph.Cen), to_f(ph.Nsym), to_f(ph.SpG.Num_Ops), ph.Fac_SF,
      to_f(ph.SpG.Num_Lat), to_f(std::abs(m.Cry) < 2), to_f(ph.Phase_Atoms_Refined), to_f(nfit), to_f(pp.Irf),
      to_f(writes_phase(m, pattern)), to_f(ph.Nat), to_f(m.Atom_Offset(phase)), to_f(m.Pattern(pattern).Nsc),
      to_f(ph.SpG.SymOp.size())};
  // The operators as they lie (rotation and translation, twelve words each).
  using Op = std::decay_t<decltype(ph.SpG.SymOp[0])>;
  static_assert(std::is_trivially_copyable_v<Op> && sizeof(Op) == 12 * sizeof(float));
  const std::size_t ops = ph.SpG.SymOp.size();
  if (stored.size() == head.size() + 12 * ops && std::memcmp(stored.data(), head.data(), sizeof head) == 0 &&
      (ops == 0 || std::memcmp(stored.data() + head.size(), ph.SpG.SymOp.data(), ops * sizeof(Op)) == 0))
    return true;
  stored.assign(head.begin(), head.end());
  stored.resize(head.size() + 12 * ops);
  if (ops > 0) std::memcpy(stored.data() + head.size(), ph.SpG.SymOp.data(), ops * sizeof(Op));
  return false;
}

// The species of the pattern, as f and f'' read them.
bool species_key_same(const Control_File_Model& m, int pattern, std::vector<float>& stored) {
  thread_local std::vector<float> k;
  k.clear();
  if (static_cast<int>(m.Scattering.Pattern.size()) < pattern) {
    k.push_back(-1.0f);
    return same_bits(k, stored);
  }
  const auto& t = m.Scattering.Pattern[static_cast<std::size_t>(pattern - 1)];
  // Compared where it lies first: built only when it changed.
  const auto block = [](const Run_Model::Species_Form& sp) {
    return std::array<float, 3>{sp.Dfp, sp.Dfpp, to_f(sp.Form_Npts)};
  };
  constexpr std::size_t per = 3 + std::tuple_size_v<decltype(t.Species[0].Form_Coef)> +
                              std::tuple_size_v<decltype(t.Species[0].Form_Sinl)>;
  if (stored.size() == 1 + per * t.Species.size() && stored[0] == to_f(t.Species.size())) {
    bool same = true;
    const float* at = stored.data() + 1;
    const auto equal = [&](const float* v, std::size_t n) {
      same = same && std::memcmp(at, v, n * sizeof(float)) == 0;
      at += n;
    };
    for (const auto& sp : t.Species) {
      const auto b = block(sp);
      equal(b.data(), b.size()), equal(sp.Form_Coef.data(), sp.Form_Coef.size()), equal(sp.Form_Sinl.data(), sp.Form_Sinl.size());
      if (!same) break;
    }
    if (same) return true;
  }
  k.push_back(to_f(t.Species.size()));
  for (const auto& sp : t.Species) {
    k.insert(k.end(), {sp.Dfp, sp.Dfpp, to_f(sp.Form_Npts)});
    k.insert(k.end(), sp.Form_Coef.begin(), sp.Form_Coef.end());
    k.insert(k.end(), sp.Form_Sinl.begin(), sp.Form_Sinl.end());
  }
  return same_bits(k, stored);
}

// Everything the kernel reads of atom i (1-based) of the phase but the
// species table, in two keys: what f, f'' and T depend on (B and the
// species), and the rest (position, betas, operators taken, occupancy,
// codes).  Form_Same set when the first equals the stored one, Rest_Same
// the second.  A changed rest key that equals `before` (the stored one
// before its last change) swaps with it, and `back` is set; otherwise
// `before` takes the stored one.
char atom_keys_same(const Control_File_Model& m, int pattern, int phase, int i, std::array<std::vector<float>, 2>& stored,
                    std::vector<float>& before, bool& back) {
  const int off = m.Atom_Offset(phase);
  const auto* species = static_cast<int>(m.Scattering.Atom.size()) >= pattern ? &m.Scattering.Atom[static_cast<std::size_t>(pattern - 1)] : nullptr;
  const auto& a = m.Atom(off + i);
  const int M = species && off + i <= static_cast<int>(species->size()) ? (*species)[static_cast<std::size_t>(off + i - 1)][0] : 0;
  const std::array<float, 2> form{a.Slots.Par(4), to_f(M)};
  std::array<float, 57> rest;
  std::size_t n = 0;
  constexpr std::array<int, 11> slots{1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18};
  if (a.Slots.Size() >= 18) {
    // Slots 1..18 as they lie (the numbers by their bits): a few more than
    // the kernel reads, taken in three copies.
    std::memcpy(rest.data(), a.Slots.Pars(), 18 * sizeof(float));
    std::memcpy(rest.data() + 18, a.Slots.Codes(), 18 * sizeof(float));
    static_assert(sizeof(int) == sizeof(float));
    std::memcpy(rest.data() + 36, a.Slots.Nums(), 18 * sizeof(int));
    n = 54;
  } else {
    for (int sl : slots) rest[n++] = a.Slots.Par(sl), rest[n++] = a.Slots.Code(sl), rest[n++] = to_f(a.Slots.Num(sl));
  }
  rest[n++] = to_f(a.N_type), rest[n++] = to_f(a.In_Fin[0]), rest[n++] = to_f(a.In_Fin[1]);
  const char f = same_bits(form, stored[0]) ? Nuclear_Cache::Form_Same : 0;
  back = false;
  const std::span<const float> r(rest.data(), n);
  auto& now = stored[1];
  if (now.size() == n && std::memcmp(now.data(), rest.data(), n * sizeof(float)) == 0) return static_cast<char>(f | Nuclear_Cache::Rest_Same);
  back = before.size() == n && std::memcmp(before.data(), rest.data(), n * sizeof(float)) == 0;
  std::swap(now, before);
  if (!back) now.assign(r.begin(), r.end());
  return f;
}

bool all_zero(std::span<const float> d) {
  return std::all_of(d.begin(), d.end(), [](float v) { return v == 0.0f; });
}

// Row `row` (0-based) of the pattern; null when there is none.
Run_Model::Reflection_Row* row_record(Control_File_Model& m, int pattern, int row) {
  if (row < 0 || pattern < 1 || static_cast<int>(m.Reflections.size()) < pattern) return nullptr;
  auto& rows = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows;
  return row < static_cast<int>(rows.size()) ? &rows[static_cast<std::size_t>(row)] : nullptr;
}

// The analytical part of species M alone (no f', no electron conversion).
float species_f0(const Control_File_Model& m, int pattern, int M, float s2) {
  if (M < 1 || static_cast<int>(m.Scattering.Pattern.size()) < pattern) return 0.0f;
  const auto& t = m.Scattering.Pattern[static_cast<std::size_t>(pattern - 1)];
  if (M > static_cast<int>(t.Species.size())) return 0.0f;
  const auto& c = t.Species[static_cast<std::size_t>(M - 1)].Form_Coef;
  float f = c[8];
  for (int k = 0; k < 4; ++k) f += c[static_cast<std::size_t>(2 * k)] * std::exp(-c[static_cast<std::size_t>(2 * k + 1)] * s2);
  return f;
}

bool has_objects(const Control_File_Model& m, int pattern, int phase) {
  if (static_cast<int>(m.Scattering.Atom.size()) < pattern) return false;
  const auto& sp = m.Scattering.Atom[static_cast<std::size_t>(pattern - 1)];
  const int off = m.Atom_Offset(phase);
  for (int i = 1; i <= m.Phase(phase).Nat && off + i <= static_cast<int>(sp.size()); ++i)
    if (sp[static_cast<std::size_t>(off + i - 1)][0] < 0) return true;
  return false;
}

// Rows times atoms up to which each row keeps its atoms' parts (and rows
// times operators for its operator terms).
constexpr std::size_t max_kept_parts = std::size_t{1} << 21;
constexpr std::size_t max_kept_ops = std::size_t{1} << 20;

}  // namespace

bool Object_Of(const Control_File_Model& m, int pattern, int phase, int atom, float s2, Object_Context& c) {
  c = Object_Context{};
  if (pattern < 1 || static_cast<int>(m.Scattering.Atom.size()) < pattern) return false;
  const auto& sp = m.Scattering.Atom[static_cast<std::size_t>(pattern - 1)];
  if (atom < 1 || atom > static_cast<int>(sp.size())) return false;
  const int M = sp[static_cast<std::size_t>(atom - 1)][0];
  if (M >= 0) return false;
  const auto& a = m.Atom(atom);
  c.ph = &m.Phase(phase), c.atom = &a;
  // Under neutrons the refinable magnetic form factors carry the Fermi
  // length of the element their label names.
  const int radiation = std::abs(m.In_Pattern(phase, pattern).Jtyp);
  const bool named = (radiation == 1 || radiation == 3) &&
                     Multipolar_Form_Factors::Expansion_Type(a.Atom_Typ) != Multipolar_Form_Factors::Expansion::None;
  if (Object_Takes_Species(a.Atom_Typ) || named) {
    const bool electrons = radiation == 4;
    Species_Factor(m, pattern, -M, s2, electrons, c.f, c.fpp);
    c.f0 = species_f0(m, pattern, -M, s2);
    if (text::strip(a.Atom_Typ) == "SASH" && a.Spc >= 1 && a.Spc <= static_cast<int>(m.Sash.size()))
      c.sash = &m.Sash[static_cast<std::size_t>(a.Spc - 1)];
  }
  return true;
}

Object_Factor Object_At(const Object_Context& c, const std::array<float, 3>& hp, bool want) {
  const auto& T = c.ph->Cell_Rec.Orth_Cr_cel;
  std::array<double, 3> q{};
  for (std::size_t i = 0; i < 3; ++i) q[i] = double(hp[0]) * T[0][i] + double(hp[1]) * T[1][i] + double(hp[2]) * T[2][i];
  const auto& sl = c.atom->Slots;
  return c.sash ? Sash_Form_Factor(*c.sash, sl, q, c.f, c.fpp, want)
                : Object_Form_Factor(c.atom->Atom_Typ, sl, q, want, c.f, c.fpp, c.f0);
}

bool Writes_Phase_Angle(const Control_File_Model& m, int pattern) {
  return m.Pattern(pattern).Fou != 0 || m.Rpa == -5 || m.Rpa == -4 || m.Rpa == -1;
}

float Structure_Factor_Phase(float A, float B) {
  const float F2 = A * A + B * B;
  const float x = std::fabs(F2) < 1e-5f ? 0.0f : std::clamp(B / std::sqrt(F2), -1.0f, 1.0f);
  const float phi0 = std::fabs(F2) >= 1e-6f ? std::asin(x) : 0.0f;
  float ang = A < 0.0f ? 3.1415927f - phi0 : phi0;
  if (ang < 0.0f) ang += two_pi;
  return ang;
}

void Begin_Pass(Control_File_Model& m, int pattern, int nfit, Nuclear_Cache& c) {
  ++c.Pass;
  Reduce_Magnetic_Phases(m);
  Ensure_Mode_Positions(m);
  Ensure_Rigid_Bodies(m);
  c.Same.assign(c.Phase_Key.size(), 0);
  if (static_cast<int>(m.Reflections.size()) < pattern) return c.Rows.clear();
  const auto& rows = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows;
  c.Rows.resize(rows.size());
  thread_local std::vector<char> done;
  done.clear();
  std::size_t parts = 0, op_count = 0;
  // A changed species table changes every atom's f and f''.
  const char species = species_key_same(m, pattern, c.Species_Key) ? Nuclear_Cache::All_Same : Nuclear_Cache::Rest_Same;
  const int nph = m.Phase_Count();
  for (std::size_t at = 0; at < rows.size();) {
    // A run of rows of one phase.
    const int ph = rows[at].Phase;
    std::size_t run = 1;
    while (at + run < rows.size() && rows[at + run].Phase == ph) ++run;
    at += run;
    if (ph < 1 || ph > nph) continue;
    parts += run * static_cast<std::size_t>(std::max(0, m.Phase(ph).Nat));
    op_count += run * m.Phase(ph).SpG.SymOp.size();
    const auto k = static_cast<std::size_t>(ph - 1);
    if (done.size() <= k) done.resize(k + 1, 0);
    if (done[k]) continue;
    done[k] = 1;
    if (c.Phase_Key.size() <= k) c.Phase_Key.resize(k + 1), c.Atom_Key.resize(k + 1), c.Same.resize(k + 1, 0);
    c.Atom_Same.resize(c.Phase_Key.size());
    c.Plain.resize(c.Phase_Key.size(), 0);
    c.Same[k] = phase_key_same(m, pattern, ph, nfit, c.Phase_Key[k]) ? 1 : 0;
    c.Plain[k] = !Mode_Phase(m.Phase(ph)) && !Rigid_Phase(m.Phase(ph)) && !has_objects(m, pattern, ph);
    if (c.Values.size() <= k) c.Values.resize(k + 1);
    {
      const auto& phr = m.Phase(ph);
      const auto& pp = m.In_Pattern(ph, pattern);
      auto& v = c.Values[k];
      v.Nat = phr.Nat, v.Offset = m.Atom_Offset(ph), v.Nsym = phr.Nsym > 0 ? phr.Nsym : phr.SpG.Num_Ops, v.Irf = pp.Irf;
      v.Sines = phr.Cen == 1 || phr.Cen == 0, v.Electrons = std::abs(pp.Jtyp) == 4, v.Reads = reads_parts(pp.Irf);
      v.Nfac = cell_factor(phr);
      v.Read_Sine = search_kernel(m);
    }
    const int nat = std::max(0, m.Phase(ph).Nat);
    const auto na = static_cast<std::size_t>(nat);
    auto& ak = c.Atom_Key[k];
    ak.resize(na);
    c.Atom_Same[k].resize(na);
    c.Changed.resize(c.Phase_Key.size());
    c.Changed[k].clear();
    c.Version.resize(c.Phase_Key.size()), c.Rest_Before.resize(c.Phase_Key.size());
    c.Version_Before.resize(c.Phase_Key.size()), c.Atoms.resize(c.Phase_Key.size());
    auto& ver = c.Version[k];
    auto& before = c.Rest_Before[k];
    auto& ver_before = c.Version_Before[k];
    auto& atoms = c.Atoms[k];
    ver.resize(na, {0, 0}), before.resize(na), ver_before.resize(na, 0), atoms.resize(na);
    const int off = m.Atom_Offset(ph);
    const auto* sp = static_cast<int>(m.Scattering.Atom.size()) >= pattern ? &m.Scattering.Atom[static_cast<std::size_t>(pattern - 1)] : nullptr;
    const Control_File_Model& cm = m;
    for (int i = 1; i <= nat; ++i) {
      const auto a = static_cast<std::size_t>(i - 1);
      bool back = false;
      const char same = static_cast<char>(atom_keys_same(m, pattern, ph, i, ak[a], before[a], back) & species);
      c.Atom_Same[k][a] = same;
      if (same != Nuclear_Cache::All_Same) c.Changed[k].push_back(a);
      if (!(same & Nuclear_Cache::Form_Same)) ver[a][0] = ++c.Versions;
      if (!(same & Nuclear_Cache::Rest_Same)) {
        if (back)
          std::swap(ver[a][1], ver_before[a]);
        else
          ver_before[a] = ver[a][1], ver[a][1] = ++c.Versions;
      }
      auto& pa = atoms[a];
      const auto& at = cm.Atom(off + i);
      // What the pass reads of an atom whose keys held since the pass before is as it was.
      const bool held = same == Nuclear_Cache::All_Same && c.Same[k] && pa.Atom == &at && pa.Form == ver[a][0] &&
                        pa.Rest == ver[a][1];
      if (held) continue;
      pa.Atom = &at;
      if (at.Slots.Size() >= 18)
        std::copy_n(at.Slots.Pars(), 18, pa.P.begin());
      else
        for (int j = 0; j < 18; ++j) pa.P[static_cast<std::size_t>(j)] = at.Slots.Par(j + 1);
      pa.M = sp && off + i <= static_cast<int>(sp->size()) ? (*sp)[static_cast<std::size_t>(off + i - 1)][0] : 0;
      pa.Iso = std::all_of(pa.P.begin() + 12, pa.P.end(), [](float b) { return b == 0.0f; });
      pa.Ops.clear();
      for_each_operator(at, c.Values[k].Nsym, [&](int g) {
        if (g >= 1) pa.Ops.push_back(g - 1);
      });
      pa.Ops_Need = pa.Ops.empty() ? 0 : *std::max_element(pa.Ops.begin(), pa.Ops.end()) + 1;
      pa.Form = ver[a][0], pa.Rest = ver[a][1];
    }
  }
  c.Atom_Same.resize(c.Phase_Key.size());
  c.Changed.resize(c.Phase_Key.size());
  c.Plain.resize(c.Phase_Key.size(), 0);
  c.Values.resize(c.Phase_Key.size());
  c.Keep_Parts = parts <= max_kept_parts;
  c.Keep_Ops = op_count <= max_kept_ops;
  c.Writes_Phase = writes_phase(m, pattern);
  const bool species_kept = static_cast<int>(m.Scattering.Atom.size()) >= pattern;
  for (std::size_t k = 0; k < c.Values.size(); ++k)
    c.Values[k].Fast = c.Same[k] && c.Plain[k] && c.Keep_Parts && c.Keep_Ops && !c.Values[k].Reads && species_kept;
  // Values of a changed (or absent) phase that are not computed again in
  // this pass must not come back under the new keys (a row's atoms carry
  // the versions of their parts).
  if (std::all_of(c.Same.begin(), c.Same.end(), [](char v) { return v != 0; })) return;
  for (auto& e : c.Rows) {
    const auto k = static_cast<std::size_t>(e.Phase - 1);
    if (e.Phase < 1 || k >= c.Same.size() || !c.Same[k] || e.Ver.size() != c.Atom_Same[k].size()) e.Valid = false;
  }
}

namespace {

// The factor of the operators left out of the sums (centring, inversion).
float cell_factor(const Run_Model::Phase_Record& ph) {
  if (!(ph.Fac_SF <= 0.0f)) return ph.Fac_SF;
  return static_cast<float>(std::max(1, ph.SpG.Num_Lat) * std::max(1, ph.Cen));
}

// A, B, F^2 and the phase angle of a row from the atoms' sums (the row's
// own parts added where the pattern reads them, else written into the row;
// the angle where the row's FHASEN is written, `written`, or there is no row).
// P_YC and P_QC take the row's parts.
// The search's value kernel adds a read BSFA to the sine sum of f
// (`read_sine`), the cycles' kernel to the cosine sum of f''.
[[gnu::always_inline]] inline Nuclear_Parts row_result(Run_Model::Reflection_Row* r, bool written, int irf, float nfac, bool friedel_mean, float& P_YC,
                         float& P_QC, float P_YS, float P_QS, bool read_sine = false) {
  Nuclear_Parts out;
  float A = P_YC - P_QS, B = P_QC + P_YS;
  if (r && reads_parts(irf)) {
    const float a = r->ASFA / nfac, b = r->BSFA / nfac;
    A += a, P_YC += a, B += b;
    if (read_sine) P_YS += b;
    else P_QC += b;
  } else if (r) {
    r->ASFA = nfac * A, r->BSFA = nfac * B;
  }
  float F2 = A * A + B * B;
  const float ang = written || !r ? Structure_Factor_Phase(A, B) : 0.0f;
  if (written) r->FHASEN = ang;
  const float I = friedel_mean ? P_YC * P_YC + P_QS * P_QS + P_QC * P_QC + P_YS * P_YS : F2;
  out.A = A, out.B = B, out.F2 = nfac * nfac * I, out.Phase = ang;
  return out;
}

// Atom k of a row whose parts and operator terms are kept: its parts
// formed again where its versions moved (the operator sums of the version
// before taken back where the atom returned to it), with its terms Y C, Q C,
// Y S, Q S.  False when nothing moved.
[[gnu::always_inline]] inline bool form_atom(const Control_File_Model& m, int pattern, float s2, const Nuclear_Cache::Phase_Values& pv,
                      Nuclear_Cache::Entry& e, std::size_t n, std::size_t k, const Nuclear_Cache::Pass_Atom& a) {
  auto& V = e.Ver[k];
  const bool form = V.Form != a.Form, rest = V.Rest != a.Rest;
  if (!form && !rest) return false;
  auto& q = e.Parts[k];
  if (form) {
    Species_Factor(m, pattern, a.M, s2, pv.Electrons, q[0], q[1], 1.0f);
    q[2] = std::exp(-a.P[3] * s2);
    V.Form = a.Form;
  }
  if (rest && V.Alt == a.Rest) {
    std::swap(q[3], V.C_Alt), std::swap(q[4], V.S_Alt), std::swap(V.Rest, V.Alt);
  } else if (rest) {
    V.Alt = V.Rest, V.C_Alt = q[3], V.S_Alt = q[4];
    point_sums(e.Ops, a, pv.Nsym, pv.Sines, q[3], q[4]);
    V.Rest = a.Rest;
  }
  const float occ = a.P[4];
  q[5] = q[0] * occ * q[2], q[6] = q[1] * occ * q[2];
  e.Prefix[n + 1 + k] = {q[5] * q[3], q[6] * q[3], q[5] * q[4], q[6] * q[4]};
  return true;
}

// The row's sums over its atoms in order from atom `from` (the sums before
// it kept in the row), the operations of sf_direct, and its values.  With
// `same_out` (the row's other inputs as its values were last formed) a row
// where no atom moved (from = Nat) gives what it gave.
[[gnu::always_inline]] inline Nuclear_Parts sum_row(Run_Model::Reflection_Row* r, bool friedel_mean, bool written, Nuclear_Cache::Entry& e,
                      const Nuclear_Cache::Phase_Values& pv, std::size_t n, std::size_t from, bool same_out) {
  auto* pre = e.Prefix.data();
  if (from == n && r && same_out) {
    r->ASFA = e.Asfa, r->BSFA = e.Bsfa;
    if (written) r->FHASEN = e.Fhasen;
    return e.Out;
  }
  const auto* term = pre + n + 1;
  std::array<float, 4> sum;
#if defined(__SSE2__)
  // The four sums side by side: one single-precision add each, as apart.
  __m128 acc = _mm_loadu_ps(pre[from].data());
  for (std::size_t k = from; k < n; ++k) {
    acc = _mm_add_ps(acc, _mm_loadu_ps(term[k].data()));
    _mm_storeu_ps(pre[k + 1].data(), acc);
  }
  _mm_storeu_ps(sum.data(), acc);
#else
  sum = pre[from];
  for (std::size_t k = from; k < n; ++k) {
    for (std::size_t j = 0; j < 4; ++j) sum[j] += term[k][j];
    pre[k + 1] = sum;
  }
#endif
  float P_YC = sum[0], P_QC = sum[1];
  return row_result(r, written, pv.Irf, pv.Nfac, friedel_mean, P_YC, P_QC, sum[2], sum[3], pv.Read_Sine);
}

// Makes the row's sums over its atoms and their terms (0 .. Nat, then the
// atoms' terms) fit its atoms; true when they were not kept (every atom is
// then summed from the first).
inline bool fresh_prefix(Nuclear_Cache::Entry& e, std::size_t n) {
  if (e.Prefix.size() == 2 * n + 1) return false;
  e.Prefix.assign(2 * n + 1, {0.0f, 0.0f, 0.0f, 0.0f});
  for (std::size_t k = 0; k < n; ++k) {
    const auto& q = e.Parts[k];
    e.Prefix[n + 1 + k] = {q[5] * q[3], q[6] * q[3], q[5] * q[4], q[6] * q[4]};
  }
  return true;
}

// The values of a row of point atoms whose parts and operator terms are
// kept: the atoms that moved formed again, then every atom from the first
// of them summed in order.  `changed`: the atoms (0-based, in order) that
// may have moved, or null for all.
Nuclear_Parts sf_kept(const Control_File_Model& m, int pattern, Run_Model::Reflection_Row* r, float s2, bool friedel_mean,
                      bool written, Nuclear_Cache::Entry& e, const std::vector<std::size_t>* changed,
                      const Nuclear_Cache::Phase_Values& pv, const Nuclear_Cache::Pass_Atom* atoms, bool same_out) {
  const std::size_t n = e.Parts.size();
  const bool fresh = fresh_prefix(e, n);
  std::size_t from = fresh ? 0 : n;
  const std::size_t visits = changed ? changed->size() : n;
  for (std::size_t v = 0; v < visits; ++v) {
    const std::size_t k = changed ? (*changed)[v] : v;
    if (form_atom(m, pattern, s2, pv, e, n, k, atoms[k])) from = std::min(from, k);
  }
  return sum_row(r, friedel_mean, written, e, pv, n, from, same_out);
}

// The kernel itself.  With `parts` (per atom f, f'', T, C, S) the atoms
// marked in `ok` take their parts from there, the others are computed and
// written there.  With `row_ops` the terms of every operator of the phase
// are taken from there (formed there when it is empty).
Nuclear_Parts sf_direct(Control_File_Model& m, int pattern, int row, int phase, const std::array<float, 3>& hkl,
                        float s2, bool friedel_mean, std::span<float> deriv,
                        std::vector<std::array<float, 7>>* parts = nullptr, const std::vector<char>* ok = nullptr,
                        std::vector<Op_Terms>* row_ops = nullptr) {
  const auto& ph = m.Phase(phase);
  const auto& pp = m.In_Pattern(phase, pattern);
  const bool electrons = std::abs(pp.Jtyp) == 4;
  const bool sines = ph.Cen == 1 || ph.Cen == 0;
  const int nsym = ph.Nsym > 0 ? ph.Nsym : ph.SpG.Num_Ops;
  const float nfac = cell_factor(ph);
  const float n2 = nfac * nfac;
  const bool want = !deriv.empty() && std::abs(m.Cry) < 2 && ph.Phase_Atoms_Refined;
  const int off = m.Atom_Offset(phase);
  const std::vector<std::array<int, 2>>* species =
      static_cast<int>(m.Scattering.Atom.size()) >= pattern ? &m.Scattering.Atom[static_cast<std::size_t>(pattern - 1)] : nullptr;
  // A mode phase: positions (and their amplitude links) built from the amplitudes.
  thread_local Run_Model::Mode_Build mode_scratch;
  const Run_Model::Mode_Build* modes = Mode_Phase(ph) ? &Mode_Positions_Of(m, phase, mode_scratch) : nullptr;
  const auto& amp = m.In_Pattern(phase, 1).Slots;
  // A rigid-body phase: positions and betas (with their links) built from the groups.
  thread_local Run_Model::Rigid_Build rigid_scratch;
  const Run_Model::Rigid_Build* rigid = Rigid_Phase(ph) ? &Rigid_Bodies_Of(m, phase, rigid_scratch, want) : nullptr;
  if (rigid && rigid->Pos.size() != static_cast<std::size_t>(std::max(ph.Nat, 0))) rigid = nullptr;

  thread_local std::vector<Atom_Work> work;  // no allocation per row
  thread_local std::vector<Op_Terms> ops;
  struct Species_Memo {
    float f = 1.0f, fpp = 0.0f;
    bool Set = false;
  };
  thread_local std::vector<Species_Memo> species_memo;
  bool memo_clear = false;  // cleared when an atom first needs it
  work.resize(static_cast<std::size_t>(std::max(ph.Nat, 0)));
  const std::vector<Op_Terms>* row_terms = row_ops && !row_ops->empty() ? row_ops : nullptr;
  if (parts) parts->resize(work.size());
  float P_YC = 0.0f, P_QC = 0.0f, P_YS = 0.0f, P_QS = 0.0f;
  for (int i = 1; i <= ph.Nat; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    auto& w = work[k];
    const auto& atom = m.Atom(off + i);  // read only: rows run at once
    const char kept = parts && !want && ok && k < ok->size() ? (*ok)[k] : 0;
    if (kept & Nuclear_Cache::Form_Same) {
      const auto& q = (*parts)[k];
      w.f = q[0], w.fpp = q[1], w.T = q[2];
    } else {
      const int M = species && off + i <= static_cast<int>(species->size()) ? (*species)[static_cast<std::size_t>(off + i - 1)][0] : 0;
      if (!memo_clear) {
        const std::size_t nspe = static_cast<int>(m.Scattering.Pattern.size()) >= pattern
                                     ? m.Scattering.Pattern[static_cast<std::size_t>(pattern - 1)].Species.size()
                                     : 0;
        species_memo.assign(std::min<std::size_t>(nspe + 1, 64), Species_Memo{});
        memo_clear = true;
      }
      // Atoms of one species share its factor at this s^2.
      if (M >= 1 && static_cast<std::size_t>(M) < species_memo.size()) {
        auto& e = species_memo[static_cast<std::size_t>(M)];
        if (!e.Set) Species_Factor(m, pattern, M, s2, electrons, e.f, e.fpp, 1.0f), e.Set = true;
        w.f = e.f, w.fpp = e.fpp;
      } else {
        Species_Factor(m, pattern, M, s2, electrons, w.f, w.fpp, 1.0f);
      }
      w.T = std::exp(-atom.Slots.Par(4) * s2);
    }
    if (kept & Nuclear_Cache::Rest_Same) {
      const auto& q = (*parts)[k];
      w.sums.C = q[3], w.sums.S = q[4];
    } else {
      if (!row_terms && row_ops) {
        // Every operator: an atom takes the same terms of the ones it uses.
        op_terms(ph, hkl, static_cast<int>(ph.SpG.SymOp.size()), *row_ops);
        row_terms = row_ops;
      } else if (!row_terms) {
        // The operators some atom of the phase takes.
        int count = 0;
        for (int j = 1; j <= ph.Nat; ++j) {
          const auto& f = m.Atom(off + j).In_Fin;
          count = std::max(count, f[0] != 0 && f[1] != 0 ? std::max(1, f[1]) : nsym);
        }
        op_terms(ph, hkl, count, ops), row_terms = &ops;
      }
      const int M = species && off + i <= static_cast<int>(species->size()) ? (*species)[static_cast<std::size_t>(off + i - 1)][0] : 0;
      Object_Context obj;
      const bool object = M < 0 && Object_Of(m, pattern, phase, off + i, s2, obj);
      w.sums = atom_sums(*row_terms, atom, nsym, sines, want, modes ? &modes->Pos[k] : rigid ? &rigid->Pos[k] : nullptr,
                         object ? &obj : nullptr, rigid ? &rigid->Beta[k] : nullptr);
    }
    const float occ = atom.Slots.Par(5);
    w.Y = w.f * occ * w.T;
    w.Q = w.fpp * occ * w.T;
    if (parts) (*parts)[k] = {w.f, w.fpp, w.T, w.sums.C, w.sums.S, w.Y, w.Q};
    P_YC += w.Y * w.sums.C, P_QC += w.Q * w.sums.C, P_YS += w.Y * w.sums.S, P_QS += w.Q * w.sums.S;
  }
  Run_Model::Reflection_Row* r = row_record(m, pattern, row);
  const Nuclear_Parts out =
      row_result(r, r && writes_phase(m, pattern), pp.Irf, nfac, friedel_mean, P_YC, P_QC, P_YS, P_QS, search_kernel(m));
  const float A = out.A, B = out.B;
  if (!want) return out;
  for (int i = 1; i <= ph.Nat; ++i) {
    const auto& atom = m.Atom(off + i);
    const auto& w = work[static_cast<std::size_t>(i - 1)];
    auto d_intensity = [&](float dY, float dQ, float dC, float dS) {
      const float dYC = dY * w.sums.C + w.Y * dC, dQC = dQ * w.sums.C + w.Q * dC;
      const float dYS = dY * w.sums.S + w.Y * dS, dQS = dQ * w.sums.S + w.Q * dS;
      return friedel_mean ? 2.0f * (P_YC * dYC + P_QS * dQS + P_QC * dQC + P_YS * dYS)
                          : 2.0f * (A * (dYC - dQS) + B * (dQC + dYS));
    };
    auto push = [&](int slot, float dY, float dQ, float dC, float dS) {
      const int k = atom.Slots.Num(slot);
      if (k < 1 || k > static_cast<int>(deriv.size())) return;
      deriv[static_cast<std::size_t>(k - 1)] += atom.Slots.Code(slot) * n2 * d_intensity(dY, dQ, dC, dS);
    };
    for (int c = 0; c < 3; ++c) push(c + 1, 0.0f, 0.0f, w.sums.dC[c], w.sums.dS[c]);
    // Coordinates not refined themselves pass their derivative to the
    // amplitudes that move them.
    if (modes)
      for (const auto& l : modes->Links[static_cast<std::size_t>(i - 1)]) {
        if (atom.Slots.Num(l.C + 1) != 0) continue;
        const int k = amp.Num(l.Slot);
        if (k < 1 || k > static_cast<int>(deriv.size())) continue;
        const float dI = d_intensity(0.0f, 0.0f, w.sums.dC[static_cast<std::size_t>(l.C)], w.sums.dS[static_cast<std::size_t>(l.C)]);
        deriv[static_cast<std::size_t>(k - 1)] += amp.Code(l.Slot) * l.V * n2 * dI;
      }
    // Group parameters that move the atom or change its TLS betas.
    if (rigid)
      for (const auto& l : rigid->Links[static_cast<std::size_t>(i - 1)]) {
        if (l.Num < 1 || l.Num > static_cast<int>(deriv.size())) continue;
        const auto c = static_cast<std::size_t>(l.C);
        deriv[static_cast<std::size_t>(l.Num - 1)] += l.Code * l.V * n2 * d_intensity(0.0f, 0.0f, w.sums.dC[c], w.sums.dS[c]);
      }
    push(4, -s2 * w.Y, -s2 * w.Q, 0.0f, 0.0f);
    push(5, w.f * w.T, w.fpp * w.T, 0.0f, 0.0f);
    if (atom.N_type > 1)
      for (int j = 0; j < 6; ++j) push(13 + j, 0.0f, 0.0f, w.sums.dC[3 + j], w.sums.dS[3 + j]);
    if (species && off + i <= static_cast<int>(species->size()) && (*species)[static_cast<std::size_t>(off + i - 1)][0] < 0)
      for (int j = 0; j < N_Object_Slots; ++j) push(19 + j, 0.0f, 0.0f, w.sums.dCo[static_cast<std::size_t>(j)], w.sums.dSo[static_cast<std::size_t>(j)]);
  }
  return out;
}

}  // namespace

namespace {

// True when every atom of the row was formed from the versions it has now.
bool row_current(const Nuclear_Cache::Entry& e, const std::vector<Nuclear_Cache::Pass_Atom>& atoms,
                 const std::vector<std::size_t>* changed) {
  const auto same = [&](std::size_t k) { return e.Ver[k].Form == atoms[k].Form && e.Ver[k].Rest == atoms[k].Rest; };
  if (changed) return std::all_of(changed->begin(), changed->end(), same);
  for (std::size_t k = 0; k < e.Ver.size(); ++k)
    if (!same(k)) return false;
  return true;
}

// True when the row holds values of these inputs with every atom's parts
// and the operator terms, and no derivatives.
inline bool kept_as_such(const Nuclear_Cache::Entry& e, int phase, const std::array<float, 3>& hkl, float s2,
                         bool friedel_mean, std::size_t nat) {
  return e.Valid && e.Phase == phase && e.S2 == s2 && e.H[0] == hkl[0] && e.H[1] == hkl[1] && e.H[2] == hkl[2] &&
         e.Friedel == friedel_mean && e.Ver.size() == nat && e.Parts.size() == nat && !e.Ops.empty() && e.dF2.empty();
}

// A value pass over a kept row of a plain phase whose pass values are
// taken (the common case of a search): null when the row is not kept as
// such, else its result.
inline const Nuclear_Parts* kept_row(Control_File_Model& m, int pattern, int row, int phase, const std::array<float, 3>& hkl,
                                     float s2, bool friedel_mean, Nuclear_Cache& c, std::size_t p,
                                     std::vector<Run_Model::Reflection_Row>& rows) {
  auto& e = c.Rows[static_cast<std::size_t>(row)];
  const auto& pv = c.Values[p];
  const auto nat = static_cast<std::size_t>(std::max(0, pv.Nat));
  if (!kept_as_such(e, phase, hkl, s2, friedel_mean, nat) || static_cast<std::size_t>(row) >= rows.size()) return nullptr;
  Run_Model::Reflection_Row* r = &rows[static_cast<std::size_t>(row)];
  // A row computed in the pass before: only the atoms changed since may have moved.
  const std::vector<std::size_t>* changed = e.Done + 1 == c.Pass ? &c.Changed[p] : nullptr;
  if (changed && changed->empty()) {
    r->ASFA = e.Asfa, r->BSFA = e.Bsfa;
    if (c.Writes_Phase) r->FHASEN = e.Fhasen;
  } else {
    e.In_A = r->ASFA, e.In_B = r->BSFA;
    e.Out = sf_kept(m, pattern, r, s2, friedel_mean, c.Writes_Phase, e, changed, pv, c.Atoms[p].data(), true);
    e.Asfa = r->ASFA, e.Bsfa = r->BSFA, e.Fhasen = r->FHASEN;
  }
  e.Done = c.Pass;
  return &e.Out;
}

bool value_pass_ready(const Control_File_Model& m, int pattern, int phase, const Nuclear_Cache& c) {
  const auto p = static_cast<std::size_t>(phase - 1);
  return phase >= 1 && p < c.Values.size() && c.Values[p].Fast && p < c.Changed.size() && p < c.Atoms.size() &&
         c.Atoms[p].size() == static_cast<std::size_t>(std::max(0, c.Values[p].Nat)) && pattern >= 1 &&
         static_cast<int>(m.Reflections.size()) >= pattern &&
         c.Rows.size() == m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows.size();
}

}  // namespace

void Sf_Nuclear_Values(Control_File_Model& m, int pattern, int phase, std::span<const int> rows, std::span<const float> s2,
                       bool friedel_mean, Nuclear_Cache& c, std::span<float> F2) {
  if (pattern < 1 || static_cast<int>(m.Reflections.size()) < pattern) {
    for (std::size_t i = 0; i < rows.size(); ++i) F2[i] = Sf_Nuclear(m, pattern, rows[i], phase, {}, s2[i], friedel_mean, {}, &c).F2;
    return;
  }
  auto& table = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows;
  const auto hkl_of = [&](int row) {
    return row >= 0 && static_cast<std::size_t>(row) < table.size() ? table[static_cast<std::size_t>(row)].H_Eff
                                                                     : std::array<float, 3>{};
  };
  if (!value_pass_ready(m, pattern, phase, c)) {
    for (std::size_t i = 0; i < rows.size(); ++i)
      F2[i] = Sf_Nuclear(m, pattern, rows[i], phase, hkl_of(rows[i]), s2[i], friedel_mean, {}, &c).F2;
    return;
  }
  const auto p = static_cast<std::size_t>(phase - 1);
  const auto& pv = c.Values[p];
  const auto& atoms = c.Atoms[p];
  const auto nat = static_cast<std::size_t>(std::max(0, pv.Nat));
  // The kept rows (the others through the full kernel at once), then atom by
  // atom over them, then each row's sums: each row's operations as apart.
  thread_local std::vector<std::uint32_t> kept, from;
  kept.clear();
  bool all_after = true;  // every kept row computed in the pass before
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = rows[i];
    const std::array<float, 3> hkl = hkl_of(row);
    const bool in = row >= 0 && static_cast<std::size_t>(row) < c.Rows.size() && static_cast<std::size_t>(row) < table.size();
    const auto* e = in ? &c.Rows[static_cast<std::size_t>(row)] : nullptr;
    if (e && kept_as_such(*e, phase, hkl, s2[i], friedel_mean, nat)) {
      kept.push_back(static_cast<std::uint32_t>(i));
      all_after = all_after && e->Done + 1 == c.Pass;
    } else {
      F2[i] = Sf_Nuclear(m, pattern, row, phase, hkl, s2[i], friedel_mean, {}, &c).F2;
    }
  }
  from.resize(kept.size());
  for (std::size_t j = 0; j < kept.size(); ++j) {
    auto& e = c.Rows[static_cast<std::size_t>(rows[kept[j]])];
    e.In_A = table[static_cast<std::size_t>(rows[kept[j]])].ASFA, e.In_B = table[static_cast<std::size_t>(rows[kept[j]])].BSFA;
    from[j] = fresh_prefix(e, nat) ? 0u : static_cast<std::uint32_t>(nat);
  }
  const auto& changed = c.Changed[p];
  const std::size_t visits = all_after ? changed.size() : nat;
  for (std::size_t v = 0; v < visits; ++v) {
    const std::size_t k = all_after ? changed[v] : v;
    const auto& a = atoms[k];
    for (std::size_t j = 0; j < kept.size(); ++j) {
      const std::size_t i = kept[j];
      if (form_atom(m, pattern, s2[i], pv, c.Rows[static_cast<std::size_t>(rows[i])], nat, k, a))
        from[j] = std::min(from[j], static_cast<std::uint32_t>(k));
    }
  }
  for (std::size_t j = 0; j < kept.size(); ++j) {
    const std::size_t i = kept[j];
    const auto row = static_cast<std::size_t>(rows[i]);
    auto& e = c.Rows[row];
    Run_Model::Reflection_Row* r = &table[row];
    e.Out = sum_row(r, friedel_mean, c.Writes_Phase, e, pv, nat, from[j], true);
    e.Asfa = r->ASFA, e.Bsfa = r->BSFA, e.Fhasen = r->FHASEN;
    e.Done = c.Pass;
    F2[i] = e.Out.F2;
  }
}

Nuclear_Parts Sf_Nuclear(Control_File_Model& m, int pattern, int row, int phase, const std::array<float, 3>& hkl,
                         float s2, bool friedel_mean, std::span<float> deriv, Nuclear_Cache* kept) {
  const auto p = static_cast<std::size_t>(phase - 1);
  if (kept && deriv.empty() && row >= 0 && static_cast<std::size_t>(row) < kept->Rows.size() &&
      value_pass_ready(m, pattern, phase, *kept))
    if (const auto* out = kept_row(m, pattern, row, phase, hkl, s2, friedel_mean, *kept, p,
                                   m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows))
      return *out;
  Run_Model::Reflection_Row* r = row_record(m, pattern, row);
  // Mode phases and objects: their positions and shapes are not in the atoms' keys.
  if (!kept || !r || static_cast<std::size_t>(row) >= kept->Rows.size() || phase < 1 || p >= kept->Same.size() ||
      p >= kept->Plain.size() || !kept->Plain[p] || p >= kept->Values.size() || p >= kept->Atoms.size() ||
      !all_zero(deriv))
    return sf_direct(m, pattern, row, phase, hkl, s2, friedel_mean, deriv);
  auto& e = kept->Rows[static_cast<std::size_t>(row)];
  const auto& pv = kept->Values[p];
  const auto& atoms = kept->Atoms[p];
  const bool read = pv.Reads;
  const auto nat = static_cast<std::size_t>(std::max(0, pv.Nat));
  const bool same_row = kept->Same[p] && e.Valid && e.Phase == phase && e.H == hkl && e.S2 == s2 && e.Ver.size() == nat &&
                        atoms.size() == nat;
  // A row computed in the pass before: only the atoms changed since may have moved.
  const std::vector<std::size_t>* changed =
      same_row && e.Done + 1 == kept->Pass && p < kept->Changed.size() ? &kept->Changed[p] : nullptr;
  if (same_row && e.Friedel == friedel_mean && e.dF2.size() == deriv.size() &&
      (!read || (e.In_A == r->ASFA && e.In_B == r->BSFA)) && row_current(e, atoms, changed)) {
    // What the kernel would write into the row and the derivatives, as computed.
    if (!read) r->ASFA = e.Asfa, r->BSFA = e.Bsfa;
    if (writes_phase(m, pattern)) r->FHASEN = e.Fhasen;
    std::copy(e.dF2.begin(), e.dF2.end(), deriv.begin());
    e.Done = kept->Pass;
    return e.Out;
  }
  // The atoms that did not change keep their parts (values only).
  const bool parts = kept->Keep_Parts;
  const bool reuse = parts && same_row && e.Parts.size() == nat;
  e.Valid = false;
  e.In_A = r->ASFA, e.In_B = r->BSFA;
  if (!parts) e.Parts.clear();
  if (!same_row || !kept->Keep_Ops) e.Ops.clear();
  const bool values = reuse && !e.Ops.empty() && deriv.empty() && static_cast<int>(m.Scattering.Atom.size()) >= pattern;
  if (values) {
    e.Out = sf_kept(m, pattern, r, s2, friedel_mean, kept->Writes_Phase, e, changed, pv, atoms.data(), false);
  } else {
    // The atoms whose parts the row holds for their versions now.
    thread_local std::vector<char> ok;
    if (reuse) {
      ok.assign(nat, 0);
      for (std::size_t k = 0; k < nat; ++k)
        ok[k] = static_cast<char>((e.Ver[k].Form == atoms[k].Form ? Nuclear_Cache::Form_Same : 0) |
                                  (e.Ver[k].Rest == atoms[k].Rest ? Nuclear_Cache::Rest_Same : 0));
    }
    e.Prefix.clear();  // the parts come from the full kernel
    e.Out = sf_direct(m, pattern, row, phase, hkl, s2, friedel_mean, deriv, parts ? &e.Parts : nullptr,
                      reuse ? &ok : nullptr, kept->Keep_Ops ? &e.Ops : nullptr);
  }
  e.Asfa = r->ASFA, e.Bsfa = r->BSFA, e.Fhasen = r->FHASEN;
  if (!deriv.empty() || !e.dF2.empty()) e.dF2.assign(deriv.begin(), deriv.end());
  e.Phase = phase, e.H = hkl, e.S2 = s2, e.Friedel = friedel_mean;
  if (!values) {  // (sf_kept sets the versions as it goes)
    e.Ver.resize(nat);
    for (std::size_t k = 0; k < nat && k < atoms.size(); ++k) e.Ver[k] = {atoms[k].Form, atoms[k].Rest, 0, 0.0f, 0.0f};
  }
  e.Valid = true;
  e.Done = kept->Pass;
  return e.Out;
}

}  // namespace Structure_Kernels
