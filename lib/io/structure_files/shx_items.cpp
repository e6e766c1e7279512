// Item readers of SHELX .ins/.res files.
#include <algorithm>
#include <cmath>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/xtalfile_detail.h"
#include "lib/maths/strings/string_utilities.h"

namespace TELK_Structure_Files {

namespace su = TELK_String_Utilities;
using namespace detail;

namespace {

// Numbers of a keyword's line, with room for every word of the line.
int key_numbers(Lines lines, int& n_ini, int n_end, const std::string& key, std::vector<float>& v) {
  const int last = last_of(lines, n_end);
  std::size_t room = 1;
  for (int i = n_ini; i <= last; ++i) room = std::max(room, line_at(lines, i).size() / 2 + 1);
  v.assign(room, 0.0f);
  std::vector<int> iv(room, 0);
  int n = 0;
  su::Read_Key_Value(lines, n_ini, last, key, v, iv, n);
  return n;
}

}  // namespace

void Read_SHX_Titl(Lines lines, int& n_ini, int n_end, std::string& title) {
  title.clear();
  su::Read_Key_Str(lines, n_ini, last_of(lines, n_end), "TITL", title);
  title = trim(title);
}

void Read_SHX_Cell(Lines lines, int& n_ini, int n_end, std::array<float, 6>& cell, std::array<float, 6>* std,
                   float* wavelength, int* z) {
  cell = {};
  if (std) *std = {};
  if (wavelength) *wavelength = 0.0f;
  if (z) *z = 0;
  std::vector<float> v;
  if (key_numbers(lines, n_ini, n_end, "CELL", v) == 7) {
    if (wavelength) *wavelength = v[0];
    for (std::size_t k = 0; k < 6; ++k) cell[k] = v[k + 1];
  }
  if (key_numbers(lines, n_ini, n_end, "ZERR", v) == 7) {
    if (z && std::abs(v[0]) < 1.0e9f) *z = static_cast<int>(v[0]);
    if (std)
      for (std::size_t k = 0; k < 6; ++k) (*std)[k] = v[k + 1];
  }
}

void Read_SHX_Cont(Lines lines, int& n_ini, int n_end, int& n_species, std::vector<std::string>& species,
                   std::array<float, 15>* counts) {
  n_species = 0;
  for (auto& s : species) s.clear();
  if (counts) counts->fill(0.0f);
  std::string t;
  su::Read_Key_Str(lines, n_ini, last_of(lines, n_end), "SFAC", t);
  if (!is_blank(t)) {
    const std::vector<std::string> words = text::words_of(t);
    const int nw = static_cast<int>(words.size());
    if (species.size() < static_cast<std::size_t>(nw)) species.resize(static_cast<std::size_t>(nw));
    for (int k = 0; k < nw; ++k) species[static_cast<std::size_t>(k)] = words[static_cast<std::size_t>(k)];
    n_species = nw;
  }
  if (counts) {
    std::array<float, 15> v{};
    std::array<int, 15> iv{};
    int n = 0;
    su::Read_Key_Value(lines, n_ini, last_of(lines, n_end), "UNIT", v, iv, n);
    if (n >= 1) *counts = v;
  }
}

void Read_SHX_Fvar(Lines lines, int& n_ini, int n_end, int& n_fvar, std::vector<float>& fvar) {
  n_fvar = 1;
  fvar.assign(15, 1.0f);
  std::vector<float> v;
  const int n = key_numbers(lines, n_ini, n_end, "FVAR", v);
  if (n >= 1) {
    n_fvar = n;
    fvar.assign(std::max<std::size_t>(15, static_cast<std::size_t>(n)), 0.0f);
    for (int k = 0; k < n; ++k) fvar[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(k)];
  }
}

void Read_SHX_Latt(Lines lines, int& n_ini, int n_end, int& latt) {
  latt = 1;
  std::array<float, 2> v{};
  std::array<int, 2> iv{};
  int n = 0;
  su::Read_Key_Value(lines, n_ini, last_of(lines, n_end), "LATT", v, iv, n);
  if (n == 1) latt = iv[0];
}

void Read_SHX_Symm(Lines lines, int& n_ini, int n_end, int& n_oper, std::vector<std::string>& oper) {
  n_oper = 0;
  for (auto& o : oper) o.clear();
  const int last = last_of(lines, n_end);
  while (n_ini <= last) {
    int i = n_ini;
    std::string t;
    su::Read_Key_Str(lines, i, last, "SYMM", t);
    const std::string l = upper(line_at(lines, i));
    if (l.find("SYMM") == std::string::npos || strip(l)[0] == '!') break;
    if (oper.size() <= static_cast<std::size_t>(n_oper)) oper.resize(static_cast<std::size_t>(n_oper) + 1);
    oper[static_cast<std::size_t>(n_oper++)] = trim(t).substr(0, 80);
    n_ini = i + 1;
  }
}

float Decode_SHX_Occupancy(float c, int n_fvar, std::span<const float> fvar) {
  const int nf = std::min<int>(n_fvar, static_cast<int>(fvar.size()));
  if (c >= -10.0f && c <= 10.0f) return c;
  const float a = c > 0.0f ? c : -c;
  for (int k = 2; k <= nf; ++k) {
    if (a > 10.0f * static_cast<float>(k) && a < 10.0f * static_cast<float>(k + 1)) {
      const float f = fvar[static_cast<std::size_t>(k - 1)];
      return c > 0.0f ? (a - 10.0f * static_cast<float>(k)) * f : (a - 10.0f * static_cast<float>(k)) * (1.0f - f);
    }
  }
  return c > 0.0f ? c - 10.0f : c;
}

}  // namespace TELK_Structure_Files
