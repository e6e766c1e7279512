# Magnetic phases refined end to end on synthetic neutron patterns (numpy).
foreach(_case shubnikov fourier basis helix bad_input)
  telk_add_reference_test(main_zdvk_magnetic_${_case} SCRIPT tests/magnetic_zdvk.py DRIVER zdvk ARGS ${_case})
endforeach()
