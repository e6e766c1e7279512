# Reference test of the H-M symbols written for groups built from their
# operators: read back by cctbx or gemmi as the same groups.
telk_add_reference_test(sg_hm_names_reference SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/hm_names_reference.py
                        DRIVER sg_builders_driver)
