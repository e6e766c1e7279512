# Electron diffraction data refined: the least squares of a Job 4 pattern.
telk_add_reference_test(main_zdvk_electron_refined SCRIPT tests/electron_zdvk.py DRIVER zdvk)
