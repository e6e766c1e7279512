# The block layer against the numor reader of xrayutilities.
add_executable(numor_blocks_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/numor_blocks_driver.cpp)
target_link_libraries(numor_blocks_driver PRIVATE telk_io)
telk_add_reference_test(io_numor_blocks_xrayutilities SCRIPT tests/numor_blocks_reference.py
                        DRIVER numor_blocks_driver ARGS ${CMAKE_CURRENT_LIST_DIR}/data)
# The adders against numpy sums and scipy splines.
add_executable(add_numors_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/add_numors_driver.cpp)
target_link_libraries(add_numors_driver PRIVATE telk_io)
telk_add_reference_test(io_add_numors_numpy_scipy SCRIPT tests/add_numors_reference.py DRIVER add_numors_driver)
