// Run_Model: what the rigid-body set-up builds for a phase of type +-4 from
// its group atoms (origins, angles, internal coordinates, TLS tensors and
// Z-matrix molecules): the position and betas of every atom of the phase and
// the derivatives of each with respect to the refined group parameters; and
// how a group atom's label names its group.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace Run_Model {

// Prefix (2 characters, blank-padded) and sequence number of an atom label:
// the text before its first digit and the integer from there on; 0 for a
// label without digits.
void Split_Label(const std::string& label, int length, std::string& prefix, int& seq);

struct Rigid_Build {
  // d(position component C, 0..2, or beta C - 3, 0..5)/d(parameter Num).
  struct Link {
    int Num = 0;       // parameter number
    float Code = 0.0f; // its multiplier
    int C = 0;
    float V = 0.0f;
  };
  // One group of the phase as placed, for the reports.
  struct Group {
    int Head = 0;                    // atom of the phase (1-based) that starts it
    int Option = 1, Ipg = 0, Ref = 0;  // Ref: main group (1-based) of a satellite
    int V = 0, W = 0;                // a satellite's reference atoms (job atom numbers)
    bool Frame = false, Tls = false; // built from a frame in this set-up; TLS tensors
    std::string Prefix;
    float Theta = 0.0f, Phi = 0.0f, Chi = 0.0f, Mass = 0.0f;
    std::array<float, 3> Origin{}, Com{};  // Com: centre of mass, offset from the origin (angstroms)
    std::array<float, 6> T{}, L{};
    std::array<std::array<float, 3>, 3> S{};
  };
  std::vector<float> Key;
  std::vector<Group> Groups;
  int Group_Offset = 0;  // groups of the rigid-body phases before this one: group k is numbered Group_Offset + k
  std::vector<std::array<float, 3>> Internal;  // [atom - 1]: r, theta, phi of a group atom's unrotated vector
  std::vector<std::array<float, 3>> Pos;   // [atom - 1], fractional
  std::vector<std::array<float, 6>> Beta;  // [atom - 1]: b11 b22 b33 b12 b13 b23
  std::vector<std::vector<Link>> Links;    // [atom - 1]
  std::vector<char> Uij_Converted;         // [atom - 1]: a free atom's Uij turned into betas by this set-up
  std::string Error;                       // the first fault of the groups (the stop text); empty when none
  std::vector<std::string> Error_Lines;    // the screen lines written before that stop
};

}  // namespace Run_Model
