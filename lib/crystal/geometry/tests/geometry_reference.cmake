# Reference driver and the comparisons with gemmi and cctbx.
add_executable(geometry_ref_driver ${CMAKE_CURRENT_LIST_DIR}/driver/geometry_ref_driver.cpp)
target_link_libraries(geometry_ref_driver PRIVATE telk_crystal)
target_include_directories(geometry_ref_driver PRIVATE ${PROJECT_SOURCE_DIR})
telk_add_reference_test(geometry_neighbours_gemmi SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ref_neighbours_gemmi.py
                        DRIVER geometry_ref_driver)
telk_add_reference_test(geometry_sigmas_cctbx SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ref_sigmas_cctbx.py
                        DRIVER geometry_ref_driver)
telk_add_reference_test(geometry_setting_cctbx SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ref_setting_cctbx.py
                        DRIVER geometry_ref_driver)
telk_add_reference_test(geometry_cif_loops SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ref_cif_loops.py
                        DRIVER geometry_ref_driver)
