// Run_Model: the run model of one refinement job.
//
// One `Control_File_Model` per job: the job creates it, sets its inputs
// (`Job_Code`, `Pattern(1).Dat_Name`, `Seq_Mode`, `Multi_Pattern_Seq`) and
// passes it by reference to the control-file reader (`Read_Control_File`,
// main/reader) and to every later step.  Nothing of a run lives in
// namespace-level variables, so a second job in the same process starts from
// a fresh model.
//
// Conventions of this header:
// - Index data keep their 1-based values: `Pattern(k)`, `Phase(n)`,
//   `In_Pattern(n, k)`, `Atom(i)` take the numbers of the control file.  The
//   records are sized by the job's counts and grow on access up to the fixed
//   limits below; an index outside 1..limit is a programming error and stops
//   the program with a message (the reader checks the file's counts against
//   the limits first and reports them as reading errors).
// - Per-slot tables (`Phase_Par`, `Atom_Par`, `Glb`) are indexed by slot
//   number through the accessors `Par(s)`, `Code(s)`, `Num(s)`.
// - Texts are std::string without padding; logical fields are bool, integer
//   flags that the files write as -1/0 are int.
// - Fields whose values the reset leaves alone start each job at their
//   program-start values (zero, blank), since the model is fresh per job.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/model/integrated_data.h"
#include "main/model/form_factor_model.h"
#include "main/model/mode_model.h"
#include "main/model/profile_points.h"
#include "main/model/reflection_rows.h"
#include "main/model/rigid_model.h"
#include "main/model/run_arrays.h"
#include "main/model/scattering_tables.h"

namespace Run_Model {

using Vec3 = std::array<float, 3>;
using IVec3 = std::array<int, 3>;
using IMat3 = std::array<std::array<int, 3>, 3>;
using RMat3 = std::array<std::array<float, 3>, 3>;

// ---- Fixed limits of the model (printed by the dimension report) --------
inline constexpr int NPATT = 80;    // patterns
inline constexpr int NATS = 830;    // atoms of all phases
inline constexpr int MPAR = 1800;   // non-atomic parameter slots per phase and pattern
inline constexpr int IEXCL = 30;    // excluded regions per pattern
inline constexpr int IBACP = 277;   // background points per pattern
inline constexpr int NPHT = 16;     // phases
inline constexpr int NMAGM = 8;     // magnetic matrices per operator
inline constexpr int NBASIS = 12;   // basis functions per representation
inline constexpr int NIREPS = 9;    // representations of all phases
inline constexpr int N_EQ = 384;    // operators / propagation vectors per phase
inline constexpr int NGL = 300;     // global parameters per pattern
// The slots of a pattern's parameter block (Glb) that the control file names,
// 0-based (the word's slot n is Glb[n - 1]).  Dtt1, Dtt2 and TOF_2Theta are
// SyCos, SySin and Lambda of a time-of-flight or energy pattern; Bck_n is
// Bck_0 + n.
namespace Glb_Slot {
inline constexpr std::size_t Zero = 0, SyCos = 1, Dtt1 = 1, SySin = 2, Dtt2 = 2, Ztherm = 3, Dtt1t = 4, Dtt2t = 5,
                             Xcross = 6, Wcross = 7, Lambda = 8, TOF_2Theta = 8, P0_mabs = 9, Cp_mabs = 10,
                             Tau_mabs = 11, Lambda_rat = 12, Bck_0 = 13;
}
// The fixed slots of a phase in a pattern (Phase_Pattern_Record::Slots),
// numbered from 1.  Time-of-flight patterns and split profiles give some
// slots other meanings (the second names); slots 6 to 11 hold the cell as
// read, then the reciprocal-metric coefficients.
namespace Phase_Slot {
inline constexpr int Scale = 1, Bov = 2, U = 3, V = 4, W = 5, Sig2 = 3, Sig1 = 4, Sig0 = 5, Cell_A = 6, Cell_B = 7,
                     Cell_C = 8, Cell_Alpha = 9, Cell_Beta = 10, Cell_Gamma = 11, Pref1 = 12, Pref2 = 13, Ext1 = 13, Ext2 = 14, Ext3 = 15, Ext4 = 16, Ext5 = 17,
                     Ext6 = 18, Ext7 = 19, Asym1 = 14,
                     Alpha0 = 14, X = 15, Y = 16, Shape1 = 17, Str1 = 18, Str2 = 19, Str3 = 20, LorStr = 33, GauSiz = 34,
                     Asym2 = 35, Beta0 = 35, Asym3 = 36, Alpha1 = 36, Asym4 = 37, Beta1 = 37, Shift1 = 38, Shift2 = 39,
                     Chiral_Frac = 39, Shift3 = 40, S_L = 41, D_L = 42, U2 = 43, V2 = 44, W2 = 45, Ur = 46, Vr = 47,
                     Wr = 48, Etar0 = 49, Xr = 50, Gam2 = 46, Gam1 = 47, Gam0 = 48, LStr = 49, LSiz = 50, LorSiz = 51,
                     Alph0t = 60, Beta0t = 61, Alph1t = 62, Beta1t = 63, Zero_ph = 95, SyCos_ph = 96, SySin_ph = 97,
                     Last_Fixed = 97;
}
// The slots of an atom (Atom_Record::Slots), numbered from 1: the seven
// magnetic terms 6..12 (moments, helix, cone or rigid-group terms by the
// phase's kind), the betas 13..18 (a rigid group's origin in 12..14) and
// the form-factor parameters from 19.
namespace Atom_Slot {
inline constexpr int X = 1, Y = 2, Z = 3, Biso = 4, Occ = 5, Mag_First = 6, Rx = 6, Ry = 7, Rz = 8, Ix = 9, Iy = 10,
                     Iz = 11, MagPh = 12, Cone_Phase = 8, X_RGB = 12, Beta11 = 13, Beta22 = 14, Beta33 = 15, Beta12 = 16, Beta13 = 17,
                     Beta23 = 18, Form_First = 19;
}
inline constexpr int N_LINC = 30;   // linear restraints
inline constexpr int NAT_P = 64;    // parameters per atom
inline constexpr int NCONST = 500;  // soft constraints per kind and phase
inline constexpr int N_SPE = 16;    // additional scattering-factor entries
inline constexpr int N_FORM = 60;   // values per scattering-factor table
inline constexpr int NPR = 150;
inline constexpr int INPR = 25;
inline constexpr int NPRC = 150;
inline constexpr int NSOL = 10;
inline constexpr int N_SYM_LINES = 7680;  // stored operator-block lines per phase
inline constexpr int N_COMMAND_LINES = 20;
inline constexpr int N_TIME_REV = 25;      // time-reversal signs on the line
inline constexpr int N_ADD_BACK = 10;
inline constexpr int N_LR_COEF = 10;
inline constexpr int N_DOM = 24;

// A value, its code word (the multiplier once decoded) and its parameter
// number, for slots numbered from 1; the tables grow to the slot used.
class Slot_Table {
 public:
  // Slots 1..initial exist from the start; further ones are added on access
  // (Reserve before taking the address of several slots beyond them).
  explicit Slot_Table(int limit = 0, int initial = 0) : limit_(limit) {
    if (initial > 0) grow(initial);
  }
  void Reserve(int s) { grow(s); }
  float& Par(int s) { return need(s), par_[static_cast<std::size_t>(s - 1)]; }
  float& Code(int s) { return need(s), code_[static_cast<std::size_t>(s - 1)]; }
  int& Num(int s) { return need(s), num_[static_cast<std::size_t>(s - 1)]; }
  float Par(int s) const { return in(s) ? par_[static_cast<std::size_t>(s - 1)] : 0.0f; }
  float Code(int s) const { return in(s) ? code_[static_cast<std::size_t>(s - 1)] : 0.0f; }
  int Num(int s) const { return in(s) ? num_[static_cast<std::size_t>(s - 1)] : 0; }
  int Size() const { return static_cast<int>(par_.size()); }
  int Limit() const { return limit_; }
  // Slots 1..Size() in place (read only).
  const float* Pars() const { return par_.data(); }
  const float* Codes() const { return code_.data(); }
  const int* Nums() const { return num_.data(); }
  bool operator==(const Slot_Table&) const = default;

 private:
  bool in(int s) const { return s >= 1 && s <= Size(); }
  void need(int s) {
    if (!in(s)) grow(s);
  }
  void grow(int s);
  int limit_;
  std::vector<float> par_, code_;
  std::vector<int> num_;
};

// ---- Per pattern ---------------------------------------------------------
// Lookup table of a resolution file: d-spacing (time of flight) or 2theta /
// energy (Res 4, 8) against the instrumental terms.
inline constexpr int N_RES_POINTS = 400;
struct Resolution_Table {
  int n_points = 0;
  std::array<float, N_RES_POINTS> x{}, sig2{}, gam{}, alf{}, bet{}, shift{}, sl{}, dl{};
  // x never decreases over its n_points (set by the reader of the Res 4 and
  // 8 tables): a position is then found without scanning the column.
  bool x_increasing = false;
  // Time-of-flight blocks on their own d grids: alpha/beta and shift.
  int n_ab = 0, n_shift = 0;
  std::array<float, N_RES_POINTS> x_ab{}, x_shift{};
  bool operator==(const Resolution_Table&) const = default;
};

// What a pattern's resolution file gives beyond the pattern's own fields
// (Zero_i, Dtt1_i, Dtt2_i, Dtt1t_i, Dtt2t_i, TwoThetaBank_i, Tof_Range_*).
struct Instrument_Resolution {
  std::string Title;
  std::array<float, 2> U_inst{}, V_inst{}, W_inst{}, X_inst{}, Y_inst{}, Z_inst{};
  float Zerot_i = 0.0f, xcross_i = 0.0f, wcross_i = 0.0f;
  float Sig2_i = 0.0f, Sig1_i = 0.0f, Sig0_i = 0.0f, Gamma2_i = 0.0f, Gamma1_i = 0.0f, Gamma0_i = 0.0f;
  float Alpha0_i = 0.0f, Beta0_i = 0.0f, Alpha1_i = 0.0f, Beta1_i = 0.0f;
  float Alpha0t_i = 0.0f, Beta0t_i = 0.0f, Alpha1t_i = 0.0f, Beta1t_i = 0.0f;
  bool wave_given = false, range_given = false, cthm_given = false, rpolarz_given = false, asym_given = false;
  bool sig_gam_table = false, alf_bet_table = false, shift_table = false;
  Resolution_Table Table;
  bool operator==(const Instrument_Resolution&) const = default;
};

// Intensity corrections of a pattern (its .cor file): Cor 1 a table of
// values A at abscissae S; Cor 2 Kind, Function and coefficients A with
// deviations S.
inline constexpr int N_CORR = 150;
struct Correction_Data {
  int N = 0, Kind = 0, Function = 0;
  std::array<float, N_CORR> A{}, S{};
  bool operator==(const Correction_Data&) const = default;
};

// The user's numerical peak shape (global.shp): NP nodes at X of M tables
// at positions T, values P and second values Q per table and node.
struct Numerical_Profile {
  bool Read = false;
  int NP = 0, M = 0;
  std::vector<float> T, X;
  std::vector<std::vector<float>> P, Q;  // [table][node]
};

struct Scattering_Entry {
  std::string Sf_Label;  // 4 characters
  float Sf_Anom_Real = 0.0f, Sf_Anom_Imag = 0.0f;
  int Sf_Kind = 0;
  int Sf_Tab_N = 0;
  std::vector<float> Sf_Coef;   // coefficients, or the tabulated values
  std::vector<float> Sf_Tab_X;  // abscissae of a table
  std::vector<float> Sf_Pair_X, Sf_Pair_Y;  // (sin(theta)/lambda, f) pairs to be fitted
  bool operator==(const Scattering_Entry&) const = default;
};

struct Pattern_Record {
  // Head of the file (set by the reader before the reset).
  int Pat_Flag = 1;
  float W_PAT = 1.0f;
  std::string Dat_Name, Dat_Ext, Irf_Name, Spr_Name;
  // Job lines.
  int Job = 2, Npr = 7, Nba = 0, Nba_Sign = 0, Nex = 0, Nsc = 0, Nor = 0, Iwg = 0, Ilo = 0, Res = 0, Ste = 0,
      Uni = 0, Cor = 0, Anm = 0;
  // Measured data to fit: neutron or X-ray (|Job| < 2) and electron data (Job 4).
  bool observed() const { return (Job > -2 && Job < 2) || Job == 4; }
  bool Int = false;
  bool Neutron_Like = false;
  int Nsc_Abs = 0;
  // Output line.
  int Ipr = 0, Ppl = 0, Ioc = 1, Ls1 = 0, Ls2 = 0, Ls3 = 0, Prf = 1, Ins = 0, Hkl = 0, Fou = 0, Ana = 0;
  // Wavelength and range lines.
  float Thmin = 1.0f, Step = 0.02f, Thmax = 150.0f, PSD = 0.0f, Sent0 = 0.0f;
  float Plot_Min = 0.0f, Plot_Max = 0.0f;
  std::array<float, 2> Lambda{}, Lambda_Weight{};
  int Ratio_Neg = 0;
  float Bkpos = 40.0f, Wdt = 8.0f, Cthm = 0.91f;
  std::array<float, 2> muR{};
  float AsyLim = 0.0f, Rpolarz = 0.0f;
  int Iabscor = 2;
  float Data_Factor = 1.0f;  // factor applied when the observed pattern is read
  std::vector<float> Bkpos_Points;        // Nba positions
  std::vector<float> Excl_Low, Excl_High;  // Nex regions
  // Abscissa range over which the argument of the Chebyshev coefficients
  // (Bck_0..Bck_23) runs; Low >= High: Thmin..Thmax, the control file's.
  float Cheb_Low = 0.0f, Cheb_High = 0.0f;
  std::array<float, 24> Cheb_Read{};  // the coefficients as read, kept when the range is set
  std::array<std::string, 24> Cheb_Text{};  // their words in the file (every digit given)
  bool Bkg_Refined = false;
  float Pat_Factor = 0.0f;
  int Pat_Counter = 0;
  Intensity_Sets Sets;  // Uni 10: the intensity-set block
  bool Vary_Flag = false, Fix_Flag = false;
  std::string Vary_Line, Fix_Line;
  std::vector<Scattering_Entry> Sf;        // Nsc_Abs entries
  std::vector<float> Sf_Pair1, Sf_Pair2;   // pairs of the extra coefficient lines
  // Pattern parameter block: 300 slots of value, code word and number.
  std::array<float, NGL> Glb{}, Glb_Code{};
  std::array<int, NGL> Glb_Num{};
  // Instrument block.
  int MORE = 0;
  float TwoTheta_Bank = 0.0f, Dtt1_Eff = 0.0f, Dtt2_Eff = 0.0f, Dtt1t_Eff = 0.0f, Dtt2t_Eff = 0.0f;
  int N_Add_Back = 0;
  std::array<std::string, N_ADD_BACK> Add_Back_File{};
  float Window_Fourier = 0.0f;
  // Values a resolution file supplies (zero without one).
  float Zero_i = 0.0f, Dtt1_i = 0.0f, Dtt2_i = 0.0f, Dtt1t_i = 0.0f, Dtt2t_i = 0.0f, TwoThetaBank_i = 0.0f;
  float Tof_Range_Min = 0.0f, Tof_Range_Max = 0.0f;  // in force when above 1
  Instrument_Resolution Resolution;
  Correction_Data Corrections;
  // Observed pattern, set by the data reader and the set-up.
  int NPTS = 0, Numor = 0, Const_Step = 1;
  float TSAMP = 0.0f, Var_Scale = 1.0f, Ymax = 0.0f;
  bool Xray = false, Bkg_By_Function = false;
  int Anode_Code = 0;  // column of the anomalous-dispersion table, 0 for neutrons
  int Calc_Mode = 0;   // calculation mode of the profile routines (set-up, last step)
  // Offset in the summary of the two wavelength fields of the set-up's
  // conditions (-1: none), for the refined wavelength at the end.
  std::int64_t Sum_Wavelength_Field = -1;
  // Point columns, 1-based through index i - 1: TXV has one spare row for
  // the extrapolated abscissa.
  std::vector<float> TXV, Y, VAR, YC, BK;
  std::vector<int> IWW;
  // Additional background profiles: [profile][point].
  std::vector<std::vector<float>> BKPROF;
  // Chi2 of the pattern (all points) after the last cycle's statistics: the
  // figure the live plot and the sequential progress lines show.
  float Chi2 = 0.0f;
  bool operator==(const Pattern_Record&) const = default;
};

// Reader state that lasts from one pattern to the next within a job.
struct Data_Reader_State {
  bool Data_File_Open = false;
  int Bank_Number = 0;
  std::string Title, Heading;
  float fac_x = 1.0f, fac_y = 1.0f;
  int Data_Line = 0;  // lines read from the open data file
  // Multi-bank time-of-flight files: set from the heading and the first BANK
  // line of each file, kept for its later banks.
  bool Ralf_Mode = false;
  std::string Instrument;
  bool Resolution_File_Open = false;
  std::string Gsas_Bintyp;  // binning type and coefficients of the last GSAS BANK line
  std::array<float, 4> Gsas_Coeffs{};
};

// ---- Per phase -----------------------------------------------------------
struct Distance_Restraint {
  std::array<std::string, 2> Dis_Lab;
  int Dis_Sym = 0;
  Vec3 Dis_Trans{};
  float Dis_Val = 0.0f, Dis_Sig = 0.0f;
  std::array<int, 2> Dis_Atom{};
  float Dis_Calc = 0.0f;  // distance of the last cycle
};
struct Angle_Restraint {
  std::array<std::string, 3> Ang_Lab;
  std::array<int, 2> Ang_Sym{};
  std::array<float, 6> Ang_Trans{};
  float Ang_Val = 0.0f, Ang_Sig = 0.0f;
  std::array<int, 3> Ang_Atom{};
  float Ang_Calc = 0.0f;  // angle of the last cycle
};
struct Moment_Restraint {
  std::string Mom_Lab;
  float Mom_Val = 0.0f, Mom_Sig = 0.0f;
};
// What one kind of soft constraint of a phase gave in the last cycle: the
// number applied, Sum{w r^2} / N and sqrt(Sum{r^2} / N) (0 when N is 0).
struct Restraint_Statistics {
  int N = 0;
  float Q = 0.0f, Rms = 0.0f;
};

// Magnetic and displacement matrices of one operator (position in the input).
struct Operator_Matrices {
  std::array<int, NMAGM> Mag_Rot{};
  std::array<float, NMAGM> Mag_Phase{};
  std::array<int, NMAGM> Dep_Rot{};
  std::array<float, NMAGM> Dep_Phase{};
};

struct Phase_Record {
  // Title and control lines.
  std::string Phase_Name;  // 164 characters
  int Mag_Only = 0;
  int Nat = 0, Dis = 0, Ang = 0, Jbt = 0, Isy = 0, Str = 0, Furth = 0, Nvk = 0, More = 0;
  float ATZ = 0.0f;
  float Cell_Mass = 0.0f;  // mass of the cell content (amu) from the set-up; 0: no density
  std::string K_Equiv_Flag;  // "Y", "N"; blank before the control line
  int Jvi = 0, Jdi = 0, Hel = 0, Sol = 0, Mom = 0, Ter = 0, N_Domains = 0;
  float Max_Dst = 2.5f, Max_Ang = 0.0f;
  std::string Bv_Calc;
  int N_cations = 0, N_anions = 0;
  float Tolerance = 0.0f;
  std::vector<std::string> Cation_Name, Anion_Name;
  int Shub_Group = 0;
  // COMMANDS block.
  std::vector<std::string> Command_Lines;
  int N_Commands = 0;
  int Content_Flag = 0;
  IVec3 NN_Grid{};
  int Layer_Axis = 0, Layer_Order = 0;
  int Mag_Merge = 0, Eff_Moment = 0, Save_Mag_Strf = 0, Dom_Set = 0;
  // Space group and operators.
  std::string SpG_Symbol;  // 20 characters
  int Sym_Input = 0, Mag_Below = 0;
  TELK_Crystallographic_Symmetry::Space_Group_Type SpG;
  TELK_Magnetic_Symmetry::Magnetic_Space_Group_Type MSpG;  // the Shubnikov group of a Shubnikov phase
  int Nsym = 0, Cen = 0, Laue = 0;
  float Fac_SF = 0.0f;
  int Fac_SF2 = 0;
  int User_Ops = 0;
  std::vector<int> Op_Rot;   // Nsym signed indices into Rot_Ref_Table
  std::vector<Vec3> Op_Tr;   // Nsym translations
  std::vector<int> Time_Rev;
  std::vector<std::string> Sym_Lines;
  int N_SymLines = 0;
  int MagMat = 0, N_Bas = 0, DepMat = 0;
  std::array<int, NBASIS> Coef_Imag{};
  std::vector<Operator_Matrices> Op_Matrices;  // by position in the input
  // Profile models.
  int Strain_Model = 0, Size_Model = 0, ModS = 0, Ext_Model = 0;
  std::array<float, 4> Strain_Axis{}, Platelet_Axis{}, Shift_Axis{};  // [3]: squared reciprocal length
  std::vector<std::array<int, 5>> Shift_Cond;
  std::vector<std::array<float, 5>> Size_Cond;
  std::vector<IVec3> Size_Add_Cond;
  int N_Size_Cond_Zero = 0;
  int N_Shift_Cond_Zero = 0;  // shift conditions with n1 = n2 = n3 = 0 (set-up)
  // Cell and propagation vectors.
  TELK_Crystal_Metrics::Cell_Type Cell_Rec;
  bool Cell_Done = false;
  // The user's (lower, upper) limits of a, b, c, alpha, beta, gamma, kept by
  // the set-up before it turns them into limits on the metric coefficients.
  std::array<std::array<float, 2>, 6> Cell_Limit_Save{};
  bool Cell_Limits_Saved = false;
  std::string Cell_Info;
  std::vector<Vec3> Kvec, Kvec_Code;
  std::vector<IVec3> Kvec_Num;
  bool Chiral_Flag = false;
  bool UB_mat = false;
  RMat3 UB_Matrix{};
  // Soft restraints.
  std::vector<Distance_Restraint> Dis_Restraints;
  std::vector<Angle_Restraint> Ang_Restraints;
  std::vector<Moment_Restraint> Mom_Restraints;
  Restraint_Statistics Dis_Stats, Ang_Stats, Mom_Stats;
  // Read with the atom block.
  RMat3 Jdi_Matrix{};
  Vec3 Jdi_Shift{};
  std::vector<int> Kvec_Used;  // [0]: magnetic atoms read; [v]: vector v used
  std::vector<int> Kvec_Mod;   // modulated phases: [0] 1; [v]: some wave on vector v
  float Max_Amplitude = 2.0f;
  bool Max_Amplitude_Given = false;
  int N_Form_Obj = 0;
  Mode_Description Modes;  // phase types +-6
  Rigid_Build Rigid;       // phase types +-4
  bool Rigid_Radians = false;  // angles of degree groups (DEG >= 1) turned into radians by the set-up
  // Derived.
  float Occ_Normaliser = 0.0f;  // C of the cell content: general over first-site multiplicity times occupancy
  int Phase_Par_Count = 0;
  bool Layer_In_Fractions = false;  // the set-up turned the layer-axis coordinates from angstroms to fractions  // refined parameters first found among the phase's atoms (set before the cycles)
  bool Phase_Excluded = false;
  int Atom_Model_Level = 0;
  int Aniso_Mode = 0;  // 1: atoms with betas (N_t 2 or 3), reported in their own block
  bool Phase_Atoms_Refined = true;  // false once no structural parameter is refined
  int Last_Par_Slot = 97;
  std::vector<std::string> Further_Name;  // by further parameter n (slot 97 + n)
};

// ---- Per phase in pattern ------------------------------------------------
struct Phase_Pattern_Record {
  int Phase_Contrib = 0, Irf = 0, Npr_Phase = 0, Jtyp = 0, Nsp_Ref = 0, Ph_Shift = 0;
  std::array<std::array<float, 4>, 5> Pref_hkl{};  // [axis][component]; [3] squared reciprocal length
  float Brind = 0.0f, Rmua = 0.0f, Rmub = 0.0f, Rmuc = 0.0f;
  int Num_ScaleFact = 0, Naxes = 0, N_Int_steps = 0;
  float Dlim = 0.0f;  // d-spacing limit of a DLIM command
  float SX_Lambda = 0.0f;
  int itypd = 0, ipow = 0;
  std::string Hkl_File;
  // Special reflections: h, k, l and propagation-vector number of each.
  std::vector<std::array<int, 4>> Spec_Hkl;
  std::array<float, 6> Phase_Cell{};
  float R_Bragg = 0.0f;
  int Nref_Phase = 0;
  float Cell_Volume = 0.0f;  // of the cell in this pattern (set-up)
  Integrated_Set Int_Set;     // integrated intensities of the phase in the pattern
  Slot_Table Slots{MPAR, 97};  // Phase_Par, Phase_Par_Code, Phase_Par_Num
  bool operator==(const Phase_Pattern_Record&) const = default;
};

// ---- Atoms (all phases in one list) --------------------------------------
struct Atom_Record {
  std::string Atom_Lab;  // 6 characters
  std::string Atom_Typ;  // 4 characters
  int Mag = 0, Vek = 0, N_type = 0, Spc = 0, N_Dep_Lines = 0;
  // Displacement waves of a modulated atom (N_Dep_Lines of them, values in
  // slots 19 + 7(w - 1) ..): displacement-matrix set and propagation vector.
  std::array<int, 6> Wave_Dep{}, Wave_Vek{};
  std::array<int, 2> In_Fin{};
  std::string Atom_Line_Rest;  // the comment from its "#", 80 characters
  int Mult = 0;                // site multiplicity (set-up)
  float Chem_Occ = 0.0f;       // normalised chemical occupancy (set-up)
  float Cov_Rad = 0.0f;        // covalent radius, for distances (set-up)
  Slot_Table Slots{NAT_P, NAT_P};  // Atom_Par, Atom_Par_Code, Atom_Par_Num
};

// ---- Job-wide records ----------------------------------------------------
struct Linear_Restraint {
  std::string LR_Ident;
  int LR_Ncoef = 0;
  float LR_Value = 0.0f, LR_Sigma = 0.0f;
  std::vector<float> LR_Coef;
  std::vector<int> LR_Par;
  float LR_Calc = 0.0f;  // value of the combination in the last cycle
};

struct Magnetic_Domain_Set {
  int N_Dom = 0;
  int Dom_Pairs = 0, Dom_Twin = 0, Dom_Trans = 0;
  std::array<IMat3, N_DOM> Dom_Rot{};
  std::array<Vec3, N_DOM> Dom_Tr{};
  std::array<std::array<float, 2>, N_DOM> Dom_Pop{}, Dom_Pop_Extra{}, Dom_Pop_Code{};
  std::array<std::array<int, 2>, N_DOM> Dom_Pop_Num{};  // parameter numbers
  bool Dom_Chiral = false;
};

// Basis vectors of one irreducible representation: per operator, N_Bas
// complex vectors.
struct Irrep_Basis {
  std::vector<std::array<Vec3, NBASIS>> Bas_Real, Bas_Imag;  // by operator position
};

// The slot of an atom that holds its coordinate along the layer axis of a
// layered phase (in angstroms in the control file, a fraction in the run):
// the axis's coordinate; in a rigid-body phase the group origin on a group's
// first atom (slots 12 to 14), 0 for every other atom.  0 when the phase has
// no layer axis.
int Layer_Slot(const Phase_Record& ph, const Atom_Record& a);

struct Control_File_Model {
  Control_File_Model();

  // ---- Inputs from the job (set before Read_Control_File) ----
  std::string Job_Code;          // control-file code (path without extension)
  std::string Date_Time;         // the job's date-and-time text, set when it started
  // 1 when the last reflection file found by name was not the first name
  // tried: the phase reflection files then go to "hkl_out" names.
  int Reflection_Fallback = 0;
  bool No_Npatt_Line = false;    // the control file has no NPATT line (one pattern)
  int Seq_Mode = 0;              // 1 in sequential mode
  std::string Temperature_File;  // file of sample temperatures ("-temp"); empty when not given
  bool Multi_Pattern_Seq = false;
  int Processed_File_Count = 0;  // files of the sequential series run before this one
  bool Save_Calc_Files = false;  // sequential: each run writes its calculated patterns
  // Where the reader's and the run arrays' screen lines go (std::cout when
  // null), and the answer source of the data-file prompt (blank when empty).
  std::ostream* Screen = nullptr;
  std::function<std::string()> Read_User_Line;
  std::vector<std::string> Screen_Log;  // the text of every screen line written
  // Set by a program that edits the file instead of running it: an input file
  // that the file names (resolution, profile-intensity, LAUE reflection or
  // F(L) histogram file) and that is missing does not stop the reading; its
  // name is kept in Missing_Input_Files, in the order read.
  bool Input_Files_Optional = false;
  std::vector<std::string> Missing_Input_Files;

  // ---- Job error state (also `Job_Error_Flag`, `Job_Error_Text`) ----
  bool Main_Error = false;
  std::string Main_Error_Mess;  // 512 characters
  // The extinction warning pending in the job: the text of the last
  // reflection whose extinction correction had to be fixed to 1.0.
  std::string Extinction_Warning;

  // ---- Head of the file ----
  std::string Title;
  bool Print_Pcr = false;
  int Echo_Unit = 0;
  bool Single_Format = true;
  // Set by an editor that reads a single-pattern file without knowing its
  // data file: the writer keeps that layout (the data file still given at
  // run time) instead of naming a data file it cannot know.
  bool Keep_Single_Layout = false;
  float Global_Chi2 = 1.0e8f;
  // Global_Chi2 as the control file gave it; 1e8 when the file has no Chi2
  // line (the final Chi2 is compared with it).
  float Initial_Chi2 = 1.0e8f;
  int Npatt = 1;

  // ---- Job-wide switches ----
  int Nph = 1, Dum = 0, Ias = 0, Nre = 0, Cry = 0;
  bool Opt = false, Aut = false;
  int Mat = 0, NLI = 0, Rpa = 0, Sym = 0, Sho = 0, Pcr = 1, NCY = 1;
  float Eps = 0.1f;
  std::array<float, 4> Relax{1.0f, 1.0f, 1.0f, 1.0f};
  int Plot_Pattern = 1;
  int N_Refined_Line = 0;  // line of the control file that gave N_Refined
  int N_Refined = 0, Int_Data_Flag = 0, NCyclM = 0, Nsolu = 0, Num_Ref = 0, Nscalef = 0, ISwap = 0;
  int Cycle_Flag = 0;
  // Cleared by the set-up for profile matching with a constant scale: the
  // cycle driver's divergence stop (with Dum = 2) then does not apply.
  bool Divergence_Stop = true;
  int Soft_Cons_Flag = 0, Any_Domains = 0;
  // Monte Carlo, simulated annealing, single-crystal calculation.
  float T_ini = 0.0f, Anneal = 0.0f, Accept = 0.0f;
  int NumTemps = 0, NumThCyc = 0, InitConf = 0, NAlgor = 0, Var_Real_Imag = 0;
  std::array<int, 8> Seed_Random{};
  std::array<int, 12> Real_Imag_Coef{};
  bool Chi2_Cost = false, Multiphase = false;
  float Polarp = 0.0f, Polarm = 0.0f;
  std::vector<Linear_Restraint> Linear_Restraints;
  float Restraint_Sum = 0.0f;  // Sum{W (Vobs - Vcal)^2} of the linear restraints, last cycle
  // Cell content of the last CONTENT command.
  int N_Content = 0;
  std::array<std::string, 16> Content_Symbol{};
  std::array<int, 16> Content_Count{}, Content_Z{};
  std::array<Magnetic_Domain_Set, 3> Mag_Domain_Set{};
  std::vector<Irrep_Basis> Irreps;  // representations of all phases, in phase order
  int N_Irreps_Total = 0;
  // Refinement codes.
  bool Codes_Decoded = false;
  int Maximum_Lcode = 0;

  // ---- Records, 1-based accessors ----
  // Inline when the record exists; growing or a bad index out of line.
  Pattern_Record& Pattern(int k) { return held(patterns, k) ? patterns[ix(k)] : Pattern_Grown(k); }
  Phase_Record& Phase(int n) { return held(phases, n) ? phases[ix(n)] : Phase_Grown(n); }
  Phase_Pattern_Record& In_Pattern(int n, int k) {
    return held(in_pattern, n) && held(in_pattern[ix(n)], k) ? in_pattern[ix(n)][ix(k)] : In_Pattern_Grown(n, k);
  }
  Atom_Record& Atom(int i) { return held(atoms, i) ? atoms[ix(i)] : Atom_Grown(i); }
  const Pattern_Record& Pattern(int k) const { return held(patterns, k) ? patterns[ix(k)] : Pattern_Fault(k); }
  const Phase_Record& Phase(int n) const { return held(phases, n) ? phases[ix(n)] : Phase_Fault(n); }
  const Phase_Pattern_Record& In_Pattern(int n, int k) const {
    return held(in_pattern, n) && held(in_pattern[ix(n)], k) ? in_pattern[ix(n)][ix(k)] : In_Pattern_Fault(n, k);
  }
  const Atom_Record& Atom(int i) const { return held(atoms, i) ? atoms[ix(i)] : Atom_Fault(i); }
  int Pattern_Count() const { return static_cast<int>(patterns.size()); }
  int Phase_Count() const { return static_cast<int>(phases.size()); }
  int Atom_Count() const { return static_cast<int>(atoms.size()); }
  // Global number of the first atom of phase n, minus one.
  int Atom_Offset(int n) const;
  // First of the five parameter slots (D-HG^2, D-HL, Shift, Del_U/sig1,
  // Del_Y/gam2) of special reflection j (1-based) of phase n in pattern k:
  // after the phase's last fixed slot, behind those of the earlier phases.
  int Special_Slot(int n, int k, int j) const;

  Numerical_Profile Shape_Table;

  // ---- Observed-data and resolution readers ----
  Data_Reader_State Data_Reader;

  // ---- Run arrays and dimensions ----
  Run_Dimensions Dims;
  Run_Arrays Arrays;
  std::int64_t Allocated_Memory = Fixed_Array_Memory;
  // Reflection rows of each pattern, [pattern - 1].
  std::vector<Pattern_Reflections> Reflections;
  // Chemical species of each pattern and of every atom.
  Scattering_Tables Scattering;
  std::vector<Sash_Record> Sash;  // SASH atoms of all phases, in file order
  std::vector<Multipolar_Site_Record> Multipolar_Sites;  // multipolar atoms of all phases, in file order
  Profile_Points Spr_Points;     // the profile-intensity file of a search (Ipr -2)

  std::vector<Pattern_Record> patterns;
  std::vector<Phase_Record> phases;
  std::vector<std::vector<Phase_Pattern_Record>> in_pattern;  // [phase][pattern]
  std::vector<Atom_Record> atoms;

 private:
  template <class T>
  static bool held(const std::vector<T>& v, int i) {
    return i >= 1 && i <= static_cast<int>(v.size());
  }
  static std::size_t ix(int i) { return static_cast<std::size_t>(i - 1); }
  Pattern_Record& Pattern_Grown(int k);
  Phase_Record& Phase_Grown(int n);
  Phase_Pattern_Record& In_Pattern_Grown(int n, int k);
  Atom_Record& Atom_Grown(int i);
  const Pattern_Record& Pattern_Fault(int k) const;
  const Phase_Record& Phase_Fault(int n) const;
  const Phase_Pattern_Record& In_Pattern_Fault(int n, int k) const;
  const Atom_Record& Atom_Fault(int i) const;
};

// Writes one message line: " => " in front of the text unless its first or
// second character is "=".  Screen_Log keeps the text as passed.
void Write_Screen_Line(Control_File_Model& m, const std::string& text);

// The reset before the general section: every field its start value, except
// the head fields the reader set (title, pattern count, flags and weights,
// layout, Chi2, Opt, Aut, echo, the data-file names) and the run arrays'
// weighting records.
void Init_Control_Model(Control_File_Model& m);

// The squared reciprocal lengths (component 4) of phase n's strain, platelet
// and shift axes and of its preferred-orientation directions in pattern k,
// from the metric coefficients of the cell (slots 6-11) of phase n in pattern
// k: set from the cell read, and again from the refined cell before each
// cycle's set-ups, so that a direction parallel to a reflection stays so.
void Set_Axis_Lengths(Control_File_Model& m, int n, int k);

// Sizes the pattern, phase and phase-in-pattern records for Npatt and Nph
// (records only grow), so that references to them stay valid while a
// reading fills them.
void Size_Records(Control_File_Model& m);

}  // namespace Run_Model
