# A Chebyshev background with most of the pattern excluded, refined with zdvk on brucite against numpy.
telk_add_reference_test(main_zdvk_chebyshev_excluded SCRIPT tests/chebyshev_zdvk.py DRIVER zdvk)
