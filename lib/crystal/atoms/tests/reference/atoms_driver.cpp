// Reference driver: one case a line on standard input, answers on standard
// output.
//   orbit <op>;<op>;... | x y z   -> "mult_conv mult_prim n_cell occ" then the orbit, one point a line
//   tensor <op>;<op>;... | x y z  -> "n_free" then the six constrained values
//   site <op>;<op>;... | x y z    -> "stabiliser_order multiplicity occupancy"
// The operators (texts such as "-y,x-y,z+1/3") generate the group.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/crystal/atoms/atoms.h"

namespace AT = TELK_Atoms;
namespace CS = TELK_Crystallographic_Symmetry;

int main() {
  // Nine significant digits are enough to recover a float exactly from its text.
  std::cout.precision(9);
  // The cell is used by the orbit command alone.
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystal_Metrics::Set_Crystal_Cell({10, 11, 12}, {90, 90, 90}, cell);
  for (std::string line; std::getline(std::cin, line);) {
    // The command ends at the first blank and the operators at the bar. A line lacking either gets
    // an error answer and the loop goes on.
    const auto semi = line.find('|');
    const auto sp = line.find(' ');
    if (semi == std::string::npos || sp == std::string::npos) {
      std::cout << "ERROR bad line\n";
      continue;
    }
    const std::string cmd = line.substr(0, sp);
    std::vector<std::string> gens;
    {
      std::istringstream ops(line.substr(sp + 1, semi - sp - 1));
      // Pieces that are empty or all blanks are dropped, so a trailing semicolon adds no
      // generator.
      for (std::string op; std::getline(ops, op, ';');)
        if (op.find_first_not_of(' ') != std::string::npos) gens.push_back(op);
    }
    std::istringstream is(line.substr(semi + 1));
    // Coordinates missing from the line stay 0.
    AT::Vec3 x{};
    is >> x[0] >> x[1] >> x[2];
    CS::Space_Group_Type sg;
    CS::Set_SpaceGroup("", sg, gens, static_cast<int>(gens.size()), "GEN");
    if (CS::Symm_Error_Flag) {
      std::cout << "ERROR " << CS::Symm_Error_Text << '\n';
      continue;
    }
    AT::Atom_List_Type l;
    AT::Allocate_Atom_List(1, l);
    l.Atoms[0].Label = "X";
    l.Atoms[0].Coord = x;
    l.Atoms[0].Occ = 1.0f;
    if (cmd == "orbit") {
      AT::Atom_Orbit_List_Type orb;
      AT::Write_Atoms_In_Cell(sg, cell, l, orb);
      AT::Atoms_In_Cell_Type ac;
      AT::Allocate_Atoms_In_Cell(1, sg.General_Multip, 1.0f, ac);
      // Takes the stream argument of the call, keeping standard output for the answers.
      std::ostringstream sink;
      AT::Set_Atoms_In_Cell(sink, false, false, sg, l, ac);
      // Set_Atoms_In_Cell has just stored the multiplicity in the list, so it is read here, after
      // that call.
      const int prim = l.Atoms[0].Mult;
      AT::Atom_List_Type full;
      AT::Atom_List_To_Cell(sg, l, full, true);
      float occ = 0.0f;
      for (const auto& a : full.Atoms) occ += a.Occ;
      std::cout << orb.Orbits[0].Mult << ' ' << prim << ' ' << full.Natoms << ' ' << occ << '\n';
      for (const auto& p : orb.Orbits[0].Orbit_Coord) std::cout << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
    } else if (cmd == "tensor") {
      // Six different values make tied entries visible in the answer. Zero codes and unit
      // multipliers let the call number the entries 1 to 6.
      AT::Tensor6 v{0.011f, 0.013f, 0.017f, 0.003f, 0.005f, 0.007f};
      AT::ITensor6 codes{};
      AT::Tensor6 mult{1, 1, 1, 1, 1, 1};
      int next = 0;
      AT::Get_Tensor_Site_Constraints(x, v, sg, next, codes, mult);
      int nfree = 0;
      // A free entry keeps its own number i + 1, a tied one carries its supplier's number and a
      // zeroed one has 0. Codes 1, 1, 3, 1, 0, 0 thus count two free values.
      for (int i = 0; i < 6; ++i)
        if (codes[i] == i + 1) ++nfree;
      std::cout << nfree;
      for (float c : v) std::cout << ' ' << c;
      std::cout << '\n';
    } else if (cmd == "site") {
      int order = 0;
      // A stabilizer is a subgroup, so it cannot need more room than the whole group has
      // operators.
      std::vector<int> ptr(sg.General_Multip);
      std::vector<CS::Vec3> atr(sg.General_Multip);
      CS::Get_Stabilizer(x, sg, order, ptr, atr);
      std::cout << order << ' ' << CS::Get_Multip_Pos(x, sg) << ' ' << CS::Get_Occ_Site(x, sg) << '\n';
    } else {
      std::cout << "ERROR unknown command\n";
    }
  }
}
