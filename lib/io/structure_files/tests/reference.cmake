# Reference tests of the structure readers against gemmi and cctbx.
add_executable(structure_files_driver ${CMAKE_CURRENT_SOURCE_DIR}/tests/drivers/structure_files_driver.cpp)
target_link_libraries(structure_files_driver PRIVATE telk_io)
target_include_directories(structure_files_driver PRIVATE ${PROJECT_SOURCE_DIR})
telk_add_reference_test(io_structure_files_reference SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/structure_files_reference.py
                        DRIVER structure_files_driver)
# Real CIFs of the installed packages and their variants against gemmi and cctbx.
telk_add_reference_test(io_structure_files_real_cifs SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/real_files_reference.py
                        DRIVER structure_files_driver)
# The 230 groups in changes of basis from cctbx: read from CIF, written again, read back by gemmi and cctbx.
add_executable(cif_round_trip_driver ${CMAKE_CURRENT_SOURCE_DIR}/tests/drivers/cif_round_trip_driver.cpp)
target_link_libraries(cif_round_trip_driver PRIVATE telk_io)
target_include_directories(cif_round_trip_driver PRIVATE ${PROJECT_SOURCE_DIR})
telk_add_reference_test(io_space_group_bases_reference SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/space_group_bases_reference.py
                        DRIVER cif_round_trip_driver)
