# A Chebyshev background with most of the pattern excluded, refined with zdvk on brucite against numpy.
telk_add_reference_test(main_zdvk_chebyshev_excluded SCRIPT tests/chebyshev_zdvk.py DRIVER zdvk)
# Chebyshev backgrounds of up to 24 terms with the upper part of the pattern excluded, X-ray and neutron.
foreach(_case xray neutron)
  telk_add_reference_test(main_zdvk_chebyshev_terms_${_case} SCRIPT tests/chebyshev_terms_zdvk.py DRIVER zdvk ARGS ${_case})
endforeach()
# Additional background profiles and a background read from a file, refined with zdvk on brucite.
foreach(_case profile_fixed profile_refined file file_profile file_shifted_back)
  telk_add_reference_test(main_zdvk_background_${_case} SCRIPT tests/background_profiles_zdvk.py DRIVER zdvk ARGS ${_case})
endforeach()
