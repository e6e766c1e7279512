# Symmetry-mode phases refined end to end (cctbx, numpy).
foreach(_case f2 refine bad_input phase_order limits bvs)
  telk_add_reference_test(main_zdvk_modes_${_case} SCRIPT tests/modes_zdvk.py DRIVER zdvk ARGS ${_case})
endforeach()
# A user species given as pairs: the Gaussian fit of the set-up (scipy).
telk_add_reference_test(main_zdvk_form_factor_fit SCRIPT tests/form_factor_fit_zdvk.py DRIVER zdvk)
# Form-factor objects against numerical transforms of their shapes (numpy).
foreach(_case cyli para elli sphe sphs sash refine refine_negative refine_modulated modulated shubnikov species xray_species)
  telk_add_reference_test(main_zdvk_objects_${_case} SCRIPT tests/objects_zdvk.py DRIVER zdvk ARGS ${_case})
endforeach()
# The species listing of the set-up.
foreach(_case electrons)
  telk_add_reference_test(main_zdvk_species_${_case} SCRIPT tests/species_zdvk.py DRIVER zdvk ARGS ${_case})
endforeach()
