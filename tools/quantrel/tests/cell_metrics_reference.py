"""The cell-metrics report against gemmi's UnitCell and numpy: volumes,
reciprocal cell, metric tensors, the orthonormal frame and the Busing-Levy B
matrix, also after a change of setting; the refusals."""
import telk_reference as ref

np = ref.require("numpy")
gemmi = ref.require("gemmi")


def report(axes, angles, setting):
    """The message and the report lines."""
    out = ref.run_driver([axes, angles, setting]).splitlines()
    msg = [line[9:] for line in out if line.startswith("message: ")]
    lines = [line for line in out if not line.startswith(("message: ", "setting: "))]
    return (msg[0] if msg else ""), lines


def numbers(line):
    out = []
    for w in line.replace("=", " ").split():
        try:
            out.append(float(w))
        except ValueError:
            pass
    return out


def matrices(lines, head):
    i = next(k for k, line in enumerate(lines) if line.startswith(head)) + 2
    rows = [numbers(lines[i + r]) for r in range(3)]
    return np.array([r[:3] for r in rows]), np.array([r[3:] for r in rows])


def close(a, b, tol):
    return np.allclose(np.asarray(a, dtype=float), np.asarray(b, dtype=float), atol=tol, rtol=0)


for cell in [(5, 5, 5, 90, 90, 90), (5.1, 6.2, 7.3, 80, 95, 100), (4.9, 4.9, 5.4, 90, 90, 120),
             (10.2, 7.3, 6.6, 90, 103.4, 90)]:
    for setting, mat in [("", np.eye(3)), ("2a,b,c;0,0,0", np.diag([2, 1, 1])),
                         ("b,c,a;0,0,0", np.array([[0, 1, 0], [0, 0, 1], [1, 0, 0]]))]:
        msg, lines = report(" ".join(map(str, cell[:3])), ",".join(map(str, cell[3:])), setting)
        tag = f"{cell} {setting or 'standard'}"
        if not ref.check(msg == "" and len(lines) > 20, f"{tag}: {msg}"):
            continue
        # No report has a title of its own, in any setting.
        ref.check(lines[0] == " => Direct cell parameters:", f"{tag}: first line {lines[0]!r}")
        # The cell in the new setting from the old metric: G' = M G M^T (rows of M are the new axes).
        g0 = gemmi.UnitCell(*cell)
        a, b, c, al, be, ga = cell
        ca, cb, cg = (np.cos(np.radians(x)) for x in (al, be, ga))
        G0 = np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])
        G = mat @ G0 @ mat.T
        lens = np.sqrt(np.diag(G))
        angs = [np.degrees(np.arccos(G[1, 2] / lens[1] / lens[2])), np.degrees(np.arccos(G[0, 2] / lens[0] / lens[2])),
                np.degrees(np.arccos(G[0, 1] / lens[0] / lens[1]))]
        uc = gemmi.UnitCell(*lens, *angs)
        rc = uc.reciprocal()
        ref.check(close(numbers(lines[1]), lens, 2e-4), f"{tag}: lengths {lines[1]}")
        ref.check(close(numbers(lines[2]), angs, 2e-3), f"{tag}: angles")
        ref.check(abs(numbers(lines[3])[0] - uc.volume) < 2e-3 * max(1, uc.volume / 100), f"{tag}: volume")
        ref.check(close(numbers(lines[6]), [rc.a, rc.b, rc.c], 2e-6), f"{tag}: reciprocal lengths")
        ref.check(close(numbers(lines[7]), [rc.alpha, rc.beta, rc.gamma], 2e-3), f"{tag}: reciprocal angles")
        ref.check(abs(numbers(lines[8])[0] - 1 / uc.volume) < 2e-8, f"{tag}: reciprocal volume")
        gd, gr = matrices(lines, " => Direct and Reciprocal")
        ref.check(close(gd, G, 2e-3) and close(gr, np.linalg.inv(G), 2e-6), f"{tag}: metric tensors")
        i = next(k for k, line in enumerate(lines) if line.startswith("              Cr_Orth_cel")) + 1
        co = np.array([numbers(lines[i + r])[:3] for r in range(3)])
        oc = np.array([numbers(lines[i + r])[3:] for r in range(3)])
        ref.check(close(co.T @ co, G, 3e-3), f"{tag}: the frame carries the metric")
        ref.check(close(co @ oc, np.eye(3), 2e-4), f"{tag}: frame matrices inverse to each other")
        ref.check(close(co[:2, 2], [0, 0], 1e-4) and abs(co[2, 2] - lens[2]) < 2e-4, f"{tag}: z // c")
        i = next(k for k, line in enumerate(lines) if line.startswith("                BL_M")) + 1
        bl = np.array([numbers(lines[i + r])[:3] for r in range(3)])
        blinv = np.array([numbers(lines[i + r])[3:] for r in range(3)])
        B = np.array([[rc.a, rc.b * np.cos(np.radians(rc.gamma)), rc.c * np.cos(np.radians(rc.beta))],
                      [0, rc.b * np.sin(np.radians(rc.gamma)), -rc.c * np.sin(np.radians(rc.beta)) * np.cos(np.radians(angs[0]))],
                      [0, 0, 1 / lens[2]]])
        ref.check(close(bl, B, 2e-6) and close(blinv, np.linalg.inv(B), 2e-3), f"{tag}: Busing-Levy B")

for axes, angles, setting, want in [("", "90 90 90", "", "The unit cell parameters must be given"),
                                    ("5 5", "90 90 90", "", "Bad unit cell parameters!"),
                                    ("5 5 5", "90 x 90", "", "Bad unit cell angles!"),
                                    ("5 5 5", "", "", "")]:
    msg, lines = report(axes, angles, setting)
    ref.check(msg == want and lines == [], f"refusal {axes!r} {angles!r}: {msg!r} {lines[:1]}")
msg, lines = report("5 5 5", "90 90 90", "a,b;0")
ref.check(msg != "" and numbers(lines[1]) == [5, 5, 5],
          f"a refused setting reports the cell as typed: {msg}")
ref.finish()
