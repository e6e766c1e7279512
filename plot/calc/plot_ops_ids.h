// Identifiers of the dialogs of the profile operations: excluded regions,
// deletion, the list operations, display and player, spectral lines, sums,
// multiplication, HKL Gen and the pair-distribution input file.  The tables
// that define the dialogs and the code that fills and reads them both take
// them from here.
#pragma once

#include "plot/shell/plot_dialog_ids.h"

namespace cardomex {

// The select-all and deselect-all buttons under a grid of profiles.
inline constexpr int Select_All_Button = 1332, Deselect_All_Button = 1333;

// Admin. Excluded Regions: the tree of profiles and their regions.
namespace Regions_Dialog {
inline constexpr int Id = 110;
inline constexpr int Tree = 1319, Delete_All = 1323, Delete = 1322, Insert = 1324;
}  // namespace Regions_Dialog

// Add exclude region: its limits and the profiles it goes to.
namespace Exclude_Dialog {
inline constexpr int Id = 121;
inline constexpr int From = 1225, To = 1224, Profiles = 1228;
}  // namespace Exclude_Dialog

// Delete profiles.
namespace Delete_Dialog {
inline constexpr int Id = 138;
inline constexpr int Profiles = 1220, Select_All = 1409, Deselect_All = 1410;
}  // namespace Delete_Dialog

// Sorting profiles: the key (one radio button each) and the order.
namespace Sort_Dialog {
inline constexpr int Id = 142;
inline constexpr int Profiles = 1290, By_Name = 1020, By_Title = 1021, By_Temperature = 1022, By_Custom = 1023,
                     Ascending = 1229, Descending = 1291, Apply = 1320;
}  // namespace Sort_Dialog

// Offset/Align profiles.
namespace Offset_Dialog {
inline constexpr int Id = 105;
inline constexpr int Profiles = 1340, Offset_X = 1341, Offset_Y = 1342, Manual = 1343;
}  // namespace Offset_Dialog

// Linear scaling of x (154) or y (152): the fixed reference, the present and
// the new value; both show the same note.
inline constexpr int Scaling_Note = 9001;
namespace Scale_X_Dialog {
inline constexpr int Id = 154;
inline constexpr int Profiles = 1416, Reference = 1418, Present = 1419, New_Value = 1420, Manual = 1417;
}  // namespace Scale_X_Dialog
namespace Scale_Y_Dialog {
inline constexpr int Id = 152;
inline constexpr int Profiles = 1412, Reference = 1413, Present = 1414, New_Value = 1415, Manual = 1411;
}  // namespace Scale_Y_Dialog

// Shift profiles: the new stagger and the last one, shown read-only.
namespace Shift_Dialog {
inline constexpr int Id = 143;
inline constexpr int Shift_X = 1334, Shift_Y = 1335, Last_X = 1336, Last_Y = 1337;
}  // namespace Shift_Dialog

// Normalize Profiles (Same Monitor).
namespace Monitor_Dialog {
inline constexpr int Id = 146;
inline constexpr int Average = 1345, Normalization = 1346;
}  // namespace Monitor_Dialog

// Focus: the typed plot limits.
namespace Focus_Dialog {
inline constexpr int Id = 193;
inline constexpr int Note = 9006, X_Min = 1716, X_Max = 1717, Y_Min = 1714, Y_Max = 1715;
}  // namespace Focus_Dialog

// GRAPH SHOW: what of the PRF file is drawn and which profiles are shown.
namespace Show_Dialog {
inline constexpr int Id = 119;
inline constexpr int Note = 9007, Prf_File = 1032, Calculated = 1040, Difference = 1042, Reflections = 1044,
                     Background = 1739, Profiles = 1033, Select_All = 1043, Deselect_All = 1408;
}  // namespace Show_Dialog

// Playing control: the buttons, the speed, the options and what is shown.
namespace Player_Dialog {
inline constexpr int Id = 147;
inline constexpr int Play = 1348, Stop = 1349, First = 1350, Step = 1354, Close = 1351, Speed = 1347,
                     Slowest = 9008, Fastest = 9012, Speed_Label = 9013, Auto_Repeat = 1353, Reverse = 1355, Keep = 1734, Profile_Label = 9009,
                     Profile = 1315, Title_Label = 9010, Title = 1352, Temperature_Label = 9011, Temperature = 1735,
                     Progress = 1221;
}  // namespace Player_Dialog

// Wavelengths for Spectral Lines: the anode and its four wavelengths.
namespace Lines_Dialog {
inline constexpr int Id = 191;
inline constexpr int Anode = 1712, Wavelengths = 1713;
}  // namespace Lines_Dialog

// Summation/Average of profiles.
namespace Sum_Dialog {
inline constexpr int Id = 141;
inline constexpr int Label = 1338, Profiles = 1331;
}  // namespace Sum_Dialog

// Multiply Y / Shift X: the grid, the values set on every row and the buttons.
namespace Multiply_Dialog {
inline constexpr int Id = 159;
inline constexpr int Caption = 1008, Profiles = 1527, Maximum = 1666, Normalize = 1665, Shift = 1530,
                     Set_Shift = 1528, Multiplier = 1531, Set_Multiplier = 1529, Save = 1534, Apply = 1532,
                     Close = 1533;
}  // namespace Multiply_Dialog

// HKL Gen: per cell parameter (a, b, c, alpha, beta, gamma) its value, track
// bar, Fine box and the labels at the two ends of the bar.
namespace Hklgen_Dialog {
inline constexpr int Id = 156;
inline constexpr int Cell[6] = {1423, 1425, 1427, 1429, 1432, 1433};
inline constexpr int Bar[6] = {1426, 1428, 1430, 1431, 1434, 1436};
inline constexpr int Fine[6] = {1507, 1508, 1510, 1509, 1511, 1512};
inline constexpr int Left[6] = {1513, 1514, 1516, 1515, 1518, 1517};
inline constexpr int Right[6] = {1524, 1523, 1522, 1521, 1520, 1519};
inline constexpr int Group_Label = 9002, Space_Group = 1439, System_Label = 9003, Crystal_System = 1440,
                     Change = 1441, Start = 1437, Stop = 1438;
}  // namespace Hklgen_Dialog

// HKL Gen: the space group and the x space with its constants.
namespace Hkl_Space_Dialog {
inline constexpr int Id = 157;
inline constexpr int Space_Group = 1424, Two_Theta = 1020, Tof = 1021, Wavelength = 1421, Dtt1 = 1422, Dtt2 = 1435;
}  // namespace Hkl_Space_Dialog

// Pair-distribution input file.
namespace Pdf_Dialog {
inline constexpr int Id = 184;
inline constexpr int Cell_Header = 9004, Cell = 1709, Space_Group = 1373, Neutrons = 1700, X_Rays = 1701,
                     Atoms_Header = 9005, Atoms = 1687, R_Min = 1689, R_Max = 1691, Step = 1693, Q_Max = 1695,
                     Q_Damp = 1697, Q_Broad = 1699, Linear_Sharpening = 1703, Quadratic_Sharpening = 1705,
                     Output = 1707, Import_Cif = 1452, Import_Tkr = 1681, Import_Pcr = 1685, Import_Shelx = 1686,
                     Save = 1706, Harvend = 1708;
}  // namespace Pdf_Dialog

}  // namespace cardomex
