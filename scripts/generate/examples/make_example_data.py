#!/usr/bin/python3
"""Writes the bundled example's data file (Ins 10: x, y, sigma) from the
powder block of a COD CIF (neutron data of Zn2(dobdc), 2theta from 1.5 deg in
steps of 0.05 deg).  Points the authors gave no weight are reported as the
excluded regions of the control file.

Usage: make_example_data.py CIF OUT.dat
"""
import re
import sys


def value_esd(text):
    """'5540(160)' -> (5540.0, 160.0); '815.' -> (815.0, None)."""
    m = re.fullmatch(r"([-+0-9.eE]+)(?:\((\d+)\))?", text)
    if not m:
        return None, None
    v = m.group(1)
    if m.group(2) is None:
        return float(v), None
    decimals = len(v.split(".")[1]) if "." in v else 0
    return float(v), int(m.group(2)) * 10.0 ** (-decimals)


def main(cif, out):
    lines = open(cif, encoding="utf-8", errors="replace").read().splitlines()
    start = step = None
    for l in lines:
        w = l.split()
        if len(w) == 2 and w[0] == "_pd_meas_2theta_range_min":
            start = float(w[1])
        if len(w) == 2 and w[0] == "_pd_meas_2theta_range_inc":
            step = float(w[1])
    i = lines.index("_pd_meas_intensity_total")
    names = []
    while lines[i].startswith("_"):
        names.append(lines[i].strip())
        i += 1
    col_y = names.index("_pd_meas_intensity_total")
    col_w = names.index("_pd_proc_ls_weight")
    rows = []
    while i < len(lines) and lines[i].strip() and not lines[i].startswith(("loop_", "_", "#")):
        rows.append(lines[i].split())
        i += 1
    used = []
    with open(out, "w") as f:
        f.write("XYDATA\n")
        f.write("TITLE Zn2(dobdc) bare framework, neutron 2.0785 A, 10 K (COD 1517474)\n")
        f.write("! 2theta from 1.50 deg in steps of 0.05 deg\n")
        f.write("! intensity and e.s.d. as published; unweighted points excluded\n")
        f.write("! columns: 2theta  intensity  sigma\n")
        f.write("!\n")
        for k, r in enumerate(rows):
            x = start + k * step
            y, s = value_esd(r[col_y])
            if y is None:
                continue
            if s is None or s <= 0:
                s = max(y, 1.0) ** 0.5
            w = r[col_w]
            if w not in (".", "0.0", "0"):
                used.append(x)
            f.write(f"{x:10.4f} {y:12.2f} {s:10.2f}\n")
    print(f"points {len(rows)}; weighted from {used[0]:.2f} to {used[-1]:.2f}; "
          f"exclude {start:.2f}-{used[0] - step / 2:.3f} and {used[-1] + step / 2:.3f}-{start + (len(rows) - 1) * step:.2f}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
