# The bundled brucite example with its instrumental resolution file, as the README shows it.
telk_add_reference_test(main_data_example_resolution_zdvk SCRIPT tests/example_resolution_zdvk.py DRIVER zdvk)
