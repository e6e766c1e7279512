#!/usr/bin/python3
"""velmarot's console text, exit status and control file for every structure
fixture of the tree (.cif, .ins, .res) and for the benchmark's buffer of 16,
written under OUT-DIR, one text per case.  Two runs (before and after a
change) compared with `diff -r` show any change in what the program writes.

    /usr/bin/python3 bench/converters/outputs.py build/converters/velmarot/velmarot OUT-DIR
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

# A fixed work folder, so that the names written inside the files are the same in every run.
work = pathlib.Path("/tmp") / f"velmarot_outputs_{os.getuid()}"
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
run_case("bench_buffer", [f"converters/velmarot/tests/data/{f}.cif" for f in bench_files], "bench.buf")
shutil.rmtree(work, ignore_errors=True)
print(f"{len(fixtures) + 4} cases written to {out_dir}")
