# A Chebyshev background over part of a pattern, end to end (numpy).
telk_add_reference_test(main_zdvk_chebyshev_excluded SCRIPT tests/chebyshev_zdvk.py DRIVER zdvk)
