"""What the compare scripts of the profile benchmarks share: our calculated
pattern from a benchmark binary and the Rwp between two patterns."""
import os
import subprocess
import tempfile

import numpy as np


def ours_pattern(binary):
    """The (x, y) columns that `binary --pattern FILE` writes."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "pattern.txt")
        subprocess.run([binary, "--pattern", path], check=True)
        return np.loadtxt(path)


def rwp_between(yc, y):
    """Rwp of pattern y against ours (yc) after one fitted scale."""
    wt = 1.0 / np.maximum(y, 1e-3 * y.max())
    scale = np.sum(wt * y * yc) / np.sum(wt * yc * yc)
    return float(np.sqrt(np.sum(wt * (y - scale * yc) ** 2) / np.sum(wt * y * y)))
