# Group and star of k for the 530 settings against a direct check on the
# cctbx operators.
add_executable(groupk_driver ${CMAKE_CURRENT_LIST_DIR}/reference/groupk_driver.cpp)
target_link_libraries(groupk_driver PRIVATE telk_crystal)
telk_add_reference_test(crystal_groupk_reference SCRIPT tests/reference/check_groupk.py DRIVER groupk_driver)
