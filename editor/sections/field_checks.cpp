#include "editor/sections/field_checks.h"

#include <cmath>

#include "editor/app/ovrin_window.h"
#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"

namespace Ovrin {
namespace {

std::string number_text(double v) {
  if (v == std::floor(v) && std::abs(v) < 1e9) return std::to_string(static_cast<long long>(v));
  std::string s = fortran_io::write_G(v, 14, 6);
  const auto a = s.find_first_not_of(' ');
  s = a == std::string::npos ? s : s.substr(a);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool refuse(int field, const std::string &name, double min, double max) {
  std::string shown;
  wkit::WDialogGetString(field, shown);
  wkit::take_dialog_error();
  Error_Box(name + " must be a number " + Range_Text(min, max) + " (not \"" + shown + "\"): nothing is stored");
  return false;
}

}  // namespace

std::string Range_Text(double min, double max) { return "from " + number_text(min) + " to " + number_text(max); }

bool Get_Real_Field(int field, const std::string &name, double min, double max, double &value) {
  double v = 0;
  wkit::take_dialog_error();
  if (!wkit::WDialogGetReal(field, v) || !std::isfinite(v) || v < min || v > max) return refuse(field, name, min, max);
  value = v;
  return true;
}

bool Get_Integer_Field(int field, const std::string &name, int min, int max, int &value) {
  int v = 0;
  wkit::take_dialog_error();
  if (!wkit::WDialogGetInteger(field, v) || v < min || v > max) return refuse(field, name, min, max);
  value = v;
  return true;
}

}  // namespace Ovrin
