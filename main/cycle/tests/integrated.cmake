# Single-crystal intensities refined with zdvk on the real data of Debian's
# cctbx (thpp, cu3182), against cctbx and an independent least squares.
foreach(_case names repairs f2 refine units summary cu3182 extinction negext extwarn formtable satellites bad merge simulate uni10 sets fourier half paracetamol wzdvk laue clusters domains spectrum mosaic magmerge lauabs lauearms iwg2 profile wpat rfactors chi2intens unused lines tofext magabsent fsums)
  telk_add_reference_test(main_zdvk_integrated_${_case} SCRIPT tests/integrated_zdvk.py DRIVER zdvk ARGS ${_case})
endforeach()
