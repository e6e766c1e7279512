// libFuzzer entry of the numor decoders: any input must decode or fail with
// a message, never crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/io/instrument_data/instrument_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string out, message;
  const bool ok = TELK_Instrument_Data::Decompress_Numor_Data({data, size}, out, message);
  if (!ok && (message.empty() || !out.empty())) __builtin_trap();
  return 0;
}
