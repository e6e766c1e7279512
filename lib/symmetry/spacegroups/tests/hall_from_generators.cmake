# Reference test of the Hall symbols worked out from operators: cctbx reads
# the derived symbols back.
add_executable(hall_from_generators_driver ${CMAKE_CURRENT_SOURCE_DIR}/tests/drivers/hall_from_generators_driver.cpp)
target_link_libraries(hall_from_generators_driver PRIVATE telk_symmetry)
telk_add_reference_test(hall_from_generators_reference
                        SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/hall_from_generators_reference.py
                        DRIVER hall_from_generators_driver)
