// TELK_Scattering_Chemical_Tables: filling, freeing and looking up the tables.
#include "lib/crystal/chem_tables/chem_tables.h"

#include <algorithm>

#include "lib/crystal/chem_tables/chem_tables_data.h"
#include "lib/maths/strings/string_utilities.h"

namespace TELK_Scattering_Chemical_Tables {

using TELK_String_Utilities::L_Case;
using TELK_String_Utilities::U_Case;

// The tables start empty, are filled by the Set functions and are emptied by the Remove functions.
// Chem_Info is also filled on demand by find_row; the others need their Set call before use.
std::vector<Chem_Info_Type> Chem_Info;
std::vector<Anomalous_Disp_Type> Anomalous_Disp;
std::vector<Mag_Form_Coeff_Type> Mag_Form_J0;
std::vector<Mag_Form_Coeff_Type> Mag_Form_J2;
std::vector<Mag_Form_Coeff_Type> Mag_Form_J4;
std::vector<Mag_Form_Coeff_Type> Mag_Form_J6;
std::vector<Xray_Form_Type> Xray_Form;

// Constant rows that need no Set call and are not touched by the Remove functions.
const std::array<Tube_Target_Type, 7> Tube_Targets = {{
    {"CR", {2.28988f, 2.29428f}, 2.0848f},
    {"FE", {1.93631f, 1.94043f}, 1.7565f},
    {"CU", {1.54059f, 1.54431f}, 1.3922f},
    {"MO", {0.70932f, 0.7136f}, 0.63225f},
    {"AG", {0.55942f, 0.5638f}, 0.49708f},
    {"CO", {1.78919f, 1.79321f}, 1.62083f},
    {"NI", {1.65805f, 1.66199f}, 1.50017f},
}};

namespace {

template <class T>
void free_table(std::vector<T>& table) {
  // Swapping with an empty temporary hands the storage over to be freed at once, whereas clear()
  // would keep the capacity. An empty table passes through unchanged.
  std::vector<T>().swap(table);
}

// The length is deduced from the built-in array, so a row whose length differs from the target
// field fails to compile.
template <class T, std::size_t N>
std::array<T, N> to_array(const T (&v)[N]) {
  std::array<T, N> out{};
  std::copy(v, v + N, out.begin());
  return out;
}

// The first two characters of a symbol, blank-padded.
std::string two_chars(const std::string& text) {
  // The cut and the padding give a key of exactly two characters: "Fe1" gives "Fe", "O" gives "O "
  // and an empty text gives two blanks.
  std::string s = text.substr(0, std::min<std::size_t>(2, text.size()));
  s.resize(2, ' ');
  return s;
}

// Keeps whatever stands in the second place, so "O-2" gives "O-" here while letter_key gives "O ".
// A one-letter element must come alone or followed by a blank.
std::string plain_key(const std::string& symbol) { return U_Case(two_chars(symbol)); }

std::string letter_key(const std::string& symbol) {
  std::string key = plain_key(symbol);
  // The range test relies on plain_key having raised the case first; a small letter would be
  // blanked, and "Fe" would turn into "F ".
  if (key[1] < 'A' || key[1] > 'Z') key[1] = ' ';
  return key;
}

// First row whose symbol equals the key in both characters; nullptr if none.
const Chem_Info_Type* find_row(const std::string& key) {
  // The first lookup builds the table, also after Remove_Chem_Info. The returned pointer refers
  // into Chem_Info and is valid until the table is freed.
  if (Chem_Info.empty()) Set_Chem_Info();
  for (const Chem_Info_Type& row : Chem_Info)
    if (row.Symbol == key) return &row;
  return nullptr;
}

// The default is written before the search, so value is set on both paths. The pointer to member
// selects the column, which lets one function serve all the float properties.
template <class Field>
void look_up(const std::string& key, float not_found, Field field, float& value) {
  value = not_found;
  if (const Chem_Info_Type* row = find_row(key)) value = row->*field;
}

void fill_mag(std::vector<Mag_Form_Coeff_Type>& table, const detail::Mag_Row* rows, int n) {
  // Memory is allocated just for an empty table; a filled one is overwritten in place. It must
  // then have n rows already, which holds because each table is paired with its own count.
  if (table.empty()) table.resize(n);
  for (int i = 0; i < n; ++i) {
    table[i].Code = rows[i].Code;
    table[i].Coeffs = to_array(rows[i].Coeffs);
  }
}

}  // namespace

// ---- Element table

void Set_Chem_Info() {
  // Calling this again restores the generated values without moving the rows, so pointers from
  // find_row survive a refill.
  if (Chem_Info.empty()) Chem_Info.resize(Num_Chem_Info);
  for (int i = 0; i < Num_Chem_Info; ++i) {
    const detail::Chem_Row& r = detail::Chem_Rows[i];
    Chem_Info_Type& e = Chem_Info[i];
    e.Symbol = r.Symbol;
    e.Name = r.Name;
    e.Z = r.Z;
    e.Atomic_Mass = r.Atomic_Mass;
    e.Covalent_Radius = r.Covalent_Radius;
    e.Waals_Radius = r.Waals_Radius;
    e.Atomic_Volume = r.Atomic_Volume;
    e.Oxidation_States = to_array(r.Oxidation_States);
    e.Ionic_Radii = to_array(r.Ionic_Radii);
    e.Fermi_Length = r.Fermi_Length;
    e.Incoherent_Xsection = r.Incoherent_Xsection;
    e.Absorption_Xsection = r.Absorption_Xsection;
  }
}

void Remove_Chem_Info() { free_table(Chem_Info); }

void Get_Atomic_Mass(const std::string& symbol, float& mass) {
  // Uses plain_key, unlike the radius and cross-section lookups, so a charge directly after a
  // one-letter symbol stays in the key.
  look_up(plain_key(symbol), 0.0f, &Chem_Info_Type::Atomic_Mass, mass);
}

void Get_Atomic_Volume(const std::string& symbol, float& volume) {
  look_up(plain_key(symbol), 0.0f, &Chem_Info_Type::Atomic_Volume, volume);
}

void Get_Covalent_Radius(const std::string& symbol, float& radius) {
  // An unknown symbol gets 1.4, not 0, so callers cannot recognise a failed lookup by a zero
  // radius.
  look_up(letter_key(symbol), 1.4f, &Chem_Info_Type::Covalent_Radius, radius);
}

void Get_Scattering_Length(const std::string& symbol, float& b) {
  look_up(letter_key(symbol), 0.0f, &Chem_Info_Type::Fermi_Length, b);
}

void Get_Fermi_Length(const std::string& symbol, float& b) { Get_Scattering_Length(symbol, b); }

void Get_Incoherent_Xsection(const std::string& symbol, float& u) {
  look_up(letter_key(symbol), 0.0f, &Chem_Info_Type::Incoherent_Xsection, u);
}

void Get_Absorption_Xsection(const std::string& symbol, float& u) {
  look_up(letter_key(symbol), 0.0f, &Chem_Info_Type::Absorption_Xsection, u);
}

// Gives 0 when the symbol is unknown, when the state is 0 or when the state is not listed for the
// element. For "FE" and 3 it finds the slot whose oxidation state is 3 and returns the radius in
// the same slot.
void Get_Ionic_Radius(const std::string& symbol, int state, float& radius) {
  radius = 0.0f;
  const Chem_Info_Type* row = find_row(letter_key(symbol));
  // State 0 leaves before the search, so a slot that holds 0 is never taken for a match.
  if (row == nullptr || state == 0) return;
  for (int k = 0; k < 5; ++k) {
    if (row->Oxidation_States[k] == state) {
      radius = row->Ionic_Radii[k];
      return;
    }
  }
}

// Turns an atom label into a symbol with a capital and a small letter: " FE1" gives "Fe" and "O1"
// gives "O ". An unknown symbol is still returned, but *z then keeps its old value, so the caller
// should set it beforehand.
void Get_Chem_Symbol(const std::string& label, std::string& symbol, int* z) {
  const std::size_t first = label.find_first_not_of(' ');
  std::string sym = two_chars(first == std::string::npos ? std::string() : label.substr(first));
  static const std::string strip = "1234567890+-.";
  // Digits, signs and points are removed from the second place; other characters stay, so a label
  // such as "Ow" becomes the symbol "Ow".
  if (strip.find(sym[1]) != std::string::npos) sym[1] = ' ';
  sym = U_Case(sym);
  sym[1] = L_Case(sym.substr(1, 1))[0];
  symbol = sym;
  // Without z no lookup takes place, so the element table is not built for it.
  if (z == nullptr) return;
  // The table holds upper-case symbols, hence the conversion back before the search.
  if (const Chem_Info_Type* row = find_row(U_Case(two_chars(symbol)))) *z = row->Z;
}

// ---- Anomalous dispersion

void Set_Anomalous_Info() {
  if (Anomalous_Disp.empty()) Anomalous_Disp.resize(Num_Anomalous_Disp);
  for (int i = 0; i < Num_Anomalous_Disp; ++i) {
    Anomalous_Disp[i].Symbol = detail::Disp_Rows[i].Symbol;
    Anomalous_Disp[i].Disp_Real = to_array(detail::Disp_Rows[i].Disp_Real);
    Anomalous_Disp[i].Disp_Imag = to_array(detail::Disp_Rows[i].Disp_Imag);
  }
}

void Remove_Anomalous_Info() { free_table(Anomalous_Disp); }

// ---- Magnetic form factors

void Set_Magnetic_Form_Info() {
  // The four orders have separate row counts, and each call has to pair a table with its own rows
  // and count.
  fill_mag(Mag_Form_J0, detail::Mag_J0_Rows, Num_Mag_Form_J0);
  fill_mag(Mag_Form_J2, detail::Mag_J2_Rows, Num_Mag_Form_J2);
  fill_mag(Mag_Form_J4, detail::Mag_J4_Rows, Num_Mag_Form_J4);
  fill_mag(Mag_Form_J6, detail::Mag_J6_Rows, Num_Mag_Form_J6);
}

void Remove_Magnetic_Form_Info() {
  free_table(Mag_Form_J0);
  free_table(Mag_Form_J2);
  free_table(Mag_Form_J4);
  free_table(Mag_Form_J6);
}

// ---- X-ray form factors

void Set_Xray_Form_Info() {
  // As with the other tables, allocation happens once and later calls rewrite the same rows.
  if (Xray_Form.empty()) Xray_Form.resize(Num_Xray_Form);
  for (int i = 0; i < Num_Xray_Form; ++i) {
    const detail::Xray_Row& r = detail::Xray_Rows[i];
    Xray_Form[i].Symbol = r.Symbol;
    Xray_Form[i].Z = r.Z;
    Xray_Form[i].a = to_array(r.a);
    Xray_Form[i].b = to_array(r.b);
    Xray_Form[i].c = r.c;
  }
}

void Remove_Xray_Form_Info() { free_table(Xray_Form); }

}  // namespace TELK_Scattering_Chemical_Tables
