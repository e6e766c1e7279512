"""The C library's arccos and cosine element by element, as the programs call
them: numpy's float32 and float64 kernels take vector paths on some
processors whose last bits differ, which moves points across a bin edge."""
import ctypes
import ctypes.util
import math

import numpy as np

_LIBM = ctypes.CDLL(ctypes.util.find_library("m"))
_LIBM.acosf.restype = ctypes.c_float
_LIBM.acosf.argtypes = [ctypes.c_float]


def acosf(x):
    """Single-precision arccos of each element."""
    a = np.asarray(x, np.float32)
    return np.fromiter((_LIBM.acosf(float(v)) for v in a.ravel()), np.float32, a.size).reshape(a.shape)


def cos(x):
    """Double cosine of each element."""
    a = np.asarray(x, np.float64)
    return np.fromiter((math.cos(v) for v in a.ravel()), np.float64, a.size).reshape(a.shape)
