# Radial integrals, Gaunt coefficients and the form-factor terms of the
# multipolar magnetic model against scipy / sympy references.
add_executable(multipolar_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/multipolar_driver.cpp)
target_link_libraries(multipolar_driver PRIVATE telk_main)
foreach(_case radial gaunt terms derivatives)
  telk_add_reference_test(main_multipolar_${_case} SCRIPT tests/multipolar_reference.py DRIVER multipolar_driver
                          ARGS ${_case})
endforeach()
# Synthetic flipping ratios refined by zdvk (numpy, cctbx, periodictable).
foreach(_case prf dz2 mpol mult species frame values agreement rerun map bad_input simulate inuc kvec object images)
  telk_add_reference_test(main_zdvk_multipolar_${_case} SCRIPT tests/multipolar_zdvk.py DRIVER zdvk ARGS ${_case})
endforeach()
# The flipping-ratio example through the windowed program, offscreen.
if(TARGET telk_wkit)
  add_test(NAME main_wzdvk_multipolar_example
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/multipolar_wzdvk.sh $<TARGET_FILE:wzdvk> ${PROJECT_SOURCE_DIR}/examples/flipping)
endif()
# A hydrogen-like charge refined to zero or below stops the run.
telk_add_reference_test(main_zdvk_multipolar_zeff_stop SCRIPT tests/zeff_zdvk.py DRIVER zdvk)
