# The correction, background and parameter files named by the job, through zdvk.
foreach(_case cor bac rpa)
  telk_add_reference_test(main_setup_job_files_zdvk_${_case} SCRIPT tests/job_files_zdvk.py DRIVER zdvk ARGS ${_case})
endforeach()
