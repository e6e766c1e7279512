// What bench_instrument_data times, written out for compare.py's checks:
//   check_instrument_data read NUMOR OUT    the SL1 numor's counts, frame after
//                                           frame, one integer a line
//   check_instrument_data decode FILE OUT   the decoded bytes of a .Z or .gz file
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "lib/io/instrument_data/instrument_data.h"

using namespace TELK_Instrument_Data;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s read|decode FILE OUT\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[3], "wb");
  if (!out) {
    std::perror(argv[3]);
    return 1;
  }
  if (std::strcmp(argv[1], "read") == 0) {
    SXTAL_Numor_Type n;
    Read_SXTAL_Numor(argv[2], "SL1", n);
    if (Err_Instrument_Data) {
      std::fprintf(stderr, "%s\n", Err_Instrument_Data_Mess.c_str());
      return 1;
    }
    for (int f = 0; f < n.Counts.cols(); ++f)
      for (int i = 0; i < n.Counts.rows(); ++i) std::fprintf(out, "%.0f\n", static_cast<double>(n.Counts(i, f)));
  } else {
    std::ifstream in(argv[2], std::ios::binary);
    const std::string z((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text, msg;
    if (!Decompress_Numor_Data({reinterpret_cast<const std::uint8_t*>(z.data()), z.size()}, text, msg)) {
      std::fprintf(stderr, "%s\n", msg.c_str());
      return 1;
    }
    std::fwrite(text.data(), 1, text.size(), out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
