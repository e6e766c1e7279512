# Resolution-file range and shared blocks seen through zdvk's listing and .prf.
telk_add_reference_test(main_data_resolution_blocks_zdvk SCRIPT tests/resolution_blocks_zdvk.py DRIVER zdvk)
