#include "editor/sections/field_checks.h"

#include <cmath>
#include <map>
#include <sstream>

#include "editor/app/ovrin_window.h"
#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"

namespace Ovrin {
namespace {

// The last text put into each real field and the value it stands for.
struct Shown_Real {
  std::string text;
  double value = 0;
};
std::map<int, Shown_Real>& shown_reals() {
  static std::map<int, Shown_Real> shown;
  return shown;
}

std::string number_text(double v) {
  if (v == std::floor(v) && std::abs(v) < 1e9) return std::to_string(static_cast<long long>(v));
  std::ostringstream o;
  o << v;
  return o.str();
}

bool refuse(int field, const std::string& name, double min, double max) {
  std::string shown;
  wkit::WDialogGetString(field, shown);
  wkit::take_dialog_error();
  Error_Box(name + " must be a number " + Range_Text(min, max) + " (not \"" + shown + "\"): nothing is stored");
  return false;
}

}  // namespace

std::string Range_Text(double min, double max) {
  if (std::isinf(min) && std::isinf(max)) return "(any value)";
  return "from " + number_text(min) + " to " + number_text(max);
}

void Put_Real_Field(int field, double value, const std::string& format) {
  wkit::WDialogPutReal(field, value, format);
  std::string text;
  wkit::WDialogGetString(field, text);
  shown_reals()[field] = {text, value};
}

bool Get_Real_Field(int field, const std::string& name, double min, double max, double& value) {
  std::string text;
  wkit::WDialogGetString(field, text);
  if (const auto it = shown_reals().find(field);
      it != shown_reals().end() && it->second.text == text && it->second.value >= min && it->second.value <= max) {
    value = it->second.value;
    return true;
  }
  double v = 0;
  wkit::take_dialog_error();
  if (!wkit::WDialogGetReal(field, v) || !std::isfinite(v) || v < min || v > max) return refuse(field, name, min, max);
  value = v;
  return true;
}

bool Get_Integer_Field(int field, const std::string& name, int min, int max, int& value) {
  int v = 0;
  wkit::take_dialog_error();
  if (!wkit::WDialogGetInteger(field, v) || v < min || v > max) return refuse(field, name, min, max);
  value = v;
  return true;
}

}  // namespace Ovrin
