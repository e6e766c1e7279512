# Two patterns naming one data file read on from where the first one stopped.
telk_add_reference_test(main_data_same_data_file_zdvk SCRIPT tests/same_data_file_zdvk.py DRIVER zdvk)
