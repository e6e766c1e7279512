# Reference test of the group builders: regenerates the cctbx fixtures and
# compares them with the committed ones, and checks the Hall route against
# cctbx and spglib through a driver.
add_executable(sg_builders_driver ${CMAKE_CURRENT_SOURCE_DIR}/tests/drivers/sg_builders_driver.cpp)
target_link_libraries(sg_builders_driver PRIVATE telk_symmetry)
telk_add_reference_test(sg_builders_reference SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/sg_builders_reference.py
                        DRIVER sg_builders_driver)
