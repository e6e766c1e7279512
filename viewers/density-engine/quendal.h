// Quendal: the Fourier-map engine.  One control file (.inp) gives the cell,
// the space group, the kind of map and the reflection file (.fou); the engine
// computes the map over the whole cell by an inverse FFT on a power-of-two
// grid (or imports an outside maximum-entropy density), searches its peaks
// and writes the listing (.fout), the peaks file (.pks), the binary map
// (.bin) and the exchange files .vts, .pdb and .pgrid.
//
// Conventions of this header:
// - One Engine_State per run; each step takes it by reference, clears
//   ErrorFlag on entry and sets it when it fails.
// - The listing is kept in memory (Listing) and written whole at the end of
//   the run; the files of a run replace the earlier ones together when it
//   ends well.  A failed run shows its errors on the screen and writes its
//   listing; once its map was made, also the exchange files (and the peaks
//   file of a search that ended well), while the binary map is kept as it was.
// - Column numbers, peak and atom numbers keep their 1-based values.
#pragma once

#include <array>
#include <iosfwd>
#include <sstream>
#include <string>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/crystal/density_maps/density_maps.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace Quendal {

inline constexpr int Max_Reflections = 100000;
inline constexpr int Max_Engine_Atoms = 800;
inline constexpr const char* Engine_Release = "04.06";
// Largest grid the engine allocates (points); beyond it the memory messages.
inline constexpr long long Max_Grid_Points = 1LL << 30;

struct Reflection_Record {
  int H = 0, K = 0, L = 0;
  int Mult = 0;
  float Fo = 0.0f, Fc = 0.0f, Sigma = 0.0f, S = 0.0f, Weight = 1.0f, Phase = 0.0f;
  float A = 0.0f, B = 0.0f;
  float CoefA = 0.0f, CoefB = 0.0f;
};

struct Engine_State {
  // Files
  std::string InputFile, ListingFile = "quendal.out", ReflectionFile, AtomFile, PeaksFile, BinaryMapFile;
  std::string MemDensityFile, RootName;
  bool ReflectionOpened = false, AtomOpened = false;  // the "file" lines found them
  // Presence marks
  int TitleGiven = 0, CellGiven = 0, SpaceGroupGiven = 0, GridGiven = 0, AtomsGiven = 0;
  int SynthesisGiven = 0, TransformGiven = 0, LimitsGiven = 0, ScanWanted = 0, FilesGiven = 0;
  int BinaryWanted = 0, FormGiven = 0, ListMode = 0;
  bool SmaxGiven = false;
  bool SignedFo = false, ListReflections = false, MemDensity = false;
  bool ErrorFlag = false;
  bool DensityDone = false;  // the density step ended well
  bool InputEnded = false;   // end of input at a prompt
  std::string Title, ShortTitle, SpaceGroupSymbol, VersionLine;
  int ColH = 0, ColK = 0, ColL = 0, ColFo = 0, ColFc = 0, ColSigma = 0, ColPhase = 0, ColA = 0, ColB = 0;
  // Crystal data
  TELK_Crystal_Metrics::Cell_Type Cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type SpaceGroup;
  TELK_Atoms::Atom_List_Type Atoms;
  // Synthesis settings
  int FourierType = 1;
  float F000 = 0.0f, Scale = 1.0f;
  int NX = 0, NY = 0, NZ = 0;
  std::array<std::array<float, 2>, 3> Grid{};  // per axis (GridOrigin, GridExtent)
  std::array<float, 3> GridStep{};
  float Smin = 0.0f, Smax = 0.0f, SigmaCut = 0.0f;
  int ReflectionsUsed = 0;
  std::array<std::array<float, 3>, 3> TransformMatrix{};
  // Results
  TELK_Density_Maps::Density_Grid Rho;
  float DensityMin = 0.0f, DensityMax = 0.0f, DensityMean = 0.0f, DensitySigma = 0.0f;
  std::vector<std::array<float, 5>> Peaks;  // x, y, z, site occupancy, density
  int PeaksWanted = 0, PeaksFound = 0;
  float DistMin = 1.0f, DistMax = 2.5f, DistThird = 0.0f;
  float CpuStart = 0.0f, CpuEnd = 0.0f;
  // Reflections
  int ReflectionCount = 0;
  int Hmin = 0, Hmax = 0, Kmin = 0, Kmax = 0, Lmin = 0, Lmax = 0;
  std::vector<Reflection_Record> Reflections;
  // Channels
  std::ostream* Screen = nullptr;
  std::istream* Keyboard = nullptr;
  std::ostringstream Listing;
  bool ListingOpen = false;
};

void Init_Engine_State(Engine_State& E);

// The whole program: arguments without the program name.  Returns 0 only
// after a run that ended "finished OK".
int Run_Engine(const std::vector<std::string>& args, std::istream& in, std::ostream& out);

// Steps of a run, in the order of the driver.
void Read_Engine_Command_Line(Engine_State& E, const std::vector<std::string>& args);
void Open_Engine_Files(Engine_State& E);
void Read_Map_Input(Engine_State& E, const std::vector<std::string>& lines);
void Read_Reflections_And_Atoms(Engine_State& E);
void Choose_Grid(Engine_State& E);
void Fourier_Synthesis(Engine_State& E);
void Import_Mem_Density(Engine_State& E);
void Search_Map_Peaks(Engine_State& E);
void Write_Listing(Engine_State& E, std::ostream& out);
void Write_Map_Summary(const Engine_State& E, std::ostream& out);
void Write_Binary_Map(Engine_State& E);
void Write_Exchange_Files(Engine_State& E);
void Release_Map_Arrays(Engine_State& E);

// Pieces the steps share.
void Write_Engine_Banner(const Engine_State& E, std::ostream& out);
void Write_End_Lines(const Engine_State& E, std::ostream& out);
void Write_Peaks_List(const Engine_State& E, std::ostream& out);
// The bytes of the binary map of the state (the layout the viewer reads).
std::string Binary_Map_Bytes(Engine_State& E);
// Power-of-two size of the grid rule.
int Power_Of_Two_Size(int n);
// " => Message Error: " text to the listing (the screen before it exists).
void Engine_Error(Engine_State& E, const std::string& text);
void Engine_Info(Engine_State& E, const std::string& text);
// The root of a control-file name: the folder kept, the file name up to its first ".".
std::string Root_Of(const std::string& name);

}  // namespace Quendal
