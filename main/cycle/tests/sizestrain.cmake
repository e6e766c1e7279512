# Size and anisotropic-strain models refined with zdvk on brucite.
foreach(_case platelet harmonics quartic harmonic_strain gensize shift bad_line)
  telk_add_reference_test(main_zdvk_sizestrain_${_case} SCRIPT tests/sizestrain_zdvk.py DRIVER zdvk ARGS ${_case})
endforeach()
