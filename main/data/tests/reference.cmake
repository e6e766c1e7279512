# Real patterns point by point against numpy and xylib's xyconv.
add_executable(observed_data_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/observed_data_driver.cpp)
target_link_libraries(observed_data_driver PRIVATE telk_main)
telk_add_reference_test(main_data_patterns_reference SCRIPT tests/patterns_reference.py DRIVER observed_data_driver
                        ARGS ${CMAKE_CURRENT_LIST_DIR}/data)
# Resolution formulas and lookup tables against numpy.
add_executable(resolution_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/resolution_driver.cpp)
target_link_libraries(resolution_driver PRIVATE telk_main)
telk_add_reference_test(main_data_resolution_reference SCRIPT tests/resolution_reference.py DRIVER resolution_driver
                        ARGS ${CMAKE_CURRENT_LIST_DIR}/data)
# Multi-bank time-of-flight files against numpy.
telk_add_reference_test(main_data_tof_banks_reference SCRIPT tests/tof_banks_reference.py DRIVER observed_data_driver)
