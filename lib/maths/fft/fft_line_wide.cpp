// The line passes on vectors of four complex values; this file alone is
// built for AVX2 and only called where the CPU has it.
#define TELK_FFT_LANES 4
#define TELK_FFT_RUN_PASSES Run_Passes_Wide
#include "lib/maths/fft/fft_line_kernels.inc"
