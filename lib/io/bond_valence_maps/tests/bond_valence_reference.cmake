# Reference driver and the comparisons with gemmi, pymatgen, numpy and scipy.
add_executable(bond_valence_ref_driver ${CMAKE_CURRENT_LIST_DIR}/driver/bond_valence_ref_driver.cpp)
target_link_libraries(bond_valence_ref_driver PRIVATE telk_io)
target_include_directories(bond_valence_ref_driver PRIVATE ${PROJECT_SOURCE_DIR})
telk_add_reference_test(bond_valence_sums_gemmi SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ref_bond_valence_sums.py
                        DRIVER bond_valence_ref_driver)
telk_add_reference_test(bond_valence_maps_scipy SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ref_bond_valence_maps.py
                        DRIVER bond_valence_ref_driver)
