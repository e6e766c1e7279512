# What zdvk tells the user, end to end on small control files of data/messages.
foreach(_case negative_width unknown_type codes_above_count refined_cell joint_wavelength esd_chi2 negative_occupancy pearson_m matrix_dump negative_nor wide_range)
  telk_add_reference_test(main_zdvk_messages_${_case} SCRIPT tests/zdvk_messages.py DRIVER zdvk ARGS ${_case})
endforeach()
# The Fourier-filtered background and the background files, end to end.
foreach(_case filter readback ppl negative)
  telk_add_reference_test(main_zdvk_fourier_${_case} SCRIPT tests/fourier_background.py DRIVER zdvk ARGS ${_case})
endforeach()
