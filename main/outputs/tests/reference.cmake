# The profile file and the final reflection pass read back with numpy, the
# reflection positions against cctbx.
add_executable(final_outputs_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/final_outputs_driver.cpp)
target_link_libraries(final_outputs_driver PRIVATE telk_main)
target_include_directories(final_outputs_driver PRIVATE ${PROJECT_SOURCE_DIR})
telk_add_reference_test(main_outputs_prf_numpy SCRIPT tests/prf_reference.py DRIVER final_outputs_driver)
telk_add_reference_test(main_outputs_correlations_numpy SCRIPT tests/correlations_reference.py DRIVER final_outputs_driver)

# The summary's conditions give a refined wavelength, the listing the start.
telk_add_reference_test(main_outputs_refined_wavelength_zdvk SCRIPT tests/refined_wavelength_zdvk.py DRIVER zdvk)

# The apparent-size and strain files with their diagrams of a zdvk run, in numpy.
telk_add_reference_test(main_outputs_broadening_zdvk SCRIPT tests/broadening_zdvk.py DRIVER zdvk)

# The reflection and Fourier files of zdvk runs against cctbx structure factors.
telk_add_reference_test(main_outputs_reflection_files_zdvk SCRIPT tests/reflection_files_zdvk.py DRIVER zdvk)

# The structure-report CIF of zdvk runs, read by gemmi, cod-tools and pymatgen.
telk_add_reference_test(main_outputs_cif_files_zdvk SCRIPT tests/cif_files_zdvk.py DRIVER zdvk)

# The profile file in the step layout of a zdvk run against the point layout.
telk_add_reference_test(main_outputs_profile_files_zdvk SCRIPT tests/profile_files_zdvk.py DRIVER zdvk)

# The per-phase contribution files of a two-phase zdvk run against its profile file.
telk_add_reference_test(main_outputs_sub_files_zdvk SCRIPT tests/sub_files_zdvk.py DRIVER zdvk)

# The simulated pattern file of a zdvk pattern calculation, checked with scipy.
telk_add_reference_test(main_outputs_sim_file_zdvk SCRIPT tests/sim_file_zdvk.py DRIVER zdvk)

# The .sav file and the reflection files of a profile-matching phase of zdvk runs.
telk_add_reference_test(main_outputs_sav_file_zdvk SCRIPT tests/sav_file_zdvk.py DRIVER zdvk)

# The map-program inputs and the structure-drawing files of zdvk runs, with cctbx.
telk_add_reference_test(main_outputs_export_files_zdvk SCRIPT tests/export_files_zdvk.py DRIVER zdvk)

# The Grace project, the powder CIF, raw counts and a series (.seq, .calc) against the .prf.
telk_add_reference_test(main_outputs_pattern_files_zdvk SCRIPT tests/pattern_files_zdvk.py DRIVER zdvk)

# The anomalous-difference plot of a two-pattern zdvk run against numpy.
telk_add_reference_test(main_outputs_anomalous_zdvk SCRIPT tests/anomalous_zdvk.py DRIVER zdvk)

# The result files of the two time-of-flight nickel banks, read back and by gemmi.
telk_add_reference_test(main_outputs_tof_files_zdvk SCRIPT tests/tof_files_zdvk.py DRIVER zdvk)

# Magnetic and satellite reflections in the reflection and Fourier files, against numpy.
telk_add_reference_test(main_outputs_magnetic_reflections_zdvk SCRIPT tests/magnetic_reflections_zdvk.py DRIVER zdvk)
# Exported values against the run's listing, gemmi and cctbx: the CIFs of the
# examples, the Fourier and SHELX files, the summary's e.s.d.s.
foreach(_case cifs reflections summary)
  telk_add_reference_test(main_outputs_exported_values_${_case} SCRIPT tests/exported_values_zdvk.py DRIVER zdvk ARGS ${_case})
endforeach()
# The symbol of a Shubnikov phase in the written files, through zdvk.
telk_add_reference_test(main_outputs_shubnikov_symbol_zdvk SCRIPT tests/shubnikov_symbol_zdvk.py DRIVER zdvk)
# A simulation run without a data file keeps its outputs and writes a control file that reads back.
telk_add_reference_test(main_outputs_simulation_zdvk SCRIPT tests/simulation_outputs_zdvk.py DRIVER zdvk)

# A phase in no active pattern gets no result file of its own.
telk_add_reference_test(main_outputs_excluded_phase_zdvk SCRIPT tests/excluded_phase_zdvk.py DRIVER zdvk)

# The refined control file of a run that ends worse than its reference Chi2 goes to .new, with the warning.
telk_add_reference_test(main_outputs_control_file_chi2_zdvk SCRIPT tests/control_file_chi2_zdvk.py DRIVER zdvk)
