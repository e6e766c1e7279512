# Space groups of the phases and the metric of the cell against cctbx.
add_executable(phase_symmetry_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/phase_symmetry_driver.cpp)
target_link_libraries(phase_symmetry_driver PRIVATE telk_main)
telk_add_reference_test(main_reader_spacegroups_cctbx SCRIPT tests/spacegroups_reference.py DRIVER phase_symmetry_driver)
telk_add_reference_test(main_reader_metric_cctbx SCRIPT tests/metric_reference.py DRIVER phase_symmetry_driver)
