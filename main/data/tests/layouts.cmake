# Every observed-data layout read by zdvk, against numpy re-layouts of PSI_DMC.dat.
telk_add_reference_test(main_data_layouts_zdvk SCRIPT tests/layouts_zdvk.py DRIVER zdvk ARGS ${CMAKE_CURRENT_LIST_DIR}/data)
