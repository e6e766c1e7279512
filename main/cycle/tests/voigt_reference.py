"""The Voigt function of the Gaussian and Lorentzian widths found for a
pseudo-Voigt of FWHM H must itself have a FWHM within 1% of H."""
import telk_reference as ref

np = ref.require("numpy")
special, optimize = ref.require("scipy.special", "scipy.optimize")

cases = [(h, eta) for h in (0.05, 0.3, 2.0) for eta in np.linspace(0.0, 1.0, 11)]
out = ref.run_driver([], stdin="".join(f"{h} {e}\n" for h, e in cases)).split("\n")
for (h, eta), line in zip(cases, out):
    hg, hl = (float(x) for x in line.split())
    # Near eta = 1 the breadth fit gives a Gaussian width a little below 0.
    ref.check(hg > -0.005 * h and hl >= 0.0, f"H {h} eta {eta}: widths {hg} {hl}")
    sigma = max(hg, 0.0) / (2.0 * np.sqrt(2.0 * np.log(2.0)))
    gamma = hl / 2.0
    peak = special.voigt_profile(0.0, sigma, gamma)
    half = optimize.brentq(lambda x: special.voigt_profile(x, sigma, gamma) - peak / 2, 0.0, 5 * h)
    ref.check(abs(2 * half - h) <= 0.01 * h, f"H {h} eta {eta}: Voigt FWHM {2 * half}")
ref.finish()
