#!/usr/bin/python3
"""velmarot's console text, exit status and control file for every structure
fixture of the tree (.cif, .ins, .res) and for the benchmark's buffer of 16,
written under OUT-DIR, one text per case.  Two runs (before and after a
change) compared with `diff -r` show any change in what the program writes.

    /usr/bin/python3 bench/converters/outputs.py build/converters/velmarot/velmarot OUT-DIR [--no-settings]

Beside the fixtures, every setting of gemmi's space-group table as a CIF of
its operators, of the operators with the origin moved, and of its symbol
alone (--no-settings leaves these out).
"""
import os
import pathlib
import shutil
import subprocess
import sys

source = pathlib.Path(__file__).resolve().parents[2]
binary = os.path.abspath(sys.argv[1])
out_dir = pathlib.Path(sys.argv[2]).resolve()
bench_files = ["Ag_silver", "C_graphite_hex", "CaF2_fluorite", "CdSe_cadmoselite", "NaCl", "Ni", "PbS_galena", "Si",
               "SrTiO3_tausonite", "TiO2_anatase", "TiO2_rutile", "ZnS_sphalerite", "ZnS_wurtzite", "Zn_zinc",
               "1517474", "thpp"]

listed = subprocess.run(["git", "ls-files"], cwd=source, capture_output=True, text=True, check=True).stdout.split()
fixtures = sorted(f for f in listed if f.lower().endswith((".cif", ".ins", ".res")))

# A work folder of this run (the files name their inputs relative to it, so
# two runs side by side write the same texts).
work = pathlib.Path("/tmp") / f"velmarot_outputs_{os.getuid()}_{os.getpid()}"
shutil.rmtree(work, ignore_errors=True)
out_dir.mkdir(parents=True, exist_ok=True)


def run_case(name, inputs, argument):
    case = work / name
    case.mkdir(parents=True, exist_ok=True)
    for rel in inputs:
        shutil.copy(source / rel, case / pathlib.Path(rel).name)
    if argument.endswith(".buf"):
        (case / argument).write_text("".join(pathlib.Path(rel).name + "\n" for rel in inputs))
    res = subprocess.run([binary, argument], cwd=case, capture_output=True, text=True, input="\n", timeout=60)
    pcr = case / (argument.rsplit(".", 1)[0] + ".pcr")
    text = f"status {res.returncode}\n--- console\n{res.stdout}{res.stderr}--- control file\n"
    text += pcr.read_text(errors="replace") if pcr.exists() else "(none)\n"
    (out_dir / (name + ".txt")).write_text(text)


for rel in fixtures:
    name = rel.replace("/", "__")
    stem = pathlib.Path(rel).stem
    run_case(name, [rel], pathlib.Path(rel).name if rel.endswith(".cif") else stem + "_one.buf")
# Files of several data blocks: the structure in the second, in both, in none.
data = source / "converters/velmarot/tests/data"
si, nacl = (data / "Si.cif").read_text(), (data / "NaCl.cif").read_text()
for name, text in [("blocks_second", "data_cell_only\n_cell_length_a 5.0\n" + si), ("blocks_both", si + nacl),
                   ("blocks_none", "data_a\n_cell_length_a 5.0\ndata_b\n_cell_length_b 4.0\n")]:
    case = work / name
    case.mkdir(parents=True)
    (case / (name + ".cif")).write_text(text)
    run_case(name, [], name + ".cif")
# Every setting of gemmi's table, as a symmetry-operator loop (also with the
# origin moved) and as its symbol alone: the group read and the symbol written.
def setting_cif(cell, ops=None, symbol=None):
    text = "data_setting\n" + "".join(f"_cell_{k} {v}\n" for k, v in cell.items())
    if symbol:
        text += f"_symmetry_space_group_name_H-M '{symbol}'\n"
    if ops:
        text += "loop_\n_symmetry_equiv_pos_as_xyz\n" + "".join(f"'{o}'\n" for o in ops)
    return text + ("loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                   "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\nC1 C 0.1234 0.2345 0.3456 0.01\n"
                   "O1 O 0 0 0 0.02\nN1 N 0.5 0.5 0.5 0.02\n")


if "--no-settings" not in sys.argv:
    import gemmi
    shift = gemmi.Op("x+1/4,y,z+1/4")
    for k, sg in enumerate(gemmi.spacegroup_table()):
        hexagonal = sg.ext == "H" or (sg.number >= 143 and sg.number <= 194 and sg.ext != "R")
        if sg.ext == "R":
            cell = {"length_a": 6.0, "length_b": 6.0, "length_c": 6.0, "angle_alpha": 80.0, "angle_beta": 80.0,
                    "angle_gamma": 80.0}
        else:
            cell = {"length_a": 5.0, "length_b": 5.0 if hexagonal or sg.number >= 75 else 6.0,
                    "length_c": 5.0 if sg.number >= 195 else 7.0, "angle_alpha": 90.0, "angle_beta": 90.0,
                    "angle_gamma": 120.0 if hexagonal else 90.0}
        ops = [o.triplet() for o in sg.operations()]
        moved = [(shift * o * shift.inverse()).triplet() for o in sg.operations()]
        for kind, text in [("ops", setting_cif(cell, ops=ops)), ("moved", setting_cif(cell, ops=moved)),
                           ("symbol", setting_cif(cell, symbol=sg.xhm()))]:
            name = f"setting_{k:03d}_{kind}"
            case = work / name
            case.mkdir(parents=True)
            (case / (name + ".cif")).write_text(text)
            run_case(name, [], name + ".cif")
run_case("bench_buffer", [f"converters/velmarot/tests/data/{f}.cif" for f in bench_files], "bench.buf")
shutil.rmtree(work, ignore_errors=True)
print(f"{len(list(out_dir.iterdir()))} cases written to {out_dir}")
