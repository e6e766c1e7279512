// Fortran format engine, output: the first line is the format, the rest the
// values written through it (numbers as doubles, floats and integers, texts).
#include <cmath>

#include "lib/maths/strings/fortran_io.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string fmt;
  std::string rest;
  fuzz_input::split_first(data, size, fmt, rest);
  const fortran_io::Format f = fortran_io::Format::parse(fmt);
  if (!f.ok()) return 0;
  std::vector<fortran_io::Value> values;
  double x = 0.0;
  for (char c : rest.substr(0, 64)) {
    x = x * 1.7 + static_cast<unsigned char>(c) - 100.0;
    switch (static_cast<unsigned char>(c) % 4) {
      case 0: values.emplace_back(x); break;
      case 1: values.emplace_back(static_cast<float>(x)); break;
      case 2: values.emplace_back(static_cast<long long>(std::fabs(x) < 1.0e15 ? x * 1000.0 : 0.0)); break;
      default: values.emplace_back(std::string(1, c)); break;
    }
  }
  (void)f.write(values);
  return 0;
}
