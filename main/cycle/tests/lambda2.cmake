# The second wavelength's own U, V, W in the general and the TCH set-ups, calculated with zdvk on brucite.
telk_add_reference_test(main_zdvk_lambda2_widths SCRIPT tests/lambda2_widths_zdvk.py DRIVER zdvk)
