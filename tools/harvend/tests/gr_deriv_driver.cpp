// Calculate_Gr_Deriv on an input file, for the reference scripts.
// Arguments: the input file's code (code.tkr) and, optionally, Qmax to turn
// the termination on.  Output: "r G" of pattern 1, one point a line.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "lib/maths/strings/fortran_io.h"
#include "tools/harvend/model/pdf_model.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: gr_deriv_driver code [qmax]\n";
    return 2;
  }
  Harvend::Run r;
  std::ostringstream console;
  r.Out = &console;
  try {
    if (!Harvend::Read_Pdf_Tkr_File(r, argv[1], "TKR")) {
      std::cerr << console.str() << "cannot read " << argv[1] << ".tkr\n";
      return 1;
    }
  } catch (const Harvend::Harvend_Stop& s) {
    std::cerr << s.Message << '\n';
    return 1;
  }
  Harvend::Set_Pair_Weights(r.M);
  Harvend::PDF_Pattern& p = r.M.Pattern[0];
  const int n = static_cast<int>(fortran_io::nint((p.Rmax - p.Rmin) / p.Dr)) + 1;
  Harvend::Allocate_PDF_Pattern(p, n);
  for (int i = 0; i < n; ++i) p.R[static_cast<std::size_t>(i)] = p.Rmin + static_cast<float>(i) * p.Dr;
  if (argc > 2) {
    p.Qmax = std::stof(argv[2]);
    p.Use_Qmax = true;
  }
  Harvend::Calculate_Gr_Deriv(r.M);
  for (int i = 0; i < n; ++i) std::printf("%.7f %.9g\n", p.R[static_cast<std::size_t>(i)], p.Gcalc[static_cast<std::size_t>(i)]);
  return 0;
}
