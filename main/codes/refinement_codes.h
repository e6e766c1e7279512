// Main_Codes: refinement code words of the run model.
//
// A code word c carries a parameter number n = int(|c|/10) (0: not refined)
// and a multiplier m = (|c| - 10 n) with the sign of c; values sharing a
// number are constrained together.  Decoding turns every code word of the
// model into number and multiplier, encoding rebuilds the words.  The five
// groups of slots: atom parameters (64 per atom), propagation-vector
// components, magnetic-domain populations, phase-in-pattern slots and pattern
// slots.  Errors of the code treatment use the format reader's status (100)
// and message block, as the reader does.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "main/model/control_model.h"

namespace Main_Codes {

using Run_Model::Control_File_Model;

// One code word, single precision throughout.
struct Decoded_Code {
  int number = 0;
  float multiplier = 0.0f;
};
Decoded_Code Decode_Code(float code);
// sign(m) (10 n + |m|); 0 when n is 0 and aut is off.
float Encode_Code(int number, float multiplier, bool aut);

// The working cell of the reader's call: a, b, c, alpha, beta, gamma in, the
// constrained cell out, with the reciprocal metric as an upper triangle:
// (1,1) G*11, (2,2) G*22, (3,3) G*33, (1,2) 2G*12, (1,3) 2G*13, (2,3) 2G*23.
struct Cell_Work {
  std::array<float, 6> Cell{};
  Run_Model::RMat3 Metric{};
};

// Imposes the crystal system of phase n's Laue class on the cell of the
// phase in pattern k (values in cw, codes in the model), builds the cell
// record (the phase's own record the first time) and the metric.  False when
// the cell cannot be built.
bool Apply_Cell_Constraints(Control_File_Model& m, int n, int k, Cell_Work& cw);
// The code part alone, renumbering bare multipliers from counter.
void Apply_Cell_Codes(Control_File_Model& m, int n, int k, int& counter);

// How the symmetry pass runs.  debug: what it does goes to the file of the
// job's code and "_debug.inf" (nothing of the program's own asks for it).
// editor_moments: the moments of an atom follow the magnetic symmetry when
// Isy is 2 and |JBT| is 10, as the control-file editor and converter run the
// pass (the program itself: the phase's own flag, JBT 10 with Isy 2 or -6).
struct Symmetry_Pass_Options {
  bool debug = false;
  bool editor_moments = false;
};

// After reading: Maximum_Lcode, the -k partners of the propagation vectors,
// and under Aut the cell codes of every pattern.
void Apply_Symmetry_Constraints(Control_File_Model& m, const Symmetry_Pass_Options& options = {});

// The helix constraint of an atom of a phase with Hel 1: the imaginary part
// of its moment made perpendicular to the real part, from the cell cosines
// cos alpha, cos beta, cos gamma (nothing when no such direction exists).
void Apply_Moment_Constraint(Control_File_Model& m, const Run_Model::Phase_Record& ph, Run_Model::Atom_Record& a,
                             const std::array<float, 3>& cosines);

// Largest parameter number over all code words of the model.
int Highest_Code_Number(const Control_File_Model& m);
// The distinct parameter numbers above n that decoded slots carry, ascending.
std::vector<int> Numbers_Above(const Control_File_Model& m, int n);

// The cell limits that the limit entries name: for every measured pattern,
// phase n, cell parameter p (1..6: a, b, c, alpha, beta, gamma, in phase
// slots 6..11) and limit entry whose parameter number ili (1-based, within
// VLIM1 and VLIM2) that cell parameter refines, in that order, fn(n, p, ili).
// The codes are read decoded or not, as the model holds them.
void For_Each_Cell_Limit(const Control_File_Model& m, const std::function<void(int n, int p, int ili)>& fn);
// The same on a model that grows the pattern records it is asked for.
void For_Each_Cell_Limit(Control_File_Model& m, const std::function<void(int n, int p, int ili)>& fn);

// The stages of the decoding, each on its own:
// the phases' use and the decoding pass with its zeroing, moment constraints
// and errors (stopping at the first error outside the atoms); the highest
// number met.  Aut, Codes_Decoded and Maximum_Lcode are left alone.
int Decode_And_Count_Codes(Control_File_Model& m);
// The atom slots of phase n and its extras level; nmax raised to the numbers
// met.  False at a code error (the phase's later atoms are skipped).
bool Decode_Phase_Atom_Codes(Control_File_Model& m, int n, int& nmax);
// The automatic numbering after the explicit numbers up to nmax: the gaps
// first, then new numbers, the gaps closed and N_Refined.  False (with the
// code error) when a number would pass MaxPARAM.
bool Number_Codes_Automatically(Control_File_Model& m, int nmax);

void Decode_Refinement_Codes(Control_File_Model& m);
void Encode_Refinement_Codes(Control_File_Model& m);
void Mark_Refined_Phases(Control_File_Model& m);

}  // namespace Main_Codes
