# Two patterns naming one x, y, sigma file: each reads it from its start.
telk_add_reference_test(main_data_same_data_file_zdvk SCRIPT tests/same_data_file_zdvk.py DRIVER zdvk)
