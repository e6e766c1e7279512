# What zdvk tells the user, end to end on small control files of data/messages.
foreach(_case negative_width unknown_type codes_above_count refined_cell joint_wavelength esd_chi2)
  telk_add_reference_test(main_zdvk_messages_${_case} SCRIPT tests/zdvk_messages.py DRIVER zdvk ARGS ${_case})
endforeach()
