"""The time-of-flight peak function of cardomex's fit written in numpy, for
the reference tests."""
import numpy as np
import scipy.special as sp


def b2b_gauss(dt, alpha, beta, s2):
    """Unit-area back-to-back exponentials convolved with a Gaussian of variance s2."""
    n = alpha * beta / (2 * (alpha + beta))
    r = np.sqrt(2 * s2)
    u = 0.5 * alpha * (alpha * s2 + 2 * dt)
    y = (alpha * s2 + dt) / r
    v = 0.5 * beta * (beta * s2 - 2 * dt)
    w = (beta * s2 - dt) / r
    def term(a, z):  # exp(a) erfc(z) without overflow on either side
        return np.where(z >= 0, np.exp(a - np.square(np.maximum(z, 0))) * sp.erfcx(np.maximum(z, 0)),
                        np.exp(a) * sp.erfc(np.minimum(z, 0)))
    return n * (term(u, y) + term(v, w))
