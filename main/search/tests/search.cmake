# Searches for a starting structure run end to end on cctbx intensities.
foreach(_case cost anneal1 anneal4 montecarlo mccarry mclist repeat solfile bad brucite signs wzdvk rigid angles spr)
  telk_add_reference_test(main_search_${_case} SCRIPT tests/search_zdvk.py DRIVER search_cost_driver ARGS ${_case})
endforeach()
# Searches of magnetic phases: domain populations, real/imaginary switches.
foreach(_case domains switches frames chiral)
  telk_add_reference_test(main_search_mag_${_case} SCRIPT tests/magnetic_search_zdvk.py DRIVER search_cost_driver ARGS ${_case})
endforeach()
telk_add_reference_test(main_search_modes SCRIPT tests/modes_search_zdvk.py DRIVER search_cost_driver)
