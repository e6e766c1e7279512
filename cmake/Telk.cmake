# Shared helpers for the build.  Every directory includes its headers as
# "lib/...", "platform/..." from the repository root.

# telk_area_library(<target>): declares the static library of a library area
# and adds every sub-directory that has a CMakeLists.txt (one per module).
macro(telk_area_library target)
  add_library(${target} STATIC)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  file(GLOB _telk_children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _telk_children)
  foreach(_c ${_telk_children})
    if(IS_DIRECTORY ${_c} AND EXISTS ${_c}/CMakeLists.txt)
      add_subdirectory(${_c})
    endif()
  endforeach()
endmacro()

# telk_add_gtest(<name> SOURCES ... LIBS ... [WORKDIR dir])
# One GoogleTest executable registered with CTest (tests discovered at run time).
# The fixtures of a test lie in data/ beside it, or in tests/data/ of a module
# directory whose tests sit in tests/.
function(telk_test_data_dir out)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/data)
    set(${out} ${CMAKE_CURRENT_SOURCE_DIR}/tests/data PARENT_SCOPE)
  else()
    set(${out} ${CMAKE_CURRENT_SOURCE_DIR}/data PARENT_SCOPE)
  endif()
endfunction()

function(telk_add_gtest name)
  cmake_parse_arguments(T "" "WORKDIR" "SOURCES;LIBS" ${ARGN})
  telk_test_data_dir(_data)
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    TELK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TELK_TEST_DATA_DIR="${_data}")
  if(NOT T_WORKDIR)
    set(T_WORKDIR ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${T_WORKDIR} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "ZANDROVI=${PROJECT_SOURCE_DIR}/suite")
endfunction()

# telk_add_reference_test(<name> SCRIPT <file.py> [DRIVER <target>] [ARGS ...])
# Runs <file.py> with Debian's /usr/bin/python3, which sees the packages that
# serve as independent references (spglib, gemmi, cctbx, numpy, scipy,
# periodictable).  The script gets the driver's path as its first argument
# and uses tests/reference/telk_reference.py; a missing package makes the
# test report itself skipped (exit code 77), not passed.
function(telk_add_reference_test name)
  cmake_parse_arguments(R "" "SCRIPT;DRIVER" "ARGS" ${ARGN})
  telk_test_data_dir(_data)
  set(_py /usr/bin/python3)
  if(R_DRIVER)
    set(_drv $<TARGET_FILE:${R_DRIVER}>)
  else()
    set(_drv "-")
  endif()
  if(NOT IS_ABSOLUTE ${R_SCRIPT})
    set(R_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/${R_SCRIPT})
  endif()
  add_test(NAME ${name}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/reference/run_reference.sh ${_py} ${R_SCRIPT} ${_drv} ${R_ARGS}
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES
    SKIP_RETURN_CODE 77
    LABELS reference
    ENVIRONMENT "OMP_NUM_THREADS=1;OPENBLAS_NUM_THREADS=1;MKL_NUM_THREADS=1;PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/reference;TELK_SOURCE_DIR=${PROJECT_SOURCE_DIR};TELK_TEST_DATA_DIR=${_data};ZANDROVI=${PROJECT_SOURCE_DIR}/suite")
endfunction()

# telk_add_responsive_test(<name> SCRIPT script ARGS ...)
# How soon a windowed program answers during a long computation: the script
# (on kits/wkit/tests/responsive_lib.sh) runs on an X display of its own
# (tests/support/xvfb_run.sh), with openbox and xdotool; not registered
# without them.  It
# runs alone, since it times answers.
function(telk_add_responsive_test name)
  cmake_parse_arguments(R "" "SCRIPT" "ARGS" ${ARGN})
  find_program(TELK_XVFB Xvfb)
  find_program(TELK_OPENBOX openbox)
  find_program(TELK_XDOTOOL xdotool)
  find_program(TELK_XPROP xprop)
  if(NOT (TELK_XVFB AND TELK_OPENBOX AND TELK_XDOTOOL AND TELK_XPROP))
    return()
  endif()
  add_test(NAME ${name}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/support/xvfb_run.sh -s "-screen 0 1600x1000x24" ${CMAKE_CURRENT_SOURCE_DIR}/${R_SCRIPT} ${R_ARGS})
  set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE TIMEOUT 300
                       ENVIRONMENT "ZANDROVI=${PROJECT_SOURCE_DIR}/suite")
endfunction()
