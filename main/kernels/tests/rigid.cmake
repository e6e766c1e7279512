# Rigid-body phases (groups, TLS, Z-matrix molecules) end to end (cctbx, mmtbx, numpy).
foreach(_case f2 refine zn2dobdc cime bad_input phases report limits layered)
  telk_add_reference_test(main_zdvk_rigid_${_case} SCRIPT tests/rigid_zdvk.py DRIVER zdvk ARGS ${_case})
endforeach()
# The hand of a Z-matrix molecule: numpy NeRF, and dorvane's Z-matrix read back.
telk_add_reference_test(main_zdvk_rigid_hand SCRIPT tests/rigid_zdvk.py DRIVER zdvk ARGS hand $<TARGET_FILE:dorvane>)
