// Harvend's model: observed and calculated G(r) patterns, molecular-crystal
// phases with their super-cells, pair kinds and weights, and the run that
// reads the input file, calculates G(r) and writes the result files.
//
// One Run object holds everything the program keeps for a run (the model,
// the listing, the console).  Arrays are 0-based; pattern, phase and atom
// numbers written to files keep their 1-based values.  Fatal errors leave
// through Stop_With_Message / Abort_Run, which unwind to Harvend_Main; the
// program then exits with status 1.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/maths/general/matrix.h"
#include "lib/refinement/refinement_codes/refinement_codes.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace Harvend {

using Cell_Type = TELK_Crystal_Metrics::Cell_Type;
using Space_Group_Type = TELK_Crystallographic_Symmetry::Space_Group_Type;
using Atom_List_Type = TELK_Atoms::Atom_List_Type;
using Line_List_Type = TELK_Structure_Files::Line_List_Type;

inline constexpr int Max_Patterns = 10;
inline constexpr int Max_Phases = 20;
inline constexpr int Max_Ykvx_Cmd = 15;
inline constexpr int Max_Pdf_Points = 1000000;  // points of a pattern's r grid

struct PDF_Pattern {
  std::string Title;
  std::string Pdf_File = "pdf_pattern.dat";
  std::string Pdf_Format = "pdfgui";
  int Npts = 0;
  int Job_Type = 0;  // 0 X-rays, 1 neutrons
  float Weight = 1.0f;
  std::array<float, 3> Modif{0.95f, 10.0f, 0.0f};
  float Qbroad = 0.0f, Qdamp = 0.0f, Qbroad_Std = 0.0f, Qdamp_Std = 0.0f;
  float Qmax = 0.0f;
  float Rmin = 0.0f, Rmax = 0.0f, Dr = 0.0f;
  float Gobs_Min = 0.0f, Gobs_Max = 0.0f;
  float Scalef = 1.0f, Scalef_Std = 0.0f;
  float Sum_Gobs = 0.0f;
  std::vector<float> R, Gobs, Gcalc, Sigma;
  bool Use_Qmax = false;
  bool Modif_On = false;
};

struct PDF_Phase {
  std::string Title;
  std::string Pair_File;
  std::string Debug_File;
  std::string Formula;
  int N_Pairs = 0;
  int Debug_Unit = 6;
  int Sph_N = 0;
  std::array<int, 3> Supcel{0, 0, 0};
  float Xfract = 1.0f, Xfract_Std = 0.0f;
  float Dns = -1.0f;
  float Num_Dens = 0.0f;
  std::vector<float> B_Avg;
  float Delta1 = 0.0f, Delta2 = 0.0f;
  float Rcut = 0.0f, Sratio = 1.0f;
  float Delta1_Std = 0.0f, Delta2_Std = 0.0f;
  float Size = 0.0f, Size_Std = 0.0f;
  float Sharpf = 1.0f, Sharpf_Std = 0.0f;
  bool Pair_Out = false;
  bool Debug = false;
};

// Pair kinds of one (pattern, phase): kind n of atoms (p, q), p <= q.
struct PDF_Pair_Kinds {
  std::vector<std::string> Labels;        // Np
  std::vector<float> Weights;             // Np: b1 b2 / B^2
  std::vector<int> Index;                 // Na x Na, 1-based kind numbers, [p*Na+q]
  std::vector<std::array<float, 6>> Tensors;
  std::vector<std::array<float, 2>> Bscat;
  int Na = 0;
  int index(int p, int q) const { return Index[static_cast<std::size_t>(p) * Na + q]; }
};

struct Pair_Hist {
  int N_Dist = 0;
  int Kind = 0;
  std::vector<int> Mult;
  std::vector<std::int64_t> Code;
  std::vector<float> Dist;
  std::vector<float> Fwhm;
};

struct Pairs_PDF_Type {
  int N_Kinds = 0;
  std::vector<std::int64_t> Codes;
  std::vector<Pair_Hist> Hist;
};

// A super-cell atom's link to the asymmetric unit: the parent atom (0-based)
// and the operator (1-based) that made its image.
struct Sup_Link {
  int Parent = 0;
  int Symop = 1;
};

// A distance (two atoms) or angle (three, the second at the vertex) restraint
// of a phase: atoms 0-based; the second and third atoms are the images by
// operator Op (1-based) and translation Tr.  Calculated after each fit.
struct PDF_Restraint {
  int N_Atoms = 2;
  std::array<int, 3> Atoms{};
  std::array<int, 2> Op{1, 1};
  std::array<std::array<float, 3>, 2> Tr{};
  float Target = 0.0f, Sigma = 0.0f, Calculated = 0.0f;
};

// The whole model of a run.
struct PDF_Model {
  int N_Patt = 0;
  int N_Phases = 0;
  std::vector<PDF_Pattern> Pattern;
  std::vector<PDF_Phase> Phase;
  std::vector<Cell_Type> Cell;      // after SUPCEL: the super-cell
  std::vector<Cell_Type> Cell_Read; // the cell as read
  std::vector<Space_Group_Type> SpG;
  std::vector<Atom_List_Type> A;
  std::vector<Atom_List_Type> A_Sup;
  std::vector<std::vector<Sup_Link>> Sup_Symop;  // per phase, per super-cell atom
  std::vector<bool> Patt_Active;
  std::array<int, Max_Patterns + 1> Patt_Line{};
  std::array<int, Max_Phases + 1> Phase_Line{};
  // First and last line (1-based, inclusive) of every block.
  std::vector<std::pair<int, int>> Patt_Block, Phase_Block;
  Line_List_Type Tkr_Lines;
  int Global_Iterations = 1;
  bool No_Write_Sigma = false;
  bool Just_Calc = false;
  bool Sharp_List_Out = false;
  float Rmin_Glob = 0.0f, Rmax_Glob = 0.0f;
  int N_Ykvx_Cmd = 0;
  std::array<std::string, Max_Ykvx_Cmd> Ykvx_Cmd{};
  std::array<std::string, Max_Phases + 1> Restr_File{};
  std::array<Line_List_Type, Max_Phases + 1> Restr_Lines{};
  std::array<bool, Max_Phases + 1> Restr_Given{};
  std::array<bool, Max_Phases + 1> No_Rest_Angl{};
  std::array<bool, Max_Phases + 1> No_Rest_Dist{};
  std::array<int, Max_Phases + 1> Sharp_Mode{};
  std::array<std::string, Max_Phases + 1> Sharp_Model{};
  std::array<bool, Max_Phases + 1> Sharpf_Given{};
  // Per phase, [super-cell atom * Na + atom]: the pair is sharpened.
  std::vector<std::vector<bool>> Sharp_Pairs;
  std::vector<std::vector<PDF_Pair_Kinds>> Pair_Kinds;  // [pattern][phase]
  // Results of the last pair calculation.
  std::vector<std::array<float, 3>> Cell_Vectors;
  int N_Cells = 0;
  long long N_Gauss = 0;
  // The fit: the best Chi2 of the run (kept from one global iteration to the
  // next) and the count of trials that lowered it.
  float Best_Chi2 = 1.0e35f;
  int Lsq_Iteration = 0;
  long long N_Zero_Width = 0;  // pairs skipped for a zero Gaussian width
  int Threads = 0;             // of the pair loop; 0: the processors the run may use, at most 8
  Pairs_PDF_Type Pairs_PDF;
  std::vector<std::vector<PDF_Restraint>> Restraints;  // per phase
  // The codes that Calculate_Gr_Deriv reads: the non-atomic parameters (three
  // per pattern, eleven per phase) and the cosines and sines of the cell
  // angles of every phase (from the cells when not given); the atom codes
  // are those of the lists A.
  TELK_Refinement_Codes::NonAtomic_Parameter_List_Type Nonatomic_Params;
  std::vector<std::array<float, 3>> Cos_Angles, Sin_Angles;
  PDF_Model() {
    Sharp_Mode.fill(2);
    Sharp_Model.fill("Factor");
  }
};

// A fatal stop: the message and which of the two closing lines follows it.
struct Harvend_Stop {
  std::string Message;
  bool Aborted = false;
};

struct Run {
  PDF_Model M;
  std::ostream* Out = nullptr;  // console
  std::istream* In = nullptr;
  std::ostringstream Lun;       // the listing, written whole at the end or at a stop
  std::string Listing_File;
  std::string Code;
  std::string Out_Code;
  std::string Mode_Word;
  bool Refinement = true;
  bool New_File = false;
  double T0 = 0.0;
  bool Fitted = false;  // the fit ran at least once; Chi2 is its last value
  float Chi2 = 0.0f;
};

// ---- Main program
int Harvend_Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out);
[[noreturn]] void Stop_With_Message(const std::string& message);
[[noreturn]] void Abort_Run(const std::string& message);
void Write_Banner(std::ostream& out);
void Time_Unit(float t, float& factor, std::string& unit);
std::string Cpu_Time_Line(const std::string& text, float seconds, int decimals = 2);

// ---- Input file
bool Read_Pdf_Tkr_File(Run& r, const std::string& code, const std::string& mode);
// The cell content of the atoms (occupancy x M per atom, summed by species in
// order of first appearance), each count with three decimals: C8.000O2.000.
std::string Formula_From_Atoms(const Atom_List_Type& atoms, int M);
// Atoms and mass (g/cm^3) per cell of volume V of the same content.
void Densities_From_Atoms(const Atom_List_Type& atoms, int M, float V, float& number_density, float& mass_density);
float Get_Scattering_Power(int job_type, const std::string& symbol);

// ---- Super-cell
// One atom of the unit cell: the image by operator Symop of atom Parent (0-based).
struct Cell_Atom {
  std::string Label, Chem_Symbol, Sfac_Symbol, Therm_Type = "isotr";
  float Occ = 1.0f, Biso = 0.0f;
  std::array<float, 3> X{};
  std::array<float, 6> U{};
  int Symop = 1;
  int Parent = 0;
};
void Build_Sup_Atom_List(PDF_Model& m, int phase);
// The unit-cell atoms repeated over the super-cell of the phase into sup, their
// links into Sup_Symop of the phase (0-based).
void Expand_Cell_Atoms_To_Sup(PDF_Model& m, int phase, const std::vector<Cell_Atom>& cell, Atom_List_Type& sup);

// ---- Pair kinds, pairs and G(r)
void Set_Pair_Weights(PDF_Model& m);
void Cells_Within_Radius(const Cell_Type& cell, float dmin, float dmax, int& n,
                         std::vector<std::array<float, 3>>& list, float* diag = nullptr);
void Gauss_Array(const float* x, int n, float fwhm, float* out);
std::vector<std::int64_t> Pack_Pair_Code(const std::vector<int>& a, const std::vector<int>& b,
                                         const std::vector<int>& c, const std::vector<int>& v);
std::int64_t Pack_Pair_Code(int a, int b, int c, int v);
// The four fields of a code: second atom, first atom, translation, kind or multiplicity.
std::array<int, 4> Unpack_Pair_Code(std::int64_t code);
std::vector<std::array<int, 4>> Unpack_Pair_Codes(const std::vector<std::int64_t>& codes);
struct Fit_Parameter;
// p, f: 0-based pattern and phase.  Console lines go to out when given.
// With params and cols, in the same pass cols[j] = d Gcalc / d params[j] of
// this phase on the pattern's grid (zero for parameters of other patterns
// and phases).  The pair loop runs on Threads threads over fixed blocks of
// first atoms added up in block order: the sums do not depend on the count.
// unit_gr, when given, receives the phase's G(r) as at a fraction of 1.
void Build_Pairs_PDF(PDF_Model& m, int p, int f, PDF_Pattern& pattern, std::ostream* out = nullptr,
                     const std::vector<Fit_Parameter>* params = nullptr, std::vector<std::vector<float>>* cols = nullptr,
                     std::vector<float>* unit_gr = nullptr);
// Sharp_Pairs of every phase by its Sharp_Mode: 1 the pairs of the distance
// restraints (first atom with the images of the second near the target),
// 2 the intra-molecular pairs (an atom with the operator-1 images of a later
// atom near their distance in the cell), 3 all pairs, other modes none.
// Restraints come from Read_Pdf_Restraints.  With list_out the sharpened
// distances go to out_code + "_dist_sharp.out".
void Set_Sharpened_Pairs(PDF_Model& m, const std::string& out_code, bool list_out);
void Apply_Size_Envelope(const float* r, int n, float D, int N, float* env, float* denv = nullptr);
// Npts = n; the four arrays n zeros each.  n below 1: a line on standard
// output and the arrays as they were.
void Allocate_PDF_Pattern(PDF_Pattern& pattern, int n);
void Deallocate_PDF_Pattern(PDF_Pattern& pattern);
// Tensors of every pair kind (T11 T22 T33 T12 T13 T23): G N (Ui + Uj) N G, so
// that the mean-square displacement along a fractional vector d is d T d / r^2.
void Set_Pair_Tensors(const Atom_List_Type& atoms, const Cell_Type& cell, PDF_Pair_Kinds& kinds);

// ---- The fit
// The atom kinds follow the atom code names: x, y, z, Biso, occupancy, U11..U23.
enum class Fit_Kind { Scale, Qdamp, Qbroad, Fraction, Delta1, Delta2, Cell_A, Cell_B, Cell_C, Alpha, Beta, Gamma, Size, Sharpf,
                      Atom_X, Atom_Y, Atom_Z, Atom_B, Atom_Occ, Atom_U11, Atom_U22, Atom_U33, Atom_U12, Atom_U13, Atom_U23 };
// A field of an atom moved with a refined one: value = Base + Ratio (refined - its Base).
struct Atom_Tie {
  Fit_Kind Kind = Fit_Kind::Atom_X;
  int Phase = 0;
  int Atom = 0;
  float Ratio = 1.0f;
  float Base = 0.0f;
};
// Pattern and phase 0-based; a pattern parameter ignores Phase and the other way round.
// Atom parameters name the atom (0-based) of the phase and the fields tied to it.
struct Fit_Parameter {
  Fit_Parameter() = default;
  Fit_Parameter(Fit_Kind kind, int pattern = 0, int phase = 0) : Kind(kind), Pattern(pattern), Phase(phase) {}
  Fit_Kind Kind = Fit_Kind::Scale;
  int Pattern = 0;
  int Phase = 0;
  int Atom = 0;
  float Base = 0.0f;
  std::vector<Atom_Tie> Ties;
  std::string Label;  // the atom's, for names
};
bool Is_Atom_Kind(Fit_Kind k);
std::string Fit_Parameter_Name(const Fit_Parameter& p);
// The lsq_conditions block: cycles (0: the driver's own count), tolerance,
// correlation threshold and box percentage (used when 0 < Boxp < 300).
struct Fit_Conditions {
  int Maxfun = 0;
  float Tol = 1.0e-5f;
  int Corrmax = 50;
  float Boxp = 0.0f;
  bool Box = false;
};
// Reads the block after an lsq_conditions line of lines; false with error
// naming the line when a value is not a number.
bool Read_Fit_Conditions(const Line_List_Type& lines, Fit_Conditions& c, std::string& error);
// The conditions report of the listing.
void Write_Fit_Conditions(std::ostream& out, const Fit_Conditions& c, int n_free);
// The cell as read tied by the crystal system of the phase, the super-cell
// and the number density made from it again.
void Cell_Constraints_By_System(PDF_Model& m, int phase);
// The fraction of the last phase: 1 less those of the others.
void Set_Last_Phase_Fraction(PDF_Model& m);
// Nonatomic_Params named and started from the model (three entries per
// pattern, eleven per phase, codes 0) with room for n entries, and the tables
// of the cell angles.  Nothing in the program calls it.
void Init_Param_Names(PDF_Model& m, int n);
// Cos_Angles and Sin_Angles from the cell angles of every phase, or of one
// phase when phase >= 0 (the tables are sized for all phases first).
void Set_Cell_Angle_Tables(PDF_Model& m, int phase = -1);
// The angle p1-p0-p2 (degrees) of fractional points with the metric G; 0
// when an arm is shorter than 1e-5.  Nothing in the program calls it.
void Angle_At_Vertex(const std::array<float, 3>& p1, const std::array<float, 3>& p0, const std::array<float, 3>& p2,
                     const std::array<std::array<float, 3>, 3>& G, float& angle);
// The cost of the torsion restraints of the refinement-codes module, their
// calculated angles stored.  Nothing in the program calls it.
void Torsion_Restraints_Cost(const Cell_Type& cell, const TELK_Atoms::Atom_List_Type& A,
                             const TELK_Crystallographic_Symmetry::Space_Group_Type& spg, float& cost);
// The pairs (1,2), (1,3) ... (n-1,n) of the phase's atoms with their
// distances, labels cut or padded to label_length.  Nothing in the program calls it.
void Intra_Molecular_Distances(const PDF_Model& m, int phase, std::vector<float>& distances, int& n_pairs,
                               std::vector<std::string>& first, std::vector<std::string>& second,
                               std::size_t label_length);
// Gcalc of every active pattern; with jac, per parameter the derivative of the
// points of the active patterns in order.
void Calculate_Gr(PDF_Model& m, const std::vector<Fit_Parameter>& params, std::vector<std::vector<float>>* jac);
// Gcalc of every pattern from the pair sums of its phases (scale, fractions,
// damping envelope, Qmax termination; no sharpening, no size envelope).
// With Deriv, zero on entry, column c-1 receives the derivative of the
// pattern's points (rows) by the parameters of code c (1..N_Refined), angles
// per degree; a fraction moves its phase against the last one.  Each atom's
// site fraction is stored in its occupancy multiplier.  Nothing in the run
// calls it.
void Calculate_Gr_Deriv(PDF_Model& m, TELK_Math_General::Matrix<float>* Deriv = nullptr);
// Levenberg-Marquardt fit of the parameters against Gobs; the model keeps the
// refined values with their deviations.  False with info on bad input or failure.
// Every trial that lowers Best_Chi2 of the model counts an iteration
// (Lsq_Iteration) and writes its R-factor, Chi2 and restraint costs to screen
// and lun; summary receives the correlations and the final parameter table.
bool Refine_Gr(PDF_Model& m, const std::vector<Fit_Parameter>& params, const Fit_Conditions& cond, float& chi2,
               std::string& info, std::ostream* lun = nullptr, std::ostream* screen = nullptr,
               std::ostream* summary = nullptr);
// The DFIX and AFIX lines of the restraint files of the phases (without the
// kinds a NOREST_DIST/NOREST_ANGL line turns off); false with error naming
// the phase and the line's fault.
bool Read_Pdf_Restraints(PDF_Model& m, std::string& error);
// The restraint values of the model as it stands (distances in A, angles in degrees).
void Calculate_Restraints(PDF_Model& m);
// The parameters given codes by the GVARY lines of the input file and the
// atom parameters by the VARY/FIX/EQUAL lines (fields sharing a code move
// together, by their multipliers): with one pattern and one phase all lines
// are read, otherwise each pattern's and each phase's own block, with the
// phase's restraint file; "cell" follows the phase's crystal system.  fit is
// set by a GVARY, VARY or lsq_conditions line; each faulty code line adds a
// " => " line with its message to error and the reading goes on.
// With lun, the table of every parameter of the model with its value, code,
// multiplier and free status (the first of its code in its family) is written.
// With echo, the GVARY and VARY lines read (a 51st GVARY line stops the run)
// with the tables of the parameters they give codes to.
std::vector<Fit_Parameter> Read_Fit_Parameters(const PDF_Model& m, bool& fit,
                                               std::string* error = nullptr, std::ostream* lun = nullptr,
                                               std::ostream* echo = nullptr);
// The value and deviation of a fit parameter in the model.
float& Fit_Value(PDF_Model& m, const Fit_Parameter& p);
float& Fit_Std(PDF_Model& m, const Fit_Parameter& p);

// ---- Fourier transform of data
struct Ft_Model {
  int Ft_Npts = 0;
  std::vector<float> Ft_Grid, Ft_Result;
  bool Ft_Modif_On = false;
  std::array<float, 3> Ft_Modif{0.95f, 10.0f, 0.0f};  // amplitude, width, centre of the window's modification
  bool Ft_Cut_On = false;
  float Ft_Cutoff = 0.0f;
};
// Ft_Result(j) = 2/pi sum_i x(i) y(i) dx sin(t(j) x(i)) D(i, j) over the rows
// (x, y) of the table, dx its first step, D the sphere window when Ft_Modif_On.
// False with error for fewer than two rows or a last abscissa of 0.
bool Sine_Transform_Data(Ft_Model& ft, const std::vector<std::array<float, 2>>& table, std::string& error,
                         std::ostream* out = nullptr);
void Outer_Product(const std::vector<float>& a, const std::vector<float>& b, std::vector<std::vector<float>>& out);
// Adds into gcalc (on Ft_Grid) for each kind q its first count[q] Gaussians:
// area mult[q][s] w[q], centre r0[q][s], full width H[q][s], within 5 H.
// With timing, the CPU-time line.
void Add_Pair_Gaussians(const Ft_Model& ft, std::vector<float>& gcalc, const std::vector<std::vector<float>>& r0,
                        const std::vector<std::vector<float>>& H, const std::vector<float>& w,
                        const std::vector<std::vector<int>>& mult, const std::vector<int>& count,
                        std::ostream* timing = nullptr);
// The model values of a G(r) made again from a pair histogram on the
// transform grid.  Atoms: the first atoms and the super-cell atoms that the
// histogram codes name, in fractions of the cell of Orth and Cell_Vectors.
struct Grid_Model {
  float Rmin = 0.0f, Dr = 0.0f;
  float Qbroad = 0.0f, Qdamp = 0.0f, Scale = 1.0f;
  float Delta1 = 0.0f, Delta2 = 0.0f, Rcut = 0.0f, Sratio = 1.0f;
  int Natoms = 0;
  float Dens = 0.0f;
  int Nkinds = 0;
  std::vector<float> Kind_Weight;
  std::vector<std::array<float, 6>> Kind_U;  // Cartesian U11 U22 U33 U12 U13 U23 of each kind
  Atom_List_Type Atoms, Atoms_Sup;
  std::array<std::array<float, 3>, 3> Orth{};
};
// gcalc (on Ft_Grid) replaced by the G(r) of the histogram entries of the
// first Nkinds kinds: per entry the Gaussian of its multiplicity, kind weight
// and width from the kind's tensor along the pair; then normalised, less the
// density term, damped and terminated at Ft_Cutoff when Ft_Cut_On.  Entries
// of zero distance, negative width factor or zero width are skipped; a grid
// point at 0 gives 0.  False with error for Natoms < 1, an undefined step or a
// code naming no atom or translation.  With timing, the CPU-time line.
bool Update_Gr_From_Histogram(const Ft_Model& ft, const Grid_Model& gm, const Pairs_PDF_Type& pairs,
                              const std::vector<std::array<float, 3>>& cell_vectors, std::vector<float>& gcalc,
                              std::string& error, std::ostream* timing = nullptr);
namespace detail {
// The termination of g at the pattern's Qmax.
void termination_filter(const PDF_Pattern& p, std::vector<float>& g);
}  // namespace detail
// Unit-area Gaussians of full width at half maximum H.
std::vector<float> Gauss_Values(const std::vector<float>& x, float H);

// ---- Chemical formula
// Entries beyond the capacity of symbols/amounts are dropped.
void Parse_Chemical_Formula(const std::string& formula, std::vector<std::string>& symbols,
                            std::vector<float>& amounts, int capacity, int* n_entries, int* n_species,
                            std::ostream* out = nullptr);

// ---- Observed data
bool Read_Observed_Data(Run& r, PDF_Pattern& pattern, int k, std::string& error);

// ---- Refined input file (chi2 null: no fit ran)
void Write_Refined_Tkr_File(Run& r, const std::string& file, const float* chi2 = nullptr);

// ---- Result files
void Write_Pairs_File(Run& r, int ipat, int iph, const std::string& file);
void Write_Gcalc_File(const PDF_Pattern& pattern, const std::string& file);
void Write_Prf_File(const Run& r, const PDF_Pattern& pattern, const std::string& name);
// Writes a whole file through a temporary beside it; a failure stops the run.
// what_more follows the file's name in the message.
void Write_Result_File(const std::string& path, const std::string& text, const std::string& what_more = "");

}  // namespace Harvend
