# The SyCos and SySin terms at the shifted peak positions, in the general set-up and the TCH mode, calculated with zdvk on brucite.
telk_add_reference_test(main_zdvk_sample_terms SCRIPT tests/sample_terms_zdvk.py DRIVER zdvk)

# The split pseudo-Voigt's side terms on either side of 90 degrees without the zero, with zdvk on brucite.
telk_add_reference_test(main_zdvk_split_sides SCRIPT tests/split_sides_zdvk.py DRIVER zdvk)
