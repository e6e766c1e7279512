// The passes of the 3-D transform in the baseline instruction set.
#define TELK_FFT3_AXIS Transform_Axis_Narrow
#include "lib/maths/fft/fft_3d_passes.inc"
