# The reflections of each point: zdvk's listings and the stops of the ordering.
foreach(_case listings stops)
  telk_add_reference_test(main_zdvk_ordering_${_case} SCRIPT tests/ordering_zdvk.py DRIVER zdvk ARGS ${_case})
endforeach()
