# Soft and linear restraints refined with zdvk on zn2dobdc, against gemmi and numpy.
telk_add_reference_test(main_cycle_restraints_zdvk SCRIPT tests/restraints_zdvk.py DRIVER zdvk)
