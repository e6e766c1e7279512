// Reference driver: one case a line on standard input, one answer a line.
//   site <op>;<op>;... | x y z  -> the codes and multipliers of x, y, z after
//                                  the site constraints (all three varied)
//   bani <op>;<op>;... | x y z  -> the six codes and multipliers of a whole
//                                  tensor varied as "vary bani" does it
//   symop <op>;<op>;... | code   -> operator n of the group, then the text
//                                  that the parameter report writes for a
//                                  restraint atom with that code
//   vector <mode> | n v.. s.. g.. | m (code mult value)x11 per atom
//                                -> per atom the eleven values, then the
//                                  eleven sigmas, after the vector update
// The operators (texts such as "-y,x-y,z+1/3") generate the group; the group
// of the previous line is kept when the operator list repeats.
#include <iostream>
#include <sstream>

#include "tests/support/lines.h"
#include <string>
#include <vector>

#include "lib/refinement/refinement_codes/refinement_codes.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace RC = TELK_Refinement_Codes;
namespace CS = TELK_Crystallographic_Symmetry;

namespace {

// The report's column of the second atom of one distance restraint.
void symop_case(const CS::Space_Group_Type& sg, const std::string& code_text) {
  std::istringstream in(code_text);
  std::string code;
  in >> code;
  RC::Atom_List_Type l;
  TELK_Atoms::Allocate_Atom_List(2, l);
  l.Atoms[0].Label = "A";
  l.Atoms[1].Label = "B";
  RC::Refinable_Count = 0;
  RC::Constraint_Count = 0;
  RC::Line_List_Type lines;
  lines.line = {"DFIX 1 A B"};
  lines.nlines = 1;
  RC::Allocate_Restraint_Arrays(lines);
  RC::Read_Distance_Restraints("1.0 A B" + code, l);
  std::ostringstream out;
  RC::Write_Refinable_Parameters(l, sg, out);
  const auto got = test_support::lines_of(out.str());
  const std::string last = got.empty() ? std::string() : got.back();
  const auto colon = last.find("B: ");
  int n = 0;
  RC::Vec3 t{};
  CS::Read_SymTrans_Code(code, n, t);
  std::string op = "NONE";
  if (n >= 1 && n <= static_cast<int>(sg.SymOp.size()))
    CS::Get_SymSymbI(sg.SymOp[static_cast<std::size_t>(n - 1)].Rot, sg.SymOp[static_cast<std::size_t>(n - 1)].Tr, op);
  std::cout << op << " | " << (colon == std::string::npos ? std::string("NONE") : last.substr(colon + 3)) << '\n';
}

void vector_case(const std::string& mode, const std::string& data) {
  std::istringstream in(data);
  int n = 0;
  in >> n;
  RC::Allocate_Refinable_Parameters(n);
  RC::Refinable_Count = n;
  for (auto* v : {&RC::Refinable_Values, &RC::Refinable_Shifts, &RC::Refinable_Sigmas})
    for (int i = 0; i < n; ++i) in >> (*v)[static_cast<std::size_t>(i)];
  char bar = 0;
  in >> bar;
  int m = 0;
  in >> m;
  RC::Atom_List_Type l;
  TELK_Atoms::Allocate_Atom_List(m, l);
  for (auto& a : l.Atoms) {
    auto triple = [&](int& code, float& mult, float& value) { in >> code >> mult >> value; };
    for (std::size_t k = 0; k < 3; ++k) triple(a.Coord_Code[k], a.Coord_Multiplier[k], a.Coord[k]);
    triple(a.Biso_Code, a.Biso_Multiplier, a.Biso);
    triple(a.Occ_Code, a.Occ_Multiplier, a.Occ);
    for (std::size_t k = 0; k < 6; ++k) triple(a.Aniso_Code[k], a.Aniso_Multiplier[k], a.Aniso[k]);
  }
  RC::Set_Atoms_From_Refinable_Vector(l, mode);
  if (RC::Err_RefCodes) {
    std::cout << "ERROR " << RC::Err_RefCodes_Mess << '\n';
    return;
  }
  for (const auto& a : l.Atoms) {
    std::cout << a.Coord[0] << ' ' << a.Coord[1] << ' ' << a.Coord[2] << ' ' << a.Biso << ' ' << a.Occ;
    for (float b : a.Aniso) std::cout << ' ' << b;
    for (float s : a.Coord_Sigma) std::cout << ' ' << s;
    std::cout << ' ' << a.Biso_Sigma << ' ' << a.Occ_Sigma;
    for (float s : a.Aniso_Sigma) std::cout << ' ' << s;
    std::cout << '\n';
  }
}

}  // namespace

int main() {
  std::cout.precision(9);
  std::string last_ops;
  CS::Space_Group_Type sg;
  bool sg_ok = false;
  for (std::string line; std::getline(std::cin, line);) {
    const auto bar = line.find('|');
    const auto sp = line.find(' ');
    if (bar == std::string::npos || sp == std::string::npos) {
      std::cout << "ERROR bad line\n";
      continue;
    }
    const std::string cmd = line.substr(0, sp);
    if (cmd == "vector") {
      vector_case(line.substr(sp + 1, bar - sp - 1), line.substr(bar + 1));
      continue;
    }
    const std::string ops = line.substr(sp + 1, bar - sp - 1);
    if (ops != last_ops) {
      std::vector<std::string> gens;
      std::istringstream in(ops);
      for (std::string op; std::getline(in, op, ';');)
        if (op.find_first_not_of(' ') != std::string::npos) gens.push_back(op);
      sg = CS::Space_Group_Type{};
      CS::Set_SpaceGroup("", sg, gens, static_cast<int>(gens.size()), "GEN");
      sg_ok = !CS::Symm_Error_Flag;
      last_ops = ops;
    }
    if (!sg_ok) {
      std::cout << "ERROR " << CS::Symm_Error_Text << '\n';
      continue;
    }
    if (cmd == "symop") {
      symop_case(sg, line.substr(bar + 1));
      continue;
    }
    std::istringstream is(line.substr(bar + 1));
    RC::Vec3 x{};
    is >> x[0] >> x[1] >> x[2];
    if (cmd == "site") {
      int counter = 0;
      RC::IVec3 codes{};
      RC::Vec3 mult{1.0f, 1.0f, 1.0f};
      RC::Get_Position_Site_Constraints(x, sg, counter, codes, mult);
      std::cout << codes[0] << ' ' << codes[1] << ' ' << codes[2] << ' ' << mult[0] << ' ' << mult[1] << ' '
                << mult[2] << '\n';
    } else {
      RC::Refinable_Count = 0;
      RC::Atom_List_Type l;
      TELK_Atoms::Allocate_Atom_List(1, l);
      l.Atoms[0].Label = "X";
      l.Atoms[0].Coord = x;
      RC::Init_Refinement_Codes(&l);
      RC::Fix_Vary_Atom_Parameters(4, "var", 1, 0, 0, 0, 0, 0, l, &sg);
      const auto& a = l.Atoms[0];
      std::cout << RC::Refinable_Count;
      for (int t = 0; t < 6; ++t) std::cout << ' ' << a.Aniso_Code[static_cast<std::size_t>(t)];
      for (int t = 0; t < 6; ++t) std::cout << ' ' << a.Aniso_Multiplier[static_cast<std::size_t>(t)];
      std::cout << '\n';
    }
  }
}
