# Reference tests of the pattern readers and writers against xylib, numpy and xrayutilities.
add_executable(pattern_driver ${CMAKE_CURRENT_SOURCE_DIR}/tests/drivers/pattern_driver.cpp)
target_link_libraries(pattern_driver PRIVATE telk_io)
target_include_directories(pattern_driver PRIVATE ${PROJECT_SOURCE_DIR})
telk_add_reference_test(io_pattern_files_reference SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/pattern_reference.py
                        DRIVER pattern_driver)
