# Comparison of the general maths routines with numpy/scipy.
add_executable(maths_general_refdriver ${CMAKE_CURRENT_LIST_DIR}/reference_driver.cpp)
target_link_libraries(maths_general_refdriver PRIVATE telk_maths)
telk_add_reference_test(maths_general_reference SCRIPT ${CMAKE_CURRENT_LIST_DIR}/reference_general.py
                        DRIVER maths_general_refdriver)
