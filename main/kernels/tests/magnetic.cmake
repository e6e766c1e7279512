# Magnetic phases refined end to end on synthetic neutron patterns (numpy).
foreach(_case shubnikov fourier basis helix cone crystal crystal_k0 crystal_basis crystal_helix modulated_helix modulated modulated_shubnikov
              modulated_domains modes bad_input written basis_domains negative_variance phase_wrap)
  telk_add_reference_test(main_zdvk_magnetic_${_case} SCRIPT tests/magnetic_zdvk.py DRIVER zdvk ARGS ${_case})
endforeach()
# The cycle report's magnetic steps.
foreach(_case helix_constraint position_link)
  telk_add_reference_test(main_zdvk_magnetic_${_case} SCRIPT tests/magnetic_zdvk.py DRIVER zdvk ARGS ${_case})
endforeach()
# The magnetic example through the windowed program, offscreen.
if(TARGET telk_wkit)
  add_test(NAME main_wzdvk_magnetic_example
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/magnetic_wzdvk.sh $<TARGET_FILE:wzdvk> ${PROJECT_SOURCE_DIR}/examples/magnetic)
endif()
# The magnetic structure-factor vector of a Shubnikov phase with a domain set.
telk_add_reference_test(main_zdvk_magnetic_domain_vectors SCRIPT tests/domain_vectors_zdvk.py DRIVER zdvk)
# A crystal-and-magnetic phase on magnetic matrices: the lambda/2 companion
# of a reflection kept for its magnetic part, the vectors with domains, and
# helical domains given with translations.
foreach(_case half shub domains helix)
  telk_add_reference_test(main_zdvk_crystal_fourier_${_case} SCRIPT tests/crystal_fourier_zdvk.py DRIVER zdvk ARGS ${_case})
endforeach()
