# Starting backgrounds of every kind against numpy and scipy.
add_executable(background_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/background_driver.cpp)
target_link_libraries(background_driver PRIVATE telk_main)
telk_add_reference_test(main_setup_background_reference SCRIPT tests/background_reference.py DRIVER background_driver)

# Site multiplicities of the atom tables against cctbx.
add_executable(multiplicity_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/multiplicity_driver.cpp)
target_link_libraries(multiplicity_driver PRIVATE telk_main)
telk_add_reference_test(main_setup_multiplicity_reference SCRIPT tests/multiplicity_reference.py DRIVER multiplicity_driver)

# Cell volumes and the limits of cell parameters against cctbx.
add_executable(cell_limits_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/cell_limits_driver.cpp)
target_link_libraries(cell_limits_driver PRIVATE telk_main)
telk_add_reference_test(main_setup_cell_limits_reference SCRIPT tests/cell_limits_reference.py DRIVER cell_limits_driver)

# The operator table of the symmetry listing against cctbx.
add_executable(symmetry_listing_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/symmetry_listing_driver.cpp)
target_link_libraries(symmetry_listing_driver PRIVATE telk_main)
telk_add_reference_test(main_setup_symmetry_listing_reference SCRIPT tests/symmetry_listing_reference.py DRIVER symmetry_listing_driver)

# Site-symmetry records and the multiple-cell matrix of a zdvk run against cctbx.
telk_add_reference_test(main_setup_site_symmetry_zdvk SCRIPT tests/site_symmetry_zdvk.py DRIVER zdvk)
