# gfortran oracle: the case table in oracle/cases.txt goes through a small
# Fortran program built with gfortran and through our driver; the outputs
# must agree byte for byte.  Skipped (code 77) where gfortran is missing.
add_executable(fortran_oracle_driver ${CMAKE_CURRENT_LIST_DIR}/oracle/fortran_oracle_driver.cpp)
target_link_libraries(fortran_oracle_driver PRIVATE telk_maths)
target_include_directories(fortran_oracle_driver PRIVATE ${PROJECT_SOURCE_DIR})
add_test(NAME fortran_io_gfortran_oracle
         COMMAND /bin/sh ${CMAKE_CURRENT_LIST_DIR}/oracle/run_oracle.sh
                 ${CMAKE_CURRENT_LIST_DIR}/oracle/fortran_oracle.f90
                 $<TARGET_FILE:fortran_oracle_driver>
                 ${CMAKE_CURRENT_LIST_DIR}/oracle/cases.txt
                 ${CMAKE_CURRENT_BINARY_DIR}/fortran_oracle)
set_tests_properties(fortran_io_gfortran_oracle PROPERTIES SKIP_RETURN_CODE 77 LABELS reference)
