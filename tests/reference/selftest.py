import telk_reference as ref

np = ref.require("numpy")
ref.check(np.allclose(np.fft.fft([1.0, 0.0, 0.0, 0.0]), [1, 1, 1, 1]), "numpy fft of a delta")
ref.finish()
