# Reference test of the writers' files against gemmi and numpy readers.
add_executable(structure_writers_driver ${CMAKE_CURRENT_SOURCE_DIR}/tests/drivers/writers_driver.cpp)
target_link_libraries(structure_writers_driver PRIVATE telk_io)
target_include_directories(structure_writers_driver PRIVATE ${PROJECT_SOURCE_DIR})
telk_add_reference_test(io_structure_writers_reference
                        SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/structure_writers_reference.py
                        DRIVER structure_writers_driver)
telk_add_reference_test(io_shx_settings_reference
                        SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/shx_settings_reference.py
                        DRIVER structure_writers_driver)
telk_add_reference_test(io_cif_origin_reference
                        SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/cif_origin_reference.py
                        DRIVER structure_writers_driver)
telk_add_reference_test(io_pdb_settings_reference
                        SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/pdb_settings_reference.py
                        DRIVER structure_writers_driver)
