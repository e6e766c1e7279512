# Site constraints of positions and tensors against cctbx, through a driver
# that answers one case a line.
add_executable(refinement_site_driver ${CMAKE_CURRENT_LIST_DIR}/reference/site_driver.cpp)
target_link_libraries(refinement_site_driver PRIVATE telk_refinement)
telk_add_reference_test(refinement_codes_site_cctbx SCRIPT tests/reference/check_site_cctbx.py
                        DRIVER refinement_site_driver)
telk_add_reference_test(refinement_codes_vector_symops SCRIPT tests/reference/check_vector_symops.py
                        DRIVER refinement_site_driver)
