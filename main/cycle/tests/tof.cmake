# Time-of-flight patterns refined with zdvk on the simulated nickel banks.
foreach(_case refine values tof7 tof10 tof13 energy7 energy5 hklfile bacfile texture corundum magnetic lebail bad)
  telk_add_reference_test(main_zdvk_tof_${_case} SCRIPT tests/tof_zdvk.py DRIVER zdvk ARGS ${_case})
endforeach()
