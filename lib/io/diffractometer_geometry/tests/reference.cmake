# Reference test of the diffractometer geometry against xrayutilities and cctbx.
add_executable(geometry_driver ${CMAKE_CURRENT_SOURCE_DIR}/tests/drivers/geometry_driver.cpp)
target_link_libraries(geometry_driver PRIVATE telk_io)
target_include_directories(geometry_driver PRIVATE ${PROJECT_SOURCE_DIR})
telk_add_reference_test(io_diffractometer_geometry_reference
                        SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/geometry_reference.py DRIVER geometry_driver)
