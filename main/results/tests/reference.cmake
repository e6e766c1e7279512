# Pattern statistics against numpy and statsmodels.
add_executable(statistics_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/statistics_driver.cpp)
target_link_libraries(statistics_driver PRIVATE telk_main)
telk_add_reference_test(main_results_statistics_reference SCRIPT tests/statistics_reference.py DRIVER statistics_driver)
# The cell rebuilt by the cycle report against cctbx and a numpy Monte Carlo.
add_executable(cell_report_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/cell_report_driver.cpp)
target_link_libraries(cell_report_driver PRIVATE telk_main)
telk_add_reference_test(main_results_cell_reference SCRIPT tests/cell_report_reference.py DRIVER cell_report_driver)

# The refinement analysis (Ana 1) of a zdvk run recomputed in numpy.
telk_add_reference_test(main_results_analysis_zdvk SCRIPT tests/analysis_zdvk.py DRIVER zdvk)

# The README's anisotropic, restrained, size-broadened brucite example.
telk_add_reference_test(main_results_example_aniso_size SCRIPT tests/example_aniso_size_zdvk.py DRIVER zdvk)
