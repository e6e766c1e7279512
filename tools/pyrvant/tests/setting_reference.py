"""One setting string means one setting in pyrvant and quantrel: the Wyckoff
positions and moments that each lists in a new setting are orbits of
spglib's magnetic database operators transformed by the (P,p) convention of
International Tables, W' = P^-1 W P, w' = P^-1 (w + W p - p), moments
m' = theta det(W') W' m.  pyrvant's inverse answer with the inverse string
gives the same orbits as the direct one.
Arguments: quantrel's test driver."""
import os
import re
import subprocess
import tempfile
from fractions import Fraction

import telk_reference as ref

np, spglib = ref.require("numpy", "spglib")
PYRVANT = ref.driver()
QUANTREL = ref.args()[0]
MARK = "The operators are transformed from the standard setting to:"

# BNS number and setting.
CASES = [("62.448", "b,c,a;0,0,1/2"), ("14.79", "a+c,b,-a;1/4,0,1/2"), ("11.54", "-a,c,b;0,1/4,0"),
         ("62.448", "a,b,a+c;1/4,1/8,0")]  # operators longer than the listing's 35 columns
UNI = {spglib.get_magnetic_spacegroup_type(u)["bns_number"]: u for u in range(1, 1652)}


def setting_matrix(text):
    """(P, p): the columns of P are the new axes, as "b,c,a" names them."""
    axes, origin = text.split(";")
    P = np.zeros((3, 3))
    for j, e in enumerate(axes.split(",")):
        for sign, num, ax in re.findall(r"([+-]?)(\d*)([abc])", e):
            P["abc".index(ax), j] += (-1 if sign == "-" else 1) * (int(num) if num else 1)
    return P, np.array([float(Fraction(v)) for v in origin.split(",")])


def setting_text(P, p):
    axes = []
    for j in range(3):
        e = "".join(("+" if c > 0 else "-") + ("" if abs(c) == 1 else str(abs(int(c)))) + "abc"[i]
                    for i, c in enumerate(np.rint(P[:, j])) if c != 0)
        axes.append(e.lstrip("+"))
    return ",".join(axes) + ";" + ",".join(str(Fraction(v).limit_denominator(12)) for v in p)


def value(expr, env):
    expr = re.sub(r"(\d)([a-z])", r"\1*\2", expr.replace("u", "mx").replace("v", "my").replace("w", "mz"))
    return float(eval(expr, {}, env))


def orbits(text, env):
    """The Wyckoff sites after the change of setting: per site, the
    (position, moment) pairs of its listed entries."""
    ref.check(MARK in text, "no description in the new setting")
    sites = []
    for chunk in text.split(MARK, 1)[-1].split("Wyckoff site #")[1:]:
        entries = re.findall(r"#\s*\d+:\s*\(([^()]*;[^()]*)\)", chunk)
        site = []
        for e in entries:
            xyz, mom = e.split(";")
            site.append((np.array([value(c, env) for c in xyz.split(",")]),
                         np.array([value(c, env) for c in mom.split(",")])))
        sites.append(site)
    return sites


def closed(site, ops):
    for W, w, th in ops:
        for x, m in site:
            y, my = W @ x + w, th * round(np.linalg.det(W)) * (W @ m)
            if not any(np.allclose((y - x2 + 0.5) % 1.0 - 0.5, 0, atol=1e-6) and np.allclose(my, m2, atol=1e-6)
                       for x2, m2 in site):
                return False
    return True


env = {"x": 0.1234, "y": 0.2718, "z": 0.3141, "mx": 1.3, "my": -0.7, "mz": 0.45}
with tempfile.TemporaryDirectory() as tmp:
    for bns, setting in CASES:
        db = spglib.get_magnetic_symmetry_from_database(UNI[bns])
        P, p = setting_matrix(setting)
        Pi = np.linalg.inv(P)
        inverse = setting_text(Pi, -Pi @ p)
        ops = [(Pi @ W @ P, Pi @ (w + W @ p - p), -1 if tr else 1)
               for W, w, tr in zip(db["rotations"], db["translations"], db["time_reversals"])]
        got = {}
        for name, s, answer in (("direct", setting, "d"), ("empty answer", setting, ""), ("inverse", inverse, "i")):
            res = subprocess.run([PYRVANT], input=f"2\n5\n{bns}\n{s}\n{answer}\n\n0\n", capture_output=True,
                                 text=True, cwd=tmp)
            got["pyrvant " + name] = orbits(res.stdout, env)
            # the results file lists the same entries as the screen
            with open(os.path.join(tmp, "pyrvant_results.txt")) as f:
                saved = orbits(f.read(), env)
            ref.check([len(x) for x in saved] == [len(x) for x in got["pyrvant " + name]],
                      f"{bns} {setting}, pyrvant {name}: the screen lists"
                      f" {[len(x) for x in got['pyrvant ' + name]]} entries per site, the file {[len(x) for x in saved]}")
        idx = re.search(r"Group Ordering Number \(BNS\):\s*(\d+)", res.stdout)
        res = subprocess.run([QUANTREL], input=f"full|{idx.group(1) if idx else 0}|0|{setting}\n",
                             capture_output=True, text=True, cwd=tmp)
        got["quantrel"] = orbits(res.stdout, env)
        for who, sites in got.items():
            ref.check(len(sites) > 0, f"{bns} {setting}, {who}: no Wyckoff sites")
            for k, site in enumerate(sites):
                ref.check(len(site) > 0 and closed(site, ops),
                          f"{bns} {setting}, {who}: site {k + 1} is no orbit of spglib's operators in that setting")
    # the example the prompt offers is a setting it accepts
    res = subprocess.run([PYRVANT], input="2\n5\n62.448\n\n\n0\n", capture_output=True, text=True, cwd=tmp)
    example = re.search(r"Enter a new BNS setting \(e\.g\.: ([^)]+)\)", res.stdout)
    if ref.check(example is not None, "no example in the setting prompt"):
        res = subprocess.run([PYRVANT], input=f"2\n5\n62.448\n{example.group(1)}\nd\n\n0\n", capture_output=True,
                             text=True, cwd=tmp)
        ref.check(MARK in res.stdout and "determinant" not in res.stdout,
                  f"the prompt's example {example.group(1)} is refused")
ref.finish()
