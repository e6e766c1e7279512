# Atoms in the cell and tensor site constraints against cctbx, through a
# driver that answers one case a line.
add_executable(atoms_driver ${CMAKE_CURRENT_LIST_DIR}/reference/atoms_driver.cpp)
target_link_libraries(atoms_driver PRIVATE telk_crystal)
telk_add_reference_test(crystal_atoms_reference SCRIPT tests/reference/check_atoms.py
                        DRIVER atoms_driver)
telk_add_reference_test(crystal_sites_reference SCRIPT tests/reference/check_sites.py
                        DRIVER atoms_driver)
