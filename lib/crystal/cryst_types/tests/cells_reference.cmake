# Cells, displacement conversions, settings and Niggli reduction against
# cctbx and spglib, through a driver that answers one case a line.
add_executable(cells_driver ${CMAKE_CURRENT_LIST_DIR}/reference/cells_driver.cpp)
target_link_libraries(cells_driver PRIVATE telk_crystal)
telk_add_reference_test(crystal_cells_reference SCRIPT tests/reference/check_cells.py DRIVER cells_driver)
