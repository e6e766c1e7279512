# Reference test of the space-group symbols as users type them: every
# spelling of the gemmi and cctbx settings, and Hall symbols with every
# lattice letter, against the operators of the references.
telk_add_reference_test(sg_spellings_reference SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/sg_spellings_reference.py
                        DRIVER sg_builders_driver)
