"""quendal against gemmi, cctbx and numpy on published structures (cu3182 from
iotbx's regression data, zn2dobdc from the COD).

Fo come from the deposited reflection files (merged by cctbx), Fc and phases
from cctbx's structure factors of the published model; the script writes the
.fou and .inp, runs quendal and reads its binary map with a reader built from
the file layout alone.
"""
import os
import struct
import sys
import tempfile

import telk_reference as ref

np = ref.require("numpy")
gemmi = ref.require("gemmi")
iotbx_cif, maptbx, flex = None, None, None
try:
    import iotbx.cif as iotbx_cif
    from cctbx import maptbx
    from cctbx.array_family import flex
except Exception as exc:  # pragma: no cover
    print(f"SKIP: cctbx is not available ({exc})")
    sys.exit(ref.SKIP)

IOTBX = "/usr/lib/python3/dist-packages/iotbx/regression/data/"
ZN = os.path.join(ref.data_dir(), "1517474.cif")
for need in (IOTBX + "cu3182sup1.cif", ZN):
    if not os.path.exists(need):
        print(f"SKIP: {need} is missing")
        sys.exit(ref.SKIP)


# ---- Binary density map reader (layout of the file format alone) -------------------------
class Bin:
    def __init__(self, data):
        self.d, self.p = data, 0

    def take(self, n):
        b = self.d[self.p:self.p + n]
        if len(b) != n:
            raise ValueError(f"short file at byte {self.p}")
        self.p += n
        return b

    def i4(self, n=1):
        v = struct.unpack(f"<{n}i", self.take(4 * n))
        return v[0] if n == 1 else v

    def r4(self, n=1):
        v = struct.unpack(f"<{n}f", self.take(4 * n))
        return v[0] if n == 1 else v

    def text(self, n):
        return self.take(n).decode("latin-1").rstrip()


def read_atoms(b):
    n = b.i4()
    atoms = []
    for _ in range(max(n, 0)):
        e = b.take(599)
        atoms.append({"label": e[0:20].decode().rstrip(), "chem": e[20:22].decode(),
                      "mult": struct.unpack("<i", e[34:38])[0],
                      "xyz": struct.unpack("<3f", e[38:50]), "occ": struct.unpack("<f", e[86:90])[0]})
    return atoms


def read_bin(path):
    with open(path, "rb") as f:
        b = Bin(f.read())
    m = {"title": b.text(80), "version": b.text(5)}
    cell = b.r4(6)
    b.take(297 - 24)
    m["cell"] = cell
    m["sg_number"] = b.i4()
    m["hm"] = b.text(20)
    b.take(16 + 12 + 5 + 5 + 5 + 90 + 4 + 1 + 2)
    numlat = b.i4()
    m["centring"] = [b.r4(3) for _ in range(numlat)]
    b.take(51 + 80 + 4 + 12 + 4)
    multip = b.i4()
    b.i4()
    ops = []
    for _ in range(multip):
        rot = b.i4(9)
        tr = b.r4(3)
        ops.append((np.array(rot).reshape(3, 3, order="F"), np.array(tr), b.text(50)))
    m["ops"] = ops
    b.r4(6)
    for _ in range(b.i4()):
        n = b.i4()
        b.take(40 + 40 * n)
    m["atoms"] = read_atoms(b)
    m["files"] = [b.text(150) for _ in range(4)]
    m["columns"] = b.i4(9)
    b.i4()
    b.r4(3)
    m["f000"], m["scale"] = b.r4(2)
    m["type"] = b.i4()
    b.r4(3)
    m["peaks"] = b.i4()
    nx, ny, nz = b.i4(3)
    m["n"] = (nx, ny, nz)
    m["dmin"], m["dmax"] = b.r4(2)
    m["limits"] = b.r4(6)
    m["step"] = b.r4(3)
    m["mean"], m["sigma"] = b.r4(2)
    rho = np.frombuffer(b.take(4 * nx * ny * nz), dtype="<f4")
    m["rho"] = rho.reshape((nz, ny, nx)).transpose(2, 1, 0).astype(np.float64)
    m["merged"] = read_atoms(b) if m["peaks"] > 0 else None
    m["rest"] = len(b.d) - b.p
    return m


# ---- Data --------------------------------------------------------------------------------
def structure(path):
    return list(iotbx_cif.reader(file_path=path).build_crystal_structures().values())[0]


def cu3182():
    xs = structure(IOTBX + "cu3182sup1.cif")
    arrays = iotbx_cif.reader(file_path=IOTBX + "cu3182Isup2.hkl").as_miller_arrays(crystal_symmetry=xs)
    i_obs = [a for a in arrays if "_refln_F_squared_meas" in str(a.info())][0]
    return xs, i_obs


def amplitudes_and_phases(xs, i_obs, model=None, d_min=None):
    """Merged Fo, Fc of the model on the same indices, Fo scaled to Fc, phases in degrees."""
    i_obs = i_obs.merge_equivalents().array()
    i_obs = i_obs.select(i_obs.data() > 0)
    if d_min:
        i_obs = i_obs.resolution_filter(d_min=d_min)
    fo = i_obs.f_sq_as_f()
    fc = fo.structure_factors_from_scatterers(xray_structure=model or xs, algorithm="direct").f_calc()
    fo_v = fo.data().as_numpy_array()
    fc_c = fc.data().as_numpy_array()
    k = np.sum(fo_v * np.abs(fc_c)) / np.sum(fo_v * fo_v)
    return (np.array(fo.indices()), fo_v * k, np.abs(fc_c), np.degrees(np.angle(fc_c)) % 360.0)


def write_fou(path, hkl, fo, fc, ph, ab=False):
    with open(path, "w") as f:
        f.write("! reflections written by the test\n")
        for (h, k, l), a, c, p in zip(hkl, fo, fc, ph):
            if ab:
                f.write(f"{h:4d}{k:4d}{l:4d} {c * np.cos(np.radians(p)):14.5f} {c * np.sin(np.radians(p)):14.5f}\n")
            else:
                f.write(f"{h:4d}{k:4d}{l:4d} {a:12.5f} {c:12.5f} {p:10.4f}\n")


def read_fou(path, ab=False):
    rows = np.loadtxt(path, comments="!")
    hkl = rows[:, :3].astype(int)
    if ab:
        return hkl, None, None, rows[:, 3] + 1j * rows[:, 4]
    return hkl, rows[:, 3], rows[:, 4], rows[:, 5]


def run(folder, name, control):
    inp = os.path.join(folder, name + ".inp")
    with open(inp, "w") as f:
        f.write(control)
    out = ref.run_driver([inp], check=False)
    listing = open(os.path.join(folder, name + ".fout")).read()
    ok = ref.check("Quendal Program finished OK" in listing, f"{name}: run failed\n{out}\n{listing[-2000:]}")
    return read_bin(os.path.join(folder, name + ".bin")) if ok else None


def control(title, xs, kind, extra=""):
    uc = xs.unit_cell().parameters()
    sym = xs.space_group_info().type().lookup_symbol().split(" (")[0].replace(" :H", "")
    return (f"titl {title}\ncell {' '.join(f'{v:.5f}' for v in uc)}\nspgr {sym}\nfour {kind}\n"
            f"file fou\nfile bin\n{extra}")


def gemmi_map(xs, hkl, coef, n):
    cell = gemmi.UnitCell(*xs.unit_cell().parameters())
    sg = gemmi.find_spacegroup_by_name(xs.space_group_info().type().lookup_symbol().split(" (")[0])
    asu = gemmi.ComplexAsuData(cell, sg, hkl.astype(np.int32), coef.astype(np.complex64))
    grid = asu.get_f_phi_on_grid(list(n), half_l=True)
    return np.array(gemmi.transform_f_phi_grid_to_map(grid), copy=False).astype(np.float64)


def cctbx_map(xs, hkl, coef, n):
    from cctbx import miller
    ms = miller.set(xs.crystal_symmetry(), flex.miller_index([tuple(map(int, h)) for h in hkl]),
                    anomalous_flag=False)
    ma = miller.array(ms, flex.complex_double(coef.astype(np.complex128)))
    g = maptbx.crystal_gridding(xs.unit_cell(), space_group_info=xs.space_group_info(),
                                pre_determined_n_real=tuple(n))
    return ma.fft_map(crystal_gridding=g).apply_volume_scaling().real_map_unpadded().as_numpy_array()


def p1_expansion(xs, hkl, values):
    """Every equivalent of every index with its value (no phase), Friedel mates included."""
    sg = xs.space_group()
    seen = {}
    for h, v in zip(hkl, values):
        for op in sg.all_ops():
            r = np.array(op.r().as_double()).reshape(3, 3)
            hp = tuple(int(round(x)) for x in np.array(h) @ r)
            seen[hp] = v
            seen[tuple(-x for x in hp)] = v
    return seen


def compare(name, mine, refmap):
    scale = np.max(np.abs(refmap))
    err = np.max(np.abs(mine - refmap))
    print(f"{name}: largest difference {err:.3g}, maximum {scale:.4g}")
    ref.check(err <= 1e-4 * scale, f"{name}: largest difference {err:.3g} against a maximum of {scale:.4g}")
    return err / scale


# ---- Cases -------------------------------------------------------------------------------
def kinds_against_gemmi(folder):
    xs, i_obs = cu3182()
    hkl, fo, fc, ph = amplitudes_and_phases(xs, i_obs)
    write_fou(os.path.join(folder, "cu.fou"), hkl, fo, fc, ph)
    write_fou(os.path.join(folder, "cuab.fou"), hkl, fo, fc, ph, ab=True)
    hkl, fo, fc, ph = read_fou(os.path.join(folder, "cu.fou"))
    phase = np.exp(1j * np.radians(ph))
    cases = [("fobs", "cu", fo * phase), ("fcal", "cu", fc * phase), ("diff", "cu", (fo - fc) * phase)]
    for kind, stem, coef in cases:
        name = "cu_" + kind
        os.replace(os.path.join(folder, stem + ".fou"), os.path.join(folder, name + ".fou"))
        m = run(folder, name, control("cu3182 " + kind, xs, kind, "f000 0\n"))
        os.replace(os.path.join(folder, name + ".fou"), os.path.join(folder, stem + ".fou"))
        if m is None:
            continue
        ref.check(m["n"] == (32, 64, 256), f"{name}: grid {m['n']}")
        compare(name + " vs gemmi", m["rho"], gemmi_map(xs, hkl, coef, m["n"]))
        if kind == "fcal":
            compare(name + " vs cctbx", m["rho"], cctbx_map(xs, hkl, coef, m["n"]))
            ref.check(m["rest"] == 0 and m["merged"] is None, "no peak block without scan")
            ref.check(m["version"] == "04.06" and m["title"] == "cu3182 fcal", "title and version")
            ref.check(len(m["ops"]) == 4 and m["hm"].startswith("P 21 21 21"), "space group block")
    # Kind 6: the same Fc synthesis from A and B.
    hkl6, _, _, ab = read_fou(os.path.join(folder, "cuab.fou"), ab=True)
    m = run(folder, "cuab", control("cu3182 user", xs, "user", "form h k l a b\n"))
    if m is not None:
        compare("cuab (A, B) vs gemmi", m["rho"], gemmi_map(xs, hkl6, ab, m["n"]))


def patterson_against_p1(folder):
    xs, i_obs = cu3182()
    hkl, fo, fc, ph = amplitudes_and_phases(xs, i_obs, d_min=1.2)
    for kind, amp in (("patt fosq", "fo"), ("patt fcsq", "fc")):
        name = "cupatt_" + amp
        write_fou(os.path.join(folder, name + ".fou"), hkl, fo, fc, ph)
        h2, fo2, fc2, _ = read_fou(os.path.join(folder, name + ".fou"))
        m = run(folder, name, control("cu3182 " + kind, xs, kind))
        if m is None:
            continue
        n = m["n"]
        values = (fo2 if amp == "fo" else fc2) ** 2
        grid = np.zeros(n, dtype=np.complex128)
        for (h, k, l), v in p1_expansion(xs, h2, values).items():
            grid[h % n[0], k % n[1], l % n[2]] = v
        expected = np.real(np.fft.fftn(grid)) / xs.unit_cell().volume()
        compare(name + " vs P1 |F|^2", m["rho"], expected)


def trigonal_against_sums(folder):
    xs = structure(ZN)
    fcal = xs.structure_factors(d_min=1.5, algorithm="direct").f_calc()
    hkl = np.array(fcal.indices())
    f = fcal.data().as_numpy_array()
    write_fou(os.path.join(folder, "zn.fou"), hkl, np.abs(f), np.abs(f), np.degrees(np.angle(f)) % 360.0)
    h2, _, fc2, ph2 = read_fou(os.path.join(folder, "zn.fou"))
    atoms = "".join(f"atom {sc.label} {sc.site[0]:.5f} {sc.site[1]:.5f} {sc.site[2]:.5f}\n" for sc in xs.scatterers())
    m = run(folder, "zn", control("zn2dobdc", xs, "fcal", "scan 5\n" + atoms))
    if m is None:
        return
    ref.check(m["n"] == (128, 128, 32), f"zn grid {m['n']}")
    ref.check(len(m["centring"]) == 3, "R centring vectors")
    # Equivalents with their phases: F(hR) = F(h) exp(-2 pi i h t).
    full = {}
    for h, a, p in zip(h2, fc2, ph2):
        c = a * np.exp(1j * np.radians(p))
        for op in xs.space_group().all_ops():
            r = np.array(op.r().as_double()).reshape(3, 3)
            t = np.array(op.t().as_double())
            hp = tuple(int(round(x)) for x in h @ r)
            cp = c * np.exp(-2j * np.pi * np.dot(h, t))
            full[hp] = cp
            full[tuple(-x for x in hp)] = np.conj(cp)
    hs = np.array(list(full.keys()), dtype=np.float64)
    cs = np.array(list(full.values()))
    rng = np.random.default_rng(47)
    n = np.array(m["n"])
    pts = rng.integers(0, n, size=(500, 3))
    x = pts / n
    sums = np.real(np.exp(-2j * np.pi * (x @ hs.T)) @ cs) / xs.unit_cell().volume()
    mine = m["rho"][pts[:, 0], pts[:, 1], pts[:, 2]]
    compare("zn R -3 vs direct sums", mine, sums)
    ref.check(m["peaks"] == 5 and len(m["merged"]) >= 1, "zn peaks block")
    # The height of each listed peak is the map's value at its grid point: a
    # value of the grid, no higher than the density at its refined position
    # (the top lies between grid points) and close to it.
    peaks = []
    with open(os.path.join(folder, "zn.pks")) as f:
        for line in f:
            w = line.split()
            if len(w) == 6 and w[0].startswith("Pk_"):
                peaks.append([float(v) for v in w[1:6]])
    if ref.check(len(peaks) == 5, f"zn.pks: {len(peaks)} peaks"):
        x = np.array([p[:3] for p in peaks])
        direct = np.real(np.exp(-2j * np.pi * (x @ hs.T)) @ cs) / xs.unit_cell().volume()
        listed = np.array([p[4] for p in peaks])
        print("zn peak heights:", listed, "direct sums:", np.round(direct, 4))
        on_grid = [np.min(np.abs(m["rho"] - h)) <= 6e-5 for h in listed]
        ref.check(all(on_grid), f"zn peak heights {listed} are values of the grid: {on_grid}")
        ref.check(np.all(listed <= direct * (1 + 1e-3)) and np.all(listed >= 0.9 * direct),
                  f"zn peak heights {listed} against the direct sums at their positions {direct}")
    exchange_files(folder, "zn", m, xs)


def exchange_files(folder, name, m, xs):
    """The .vts (XML head, appended values), the .pdb (gemmi) and the .pgrid of a run."""
    import re
    data = open(os.path.join(folder, name + ".vts"), "rb").read()
    us = data.index(b"_", data.index(b"<AppendedData"))
    head = data[:us].decode()
    nx, ny, nz = m["n"]
    ext = re.search(r'WholeExtent="([^"]*)"', head)
    ref.check(ext is not None and [int(v) for v in ext.group(1).split()] == [0, nx - 1, 0, ny - 1, 0, nz - 1],
              f"vts extent {ext.group(1) if ext else None}")
    off = us + 1
    npts = np.frombuffer(data, "<i4", 1, off)[0]
    vals_at = off + 4 + npts
    nv = np.frombuffer(data, "<i4", 1, vals_at)[0]
    vals = np.frombuffer(data, "<f4", nv // 4, vals_at + 4)
    ref.check(nv // 4 == nx * ny * nz, f"vts holds {nv // 4} values")
    if nv // 4 == nx * ny * nz:
        ref.check(np.allclose(vals, m["rho"].transpose(2, 1, 0).ravel(), atol=1e-6), "vts values are the map")
    st = gemmi.read_structure(os.path.join(folder, name + ".pdb"))
    count = sum(1 for _ in st[0].all())
    expected = sum(len(set(tuple(np.round(np.array(op.apply_to_xyz(list(sc.site))), 4) % 1.0)
                            for op in gemmi.find_spacegroup_by_name("R -3 :H").operations()))
                   for sc in xs.scatterers())
    ref.check(count == expected, f"pdb: {count} atoms in the cell, expected {expected}")
    ref.check(abs(st.cell.a - xs.unit_cell().parameters()[0]) < 1e-3, "pdb cell")
    pgrid = open(os.path.join(folder, name + ".pgrid"), "rb").read()
    body = np.frombuffer(pgrid[len(pgrid) - 4 * nx * ny * nz:], dtype="<f4")
    ref.check(np.allclose(body, m["rho"].transpose(2, 1, 0).ravel(), atol=1e-6), "pgrid ends with the map")


def difference_peaks_on_hydrogens(folder, name, data):
    xs, i_obs = data
    heavy = xs.select(~xs.hd_selection())
    hkl, fo, fc, ph = amplitudes_and_phases(xs, i_obs, model=heavy)
    write_fou(os.path.join(folder, name + ".fou"), hkl, fo, fc, ph)
    m = run(folder, name, control(name + " without H", xs, "diff", "scan 40\n"))
    if m is None:
        return
    peaks = []
    with open(os.path.join(folder, name + ".pks")) as f:
        for line in f:
            w = line.split()
            if w and w[0].startswith("Pk_"):
                peaks.append([float(v) for v in w[1:6]])
    peaks = sorted(peaks, key=lambda p: -p[4])
    ref.check(len(peaks) >= 5, f"{name}: {len(peaks)} peaks")
    # The hydrogens of the model as a gemmi small structure, searched around each peak.
    st = gemmi.SmallStructure()
    st.cell = gemmi.UnitCell(*xs.unit_cell().parameters())
    st.spacegroup_hm = xs.space_group_info().type().lookup_symbol()
    hs = [s for s in xs.scatterers() if s.scattering_type in ("H", "D")]
    ref.check(len(hs) > 0, "the model has hydrogens")
    for s in hs:
        site = gemmi.SmallStructure.Site()
        site.label, site.type_symbol, site.fract, site.occ = s.label, "H", gemmi.Fractional(*s.site), 1.0
        st.add_site(site)
    st.setup_cell_images()
    ns = gemmi.NeighborSearch(st, 3.0).populate()
    near = []
    for p in peaks[:5]:
        pos = st.cell.orthogonalize(gemmi.Fractional(*p[:3]))
        near.append(len(ns.find_atoms(pos, "\0", radius=0.3)) > 0)
        print(f"{name}: difference peak {p[:3]} ({p[4]:.3f}) {'on an H' if near[-1] else 'off the H'}")
    # Series ripples of the heavy atoms take some of the top places.
    ref.check(near[0] and sum(near) >= 3, f"{name}: top difference peaks on H: {near}")


def main():
    folder = tempfile.mkdtemp(prefix="quendal_ref_", dir=os.getcwd())
    kinds_against_gemmi(folder)
    patterson_against_p1(folder)
    trigonal_against_sums(folder)
    difference_peaks_on_hydrogens(folder, "cuh", cu3182())
    ref.finish()


main()
