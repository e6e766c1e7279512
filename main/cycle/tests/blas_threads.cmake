# The threads of a process that uses the normal-matrix accumulator, without
# the caller's OpenBLAS thread count.
add_test(NAME main_cycle_blas_threads COMMAND main_cycle_tests --gtest_filter=BlasThreads.*)
set_tests_properties(main_cycle_blas_threads PROPERTIES
                     ENVIRONMENT_MODIFICATION "OPENBLAS_NUM_THREADS=unset:;OMP_NUM_THREADS=unset:;GOTO_NUM_THREADS=unset:")
