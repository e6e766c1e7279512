// Pattern-file readers of the laboratory exports: the first byte chooses the
// reader, the rest is the file text.
#include <vector>

#include "lib/io/pattern_files/pattern_files.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace PF = TELK_Pattern_Files;
  // The selector byte must exist; an input of one byte goes on with an empty text.
  if (size < 1) return 0;
  PF::Pattern_Unit unit(fuzz_input::text(data + 1, size - 1));
  PF::Diffraction_Pattern pat;
  // The remainder gives every byte value a reader: 48 gives 8, the XRDML one, and 13 gives 3.
  switch (data[0] % 10) {
    case 0: PF::Read_Pattern_CPI(unit, pat); break;
    case 1: PF::Read_Pattern_Rigaku_Txt(unit, pat); break;
    case 2: PF::Read_Pattern_Rigaku_Asc(unit, pat); break;
    // This reader fills a list of patterns, so pat stays as it was made.
    case 3: {
      std::vector<PF::Diffraction_Pattern> banks;
      PF::Read_Normalised_Banks(unit, banks);
      break;
    }
    case 4: PF::Read_Pattern_Socabim(unit, pat); break;
    case 5: PF::Read_Pattern_UDF(unit, pat); break;
    case 6: PF::Read_Pattern_CSV(unit, pat); break;
    case 7: PF::Read_Pattern_JCP(unit, pat); break;
    case 8: PF::Read_Pattern_XRDML(unit, pat); break;
    // Only remainder 9 comes here.
    default: PF::Read_Pattern_GSAS(unit, pat); break;
  }
  return 0;
}
