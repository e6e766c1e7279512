# Reference driver and the comparisons with scipy.optimize.
add_executable(lsq_ref_driver ${CMAKE_CURRENT_LIST_DIR}/driver/lsq_ref_driver.cpp)
target_link_libraries(lsq_ref_driver PRIVATE telk_refinement)
target_include_directories(lsq_ref_driver PRIVATE ${PROJECT_SOURCE_DIR})
telk_add_reference_test(lsq_minpack_scipy SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ref_minpack_scipy.py
                        DRIVER lsq_ref_driver)
telk_add_reference_test(lsq_marquardt_scipy SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ref_marquardt_scipy.py
                        DRIVER lsq_ref_driver)
