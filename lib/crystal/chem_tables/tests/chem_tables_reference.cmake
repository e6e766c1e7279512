# Reference comparisons of the tables with cctbx, periodictable, gemmi and xraylib.
add_executable(chem_tables_driver ${CMAKE_CURRENT_LIST_DIR}/driver/chem_tables_driver.cpp)
target_link_libraries(chem_tables_driver PRIVATE telk_crystal)
telk_add_reference_test(chem_tables_xray_cctbx SCRIPT tests/ref_chem_tables.py DRIVER chem_tables_driver ARGS xray)
telk_add_reference_test(chem_tables_neutron_periodictable SCRIPT tests/ref_chem_tables.py DRIVER chem_tables_driver
                        ARGS chem)
telk_add_reference_test(chem_tables_magnetic_periodictable SCRIPT tests/ref_chem_tables.py DRIVER chem_tables_driver
                        ARGS mag)
telk_add_reference_test(chem_tables_dispersion_gemmi SCRIPT tests/ref_chem_tables.py DRIVER chem_tables_driver
                        ARGS disp)
telk_add_reference_test(chem_tables_data_generated SCRIPT tests/ref_chem_tables_generated.py)
