# Structure factors against cctbx, gemmi and periodictable through a driver
# that reads structures on standard input.
add_executable(structure_factors_driver ${CMAKE_CURRENT_LIST_DIR}/reference/sf_driver.cpp)
target_link_libraries(structure_factors_driver PRIVATE telk_refinement)
telk_add_reference_test(structure_factors_xray_cctbx SCRIPT tests/reference/check_xray_cctbx.py
                        DRIVER structure_factors_driver)
telk_add_reference_test(structure_factors_electron_neutron SCRIPT tests/reference/check_electron_neutron.py
                        DRIVER structure_factors_driver)
