// Steps of the per-site work of kirenza, for the tests.
#pragma once

#include <complex>
#include <vector>

namespace TELK_Representations::site_detail {

// Each function (3 components per atom) divided by its smallest real or
// imaginary part above 0.01 in size; by its largest when none is, and left
// as it is when it is null.
void normalise_basis_functions(std::vector<std::vector<std::complex<float>>>& basis);

}  // namespace TELK_Representations::site_detail
