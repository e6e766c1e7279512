# Anisotropic atoms refined end to end by zdvk: site-symmetry ties of the
# betas and the principal-axes report against cctbx, the rewritten control
# file, and a general-position atom of a large cell.
telk_add_reference_test(main_results_anisotropic_brucite SCRIPT tests/anisotropic_reference.py DRIVER zdvk ARGS brucite)
telk_add_reference_test(main_results_anisotropic_zn2dobdc SCRIPT tests/anisotropic_reference.py DRIVER zdvk ARGS zn2dobdc)
# A displacement tensor that is not positive definite, named on the screen and in the summary.
telk_add_reference_test(main_results_anisotropic_non_positive SCRIPT tests/anisotropic_reference.py DRIVER zdvk ARGS non_positive)
