// The pair-distribution input (.tkr with PATTERN_n and PHASE_n blocks), its
// lsq_conditions block and its refinement codes.
#include <sstream>

#include "tests/fuzz/fuzz_input.h"
#include "tools/harvend/model/pdf_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_input::write_scratch(data, size, "fz.tkr");
  std::ostringstream out;
  std::istringstream in;
  Harvend::Run r;
  r.Out = &out;
  r.In = &in;
  r.Code = "fz";
  try {
    if (!Harvend::Read_Pdf_Tkr_File(r, "fz", "TKR")) return 0;
    Harvend::Fit_Conditions cond;
    std::string info;
    Harvend::Read_Fit_Conditions(r.M.Tkr_Lines, cond, info);
  } catch (const Harvend::Harvend_Stop&) {
  }
  return 0;
}
