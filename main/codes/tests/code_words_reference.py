"""Decoding and encoding of code words in single precision against numpy
float32: the examples of the code rules and random words."""
import random

import telk_reference as ref

np = ref.require("numpy")
f32 = np.float32

words = [11.0, -21.5, 0.5, 10.0, 99.99, 21.3, -10.0, 5009.99, 0.0, -0.0005, 123.456]
rng = random.Random(11)
words += [rng.choice([-1, 1]) * rng.uniform(0, 5010) for _ in range(2000)]
words = [f32(w) for w in words]
out = ref.run_driver([], stdin="".join("%.9g\n" % float(w) for w in words)).splitlines()
ref.check(len(out) == len(words), "one answer per word")
for w, line in zip(words, out):
    n, mult, enc, enc_aut = line.split()
    a = np.abs(w)
    num = int(f32(a / f32(10.0)))
    s = f32(-1.0) if w < 0 else f32(1.0)
    m = f32(f32(a - f32(10.0) * f32(num)) * s)
    ref.check(int(n) == num, f"{w!r}: number {n}, numpy {num}")
    ref.check(f32(float(mult)) == m, f"{w!r}: multiplier {mult}, numpy {m!r}")
    se = f32(-1.0) if m < 0 else f32(1.0)
    e = f32(f32(f32(10 * num) + np.abs(m)) * se)
    ref.check(f32(float(enc)) == (e if num != 0 else f32(0.0)), f"{w!r}: encoded {enc}, numpy {e!r}")
    ref.check(f32(float(enc_aut)) == e, f"{w!r}: encoded under Aut {enc_aut}, numpy {e!r}")
# The example of the rules: 21.3 gives the multiplier 1.2999992.
ref.check(abs(float(out[5].split()[1]) - 1.2999992) < 1e-7, "21.3 gives 1.2999992")
ref.finish()
