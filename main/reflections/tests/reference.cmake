# Reflection rows, corrections and F^2 of control files against cctbx.
add_executable(rows_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/rows_driver.cpp)
target_link_libraries(rows_driver PRIVATE telk_main)
telk_add_reference_test(main_reflections_rows_cctbx SCRIPT tests/rows_reference.py DRIVER rows_driver)
telk_add_reference_test(main_reflections_wide_range_zdvk SCRIPT tests/wide_range_zdvk.py DRIVER zdvk)
telk_add_reference_test(main_reflections_cylinder_absorption_zdvk SCRIPT tests/cylinder_absorption_zdvk.py DRIVER zdvk)
