# Resolution files refined end to end with zdvk on brucite, against numpy and scipy.
telk_add_reference_test(main_data_resolution_zdvk SCRIPT tests/resolution_zdvk.py DRIVER zdvk)
telk_add_reference_test(main_data_mic_zdvk SCRIPT tests/mic_zdvk.py DRIVER zdvk)
