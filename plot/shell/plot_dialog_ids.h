// Identifiers of the file dialogs of cardomex-2006: the data format, the XY
// export, the raw-data correction and the inputs of the indexing and
// propagation-vector programs.  The tables that define the dialogs and the
// code that fills and reads them both take them from here.
#pragma once

namespace cardomex {

inline constexpr int Ok_Button = 1, Cancel_Button = 2;

// Format of the data file: one radio button per format code, in code order.
namespace Format_Dialog {
inline constexpr int Id = 104;
inline constexpr int Free = 1002, Two_Axis = 1003, Nls = 1004, Multidetector = 1005, High_Resolution = 1006,
                     Old_High_Resolution = 1007, Dmc = 1008, Socabim = 1009, Xysigma = 1010, Gsas = 1011,
                     Gsas_Tof = 1599, Panalytical = 1601, Time_Variable = 1600, Isis = 1602;
}  // namespace Format_Dialog

// Export Data as *.xys: the x window and a linear background.
namespace Xys_Dialog {
inline constexpr int Id = 183;
inline constexpr int X_Min = 1674, X_Max = 1681, Background_Text = 1690, Background_Formula = 1691, Slope = 1685,
                     Offset = 1686;
}  // namespace Xys_Dialog

// Raw data: efficiency correction or none.
namespace Raw_Dialog {
inline constexpr int Id = 158;
inline constexpr int Correct = 1525, Do_Not_Correct = 1526;
}  // namespace Raw_Dialog

// Input parameters for TREOR.
namespace Treor_Dialog {
inline constexpr int Id = 168;
inline constexpr int Title = 1603, Theta = 1604, Two_Theta = 1605, D_Spacing = 1606, Cell_Edge = 1607, Volume = 1608,
                     Beta = 1609, Zero_Shift = 1610, Wavelength = 1611, Merit = 1613;
}  // namespace Treor_Dialog

// Input parameters of the powder indexing.
namespace Indexing_Dialog {
inline constexpr int Id = 150;
inline constexpr int Title = 1386, Lines = 1384, Theta = 1020, Two_Theta = 1021, D_Spacing = 1023, Q = 1022;
inline constexpr int Cubic = 1360;  // then tetragonal, hexagonal, orthorhombic, monoclinic, triclinic
inline constexpr int A_Max = 1366, B_Max = 1367, C_Max = 1368, Beta_Min = 1369, Beta_Max = 1370, Volume_Min = 1371,
                     Volume_Max = 1372, Wavelength = 1373, Weight = 1374, Density = 1375, Density_Error = 1376,
                     Eps = 1377, Merit = 1378, Impurities = 1379, Zero_Search = 1380, Zero_Refinement = 1381,
                     Option = 1593;
}  // namespace Indexing_Dialog

// Input parameters for ITO.
namespace Ito_Dialog {
inline constexpr int Id = 167;
inline constexpr int Title = 1594, Wavelength = 1598, Zero_Shift = 1602;
}  // namespace Ito_Dialog

// Input parameters of the propagation-vector search.
namespace Sat_Dialog {
inline constexpr int Id = 164;
inline constexpr int Title = 1565, Lattice = 1566, Cell = 1567, Tolerance = 1568, K_Range = 1569, Points = 1570,
                     Wavelength = 1575, Short_Output = 1571, Long_Output = 1572, No_Output = 1573,
                     Special_K = 1574;
}  // namespace Sat_Dialog

// The progress of the quick-view window's scan of a directory.
namespace Scan_Dialog {
inline constexpr int Id = 120;
inline constexpr int Progress = 1221;
}  // namespace Scan_Dialog

// About...: the program's name, its version and date, its icon.
namespace About_Dialog {
inline constexpr int Id = 103;
inline constexpr int Name = 1230, Version = 1231, Icon = 1288, Suite = 1232, Built = 1233;
}  // namespace About_Dialog

}  // namespace cardomex
