# The committed cctbx fixture is what the installed cctbx gives today.
telk_add_reference_test(symmetry_spacegroups_cctbx_fixture SCRIPT tests/check_cctbx_fixture.py)
