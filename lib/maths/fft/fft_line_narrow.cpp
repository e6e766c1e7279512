// The line passes on vectors of two complex values (SSE2, every x86-64).
#define TELK_FFT_LANES 2
#define TELK_FFT_RUN_PASSES Run_Passes_Narrow
#include "lib/maths/fft/fft_line_kernels.inc"
