# The control file rewritten by zdvk runs, read by the next run.
telk_add_reference_test(main_writer_wide_values_zdvk SCRIPT tests/control_file_zdvk.py DRIVER zdvk ARGS wide)
telk_add_reference_test(main_writer_fitted_range_zdvk SCRIPT tests/control_file_zdvk.py DRIVER zdvk ARGS fitted_range)
telk_add_reference_test(main_writer_unknown_uni_zdvk SCRIPT tests/control_file_zdvk.py DRIVER zdvk ARGS unknown_uni)
telk_add_reference_test(main_writer_small_counts_zdvk SCRIPT tests/control_file_zdvk.py DRIVER zdvk ARGS small_counts)
telk_add_reference_test(main_writer_cell_limits_zdvk SCRIPT tests/control_file_zdvk.py DRIVER zdvk ARGS cell_limits)
telk_add_reference_test(main_writer_tof_resolution_zdvk SCRIPT tests/control_file_zdvk.py DRIVER zdvk ARGS tof_resolution)
telk_add_reference_test(main_writer_layered_zdvk SCRIPT tests/control_file_zdvk.py DRIVER zdvk ARGS layered)
telk_add_reference_test(main_writer_chiral_zdvk SCRIPT tests/control_file_zdvk.py DRIVER zdvk ARGS chiral)
