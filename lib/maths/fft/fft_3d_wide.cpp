// The passes of the 3-D transform; this file alone is built for AVX2 and
// only called where the CPU has it.
#define TELK_FFT3_AXIS Transform_Axis_Wide
#include "lib/maths/fft/fft_3d_passes.inc"
