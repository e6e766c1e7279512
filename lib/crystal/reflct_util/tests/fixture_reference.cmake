# The committed cctbx digests regenerated from the installed cctbx.
telk_add_reference_test(crystal_reflections_cctbx_fixture SCRIPT tests/reference/check_fixture.py)
