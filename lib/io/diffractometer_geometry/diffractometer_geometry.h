// TELK_Diffractometer_Geometry: single-crystal diffractometer geometry.
//
// Frames: z4 is the phi-axis frame fixed to the crystal (z4 = UB h),
// z2 = X(chi) Phi(phi) z4 the omega-axis frame, z1 = Omega(omega) z2 the
// laboratory frame.  The beam travels along +y, z is up; a detector
// direction is (gamma, nu) and sees Q = (sin g cos n, cos g cos n - 1, sin n)/lambda.
// Rotations follow Busing and Levy: R3(a) = [[c, s, 0], [-s, c, 0], [0, 0, 1]]
// for omega and phi, X(chi) = [[c, 0, s], [0, 1, 0], [-s, 0, c]], Rx(a) the
// rotation about x used for the azimuth psi.
//
// Single precision; angles in degrees, wavelengths in angstroms, vectors in
// reciprocal angstroms (|z| = 1/d).  Matrices are [row][col].  Routines report
// through an integer flag: 0 success, 1 null vector, 2 out of reach, negative
// values for geometric impossibilities (the UB builders: a logical and a
// message).  The module keeps only the detector records as state.
#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/io/instrument_data/instrument_data.h"
#include "lib/maths/general/matrix.h"

namespace TELK_Diffractometer_Geometry {

using Vec3 = std::array<float, 3>;
using Mat3 = std::array<std::array<float, 3>, 3>;
using TELK_Crystal_Metrics::Cell_Type;
using TELK_Crystal_Metrics::Zone_Basis_Type;

// ---- Elementary routines and frames
float Reduce_Angle_180(float angle);
Mat3 Phi_Rotation(float a);  // R3(a), also the omega circle
Mat3 Chi_Rotation(float a);  // X(a)
Mat3 X_Rotation(float a);    // Rx(a)
void Normalize_Vector(Vec3& v, int& flag);
void Polar_Angles(const Vec3& v, float& chi, float& phi);
void B_Matrix_From_Cell(const Cell_Type& cell, Mat3& B);
void Theta_From_Vector(float lambda, const Vec3& z, float& d, float& theta, int& flag);
void Theta_From_Cell(float lambda, const Vec3& h, float a, float b, float c, float alpha, float beta, float gamma,
                     float& d, float& theta, int& flag);
// p and q are changed (p normalised, q the second axis): pass copies.
void Orthonormal_Frame(Vec3& p, Vec3& q, Mat3& T, int& flag);
void Psi_Reference_Vectors(const Vec3& h, const Mat3& UB, Vec3& a, Vec3& b, int& flag);

Vec3 Z2_From_Z4(const Vec3& v, float chi, float phi);
Vec3 Z4_From_Z2(const Vec3& v, float chi, float phi);
Vec3 Z1_From_Z2(const Vec3& v, float omega);
Vec3 Z2_From_Z1(const Vec3& v, float omega);
Vec3 Z1_From_Z4(const Vec3& v, float omega, float chi, float phi);
Vec3 Z4_From_Z1(const Vec3& v, float omega, float chi, float phi);

Vec3 Z1_From_Gamma_Nu(float lambda, float gamma, float nu);
Vec3 Z1_From_Normal_Beam(float lambda, float gamma, float omega, float nu);
Vec3 Z4_From_Normal_Beam(float lambda, float chi, float phi, float gamma, float omega, float nu);
Vec3 Z4_From_Angles(float lambda, float gamma, float omega, float chi, float phi);
Vec3 Z4_From_Four_Circle(float lambda, float two_theta, float omega, float chi, float phi);

// ---- UB matrix and cell
void UB_From_Two_Vectors(const Mat3& B, const Vec3& hA, const Vec3& hB, const Vec3& tA, const Vec3& tB, Mat3& UB,
                         int& flag);
void UB_From_Two_Reflections(float lambda, const Cell_Type& cell, const Vec3& hA, const Vec3& hB, float omegaB,
                             Mat3& UB, bool& ok, std::string& message);
void UB_From_Zone_Axis(float lambda, const Cell_Type& cell, Zone_Basis_Type& zone, const Vec3& h, float omega,
                       Mat3& UB, bool& ok, std::string& message);
// direct and reciprocal: a, b, c, alpha, beta, gamma; each output optional.
void Cell_From_UB(const Mat3& UB, std::ostream* unit = nullptr, std::array<float, 6>* direct = nullptr,
                  std::array<float, 6>* reciprocal = nullptr);

// ---- Four-circle settings and azimuthal scans
void Bisecting_Angles(float lambda, const Vec3& z4, float& two_theta, float& omega, float& chi, float& phi,
                      int& flag);
// lambda, UB and code used only when all three are given (the current
// orientation and instrument otherwise; a given code is still used).
void Setting_Angles_HKL(const Vec3& h, float& two_theta, float& omega, float& chi, float& phi, int& flag,
                        std::optional<float> lambda = std::nullopt, const Mat3* UB = nullptr,
                        std::optional<int> geometry = std::nullopt);
void Psi_Rotated_Setting(const Vec3& h, const Vec3& z4, float psi, const Mat3& UB, float& omega, float& chi,
                         float& phi, int& flag);
void Psi_Of_Setting(const Vec3& r, const Vec3& v, float omega, float chi, float phi, const Mat3& UB, float& psi,
                    int& flag);
void Setting_About_Direct_Axis(float lambda, const Vec3& z4, const Mat3& UB, Vec3& uvw, float& psi, float& chi,
                               float& phi, float& gamma, float& omega, float& nu, int& flag);
// limits: 2 rows (lower, upper) by 3 columns (omega, chi, phi).  The output
// vectors are resized to n.
void Psi_Scan(const Vec3& z, float a, float psi1, float psi2, int n, const TELK_Math_General::Matrix<float>& limits,
              std::vector<float>& psi, std::vector<float>& omega, std::vector<float>& chi, std::vector<float>& phi,
              std::vector<bool>& inside, Mat3* R = nullptr);

// ---- Normal-beam and Laue angles
void Normal_Beam_Angles(float lambda, const Vec3& z2, float& gamma, float& omega, float& nu, int& flag);
void Normal_Beam_Angles_Z4(float lambda, const Vec3& z4, float chi, float phi, float& gamma, float& omega,
                           float& nu, int& flag);
// angles: gamma, omega, nu, theta.
void Normal_Beam_Setting_HKL(float lambda, const Mat3& UB, const Vec3& h, int& solution, std::array<float, 4>& angles,
                             int& flag, const Vec3* offsets = nullptr, std::optional<int> nu_sign = std::nullopt);
void Laue_Angles(const Vec3& z2, float& lambda, float& gamma, float& nu, int& flag);
void Angles_Fixed_Nu(float lambda, const Vec3& z4, float nu, float& chi, float& phi, float& gamma, float& omega,
                     int& flag);
// fc = (2theta, omega, chi, phi) in, nb = (gamma, omega, nu) out.
void Four_Circle_To_Normal_Beam(const std::array<float, 4>& fc, std::array<float, 3>& nb, int& flag);
// nb = (gamma, omega, nu) in, fc = (2theta, theta, chi, phi) out.
void Normal_Beam_To_Four_Circle(const std::array<float, 3>& nb, std::array<float, 4>& fc);

// ---- Area detectors
struct Detector_Geometry_Type {
  float X_Offset = 0.0f;
  float Z_Offset = 0.0f;
  float Distance = 0.0f;
  float Y_Offset = 0.0f;
  float Pixel_Width = 0.0f;
  float Pixel_Height = 0.0f;
  int N_Horiz = 0;
  int N_Vert = 0;
  int Detector_Kind = 0;  // 1 curved vertically, 2 flat, 3 curved horizontally
};
struct TOF_Detector_Type {
  float Primary_Path = 0.0f;
  float Distance = 0.0f;
  float Width = 0.0f;
  float Height = 0.0f;
  float X_Offset = 0.0f;
  float Y_Offset = 0.0f;
  float Z_Offset = 0.0f;
  float Time_Offset = 0.0f;
  float TOF_Factor = 0.0f;
  int N_Horiz = 0;
  int N_Vert = 0;
};
extern Detector_Geometry_Type Detector_Geometry;
extern bool Detector_Geometry_Set;
extern TOF_Detector_Type TOF_Detector;

// All six given: taken in order, offsets 0; otherwise every field from Current_Instrm.
void Set_Detector_Geometry(std::optional<float> distance = std::nullopt, std::optional<float> pixel_width = std::nullopt,
                           std::optional<float> pixel_height = std::nullopt, std::optional<int> n_horiz = std::nullopt,
                           std::optional<int> n_vert = std::nullopt, std::optional<int> kind = std::nullopt);
// direction < 0: angles to pixel; >= 0: pixel to angles.  Pixels are reals counted from 0.
void Convert_Detector_Pixel(int direction, float gamma0, float& gamma, float& nu, float& x, float& z, float& px,
                            float& pz, int& flag);
void Convert_Detector_Pixel_Vertical(int direction, float& gamma, float& nu, float& px, float& pz, int& flag);
// frame counted from 1; flag -1 when the geometry, the frame or the angles cannot serve.
void Pixel_To_Z4(int vertical, int horizontal, int frame, const TELK_Instrument_Data::SXTAL_Numor_Type& numor,
                 Vec3& z4, int& flag);
void Convert_TOF_Detector_Pixel(int direction, float gamma0, float& lambda, float& nu, float& gamma, float& x,
                                float& z, float& px, float& t, float& pz, int& flag);

}  // namespace TELK_Diffractometer_Geometry
