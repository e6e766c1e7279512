# Reference tests: moment constraints against numpy over spglib's magnetic
# groups, and magnetic CIF files against pymatgen and spglib.
add_executable(magcif_driver ${CMAKE_CURRENT_SOURCE_DIR}/tests/drivers/magcif_driver.cpp)
target_link_libraries(magcif_driver PRIVATE telk_io)
target_include_directories(magcif_driver PRIVATE ${PROJECT_SOURCE_DIR})
telk_add_reference_test(io_magcif_constraints_reference
                        SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/magcif_constraints_reference.py
                        DRIVER magcif_driver)
telk_add_reference_test(io_magcif_files_reference
                        SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/magcif_files_reference.py
                        DRIVER magcif_driver)
