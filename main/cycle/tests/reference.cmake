# Voigt widths from a pseudo-Voigt against scipy's Voigt profile.
add_executable(voigt_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/voigt_driver.cpp)
target_link_libraries(voigt_driver PRIVATE telk_main)
telk_add_reference_test(main_cycle_voigt_scipy SCRIPT tests/voigt_reference.py DRIVER voigt_driver)
# Normal-equation solution and cell from A..F against scipy, numpy and cctbx.
add_executable(solver_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/solver_driver.cpp)
target_link_libraries(solver_driver PRIVATE telk_main)
telk_add_reference_test(main_cycle_solver_reference SCRIPT tests/solver_reference.py DRIVER solver_driver)
# The cycles on a synthetic pattern against numpy and scipy's least squares.
add_executable(synthetic_refine_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/synthetic_refine_driver.cpp)
target_link_libraries(synthetic_refine_driver PRIVATE telk_main)
telk_add_reference_test(main_cycle_refinement_reference SCRIPT tests/cycle_reference.py DRIVER synthetic_refine_driver)
# Bragg R-factors of overlapping reflections against a numpy partition.
add_executable(bragg_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/bragg_driver.cpp)
target_link_libraries(bragg_driver PRIVATE telk_main)
telk_add_reference_test(main_cycle_bragg_reference SCRIPT tests/bragg_reference.py DRIVER bragg_driver)
# Whole patterns against pyobjcryst's PowderPattern (X-rays and neutrons).
add_executable(profile_pattern_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/profile_pattern_driver.cpp)
target_link_libraries(profile_pattern_driver PRIVATE telk_main)
telk_add_reference_test(main_cycle_pattern_pyobjcryst SCRIPT tests/pattern_reference.py DRIVER profile_pattern_driver)
# Peak shapes against fityk's built-in functions at equal area.
add_executable(shape_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/shape_driver.cpp)
target_link_libraries(shape_driver PRIVATE telk_main)
telk_add_reference_test(main_cycle_shapes_cfityk SCRIPT tests/shape_cfityk_reference.py DRIVER shape_driver)
# The cell in place from A..F with a variance factor against cctbx and J V J^T.
telk_add_reference_test(main_cycle_cell_coeffs_reference SCRIPT tests/cell_coeffs_reference.py DRIVER solver_driver)
# The structure factor with derivatives against cctbx's direct summation.
add_executable(structure_factor_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/structure_factor_driver.cpp)
target_link_libraries(structure_factor_driver PRIVATE telk_main)
telk_add_reference_test(main_cycle_structure_factor_cctbx SCRIPT tests/structure_factor_reference.py
                        DRIVER structure_factor_driver)
