// Fortran format engine, input: the first line is the format, the rest the
// records read through it; the same records also read list-directed.
#include "lib/maths/strings/fortran_io.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string fmt;
  std::string rest;
  fuzz_input::split_first(data, size, fmt, rest);
  const auto records = fuzz_input::lines(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
  int i1 = 0;
  long long i2 = 0;
  float f1 = 0.0f;
  double d1 = 0.0;
  double d2 = 0.0;
  std::string s1;
  bool b1 = false;
  const std::vector<fortran_io::Target> targets{&i1, &f1, &d1, &s1, &i2, &d2, &b1};
  const fortran_io::Format f = fortran_io::Format::parse(fmt);
  if (f.ok()) (void)f.read(records, targets);
  for (const auto& r : records) (void)fortran_io::read_list(r, targets);
  for (const auto& r : records) {
    long long v = 0;
    double dv = 0.0;
    (void)fortran_io::read_I(r, v);
    (void)fortran_io::read_F(r, 3, dv);
  }
  return 0;
}
