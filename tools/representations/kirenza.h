// kirenza: representation analysis of magnetic and displacement structures.
// Given a space group, a propagation vector k and atoms, it finds the little
// group G_k and its irreducible representations, splits the atoms into sites,
// decomposes the vector representation of each site and projects basis
// functions; it writes a listing (CODE.bsr) and the block of lines for a
// control file (CODE.zdvr).
#pragma once

#include <array>
#include <complex>
#include <iosfwd>
#include <sstream>
#include <string>
#include <vector>

#include "lib/crystal/propagation_vectors/propagation_vectors.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Representations {

using Vec3 = std::array<float, 3>;
using IMat3 = std::array<std::array<int, 3>, 3>;
using TELK_Crystallographic_Symmetry::Space_Group_Type;

// The group of operators and its irreps: the little group G_k (computed or
// read), or the full or extended group of an irreps block.  Element (a, b)
// of irrep e for operator g is irrep_mod[e][g][a*d+b] exp(2 pi i irrep_phase).
struct Irreps_Record {
  int nsym_k = 0;
  int nirreps = 0;
  std::vector<int> irrep_dim;
  std::vector<bool> irrep_complex;  // read with a line of phases after each line of moduli
  std::vector<IMat3> rot_k;
  std::vector<Vec3> trans_k;
  std::vector<std::string> label_k, xyz_k, intsymb_k, seitz_k;
  std::vector<float> phase_corr;
  std::vector<int> det_k;
  std::vector<std::vector<std::vector<float>>> irrep_mod, irrep_phase;  // [e][g][a*d+b]
  std::vector<std::vector<float>> chi_re, chi_im;                        // [e][g]
  Vec3 kvec{};
  bool full_group_ir = false;
  bool ext_little_group = false;
};

struct Sublattice_Atom {
  std::string name;  // label_n
  Vec3 x{};
  std::string op_text;  // "(x,y,z)" [+ shift]
  std::string op_symb;  // blank-free x,y,z of the full operator
};
struct Site {
  std::string label;
  std::vector<Sublattice_Atom> atoms;
};

// Results of one site's calculation, per operator g of the record.
struct Site_Results {
  std::vector<IMat3> V;
  std::vector<int> chV;
  std::vector<std::vector<int>> P;         // [g][j], 0-based atom numbers
  std::vector<std::vector<Vec3>> d;        // returning vectors
  std::vector<std::vector<float>> phi;     // phases in turns
  std::vector<float> chr_p, chi_p;
  std::vector<int> n_nu, n_nu_perm;
};

// One run of the program: switches, the group-and-irrep record, the sites
// and the two output texts.
struct Run {
  std::string code;        // file name up to its last "."
  std::string input_file;
  std::vector<std::string> lines;
  // Switches and values of the input file.
  bool long_output = true, polar = true, keep_in_cell = false, basir_given = false;
  bool kvec_given = false, atoms_given = false, too_many_sites = false;
  bool symbol_given = false, gen_given = false, irreps_from_input = false;
  bool k_equiv_minus_k = false;
  int lost_images = 0;  // images of atoms that are no atom of their site
  std::string title, spgr, gen;
  Vec3 k{};
  std::string k_label;
  Space_Group_Type SpG;
  TELK_Propagation_Vectors::Group_K_Type Gk;
  Irreps_Record rec;
  std::vector<Site> sites;
  std::vector<std::string> split_notes;
  Site_Results res;
  // Outputs, written whole at every stop.
  std::ostringstream bsr, zdvr;
  std::ostream* console = nullptr;
};

// The steps of a run, in the order the driver calls them.  Each returns false
// at a stop of the program (the message is already written).
bool Read_Input_File(Run& run);
void Write_Gk_Irreps(Run& run);
bool Site_Calculations(Run& run, int s);
void Decompose_Gamma(Run& run, int s);
void General_Information(Run& run, int s);
bool Projection_Basis_Functions(Run& run, int s);

// The program: arguments (without the program name), keyboard, console.
// Exit status 0 only after the normal end.
int Kirenza_Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out);

}  // namespace TELK_Representations
