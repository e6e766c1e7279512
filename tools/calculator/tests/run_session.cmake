# obranth on a typed session: exit status 0, the answers on the screen, the
# results in the log.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
execute_process(COMMAND ${OBRANTH} INPUT_FILE ${SESSION} OUTPUT_VARIABLE screen RESULT_VARIABLE rc
                WORKING_DIRECTORY ${WORKDIR})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "obranth ended with status ${rc}")
endif()
file(READ ${WORKDIR}/Obranth.log log)
foreach(want "      Multiplicity of reflection:    1   0   0 :      6"
             "   Atomic Number:  26"
             "         1   0   0         0   1   0         0   0   1"
             " => Press <enter> to close the program ...")
  string(FIND "${screen}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not on the screen: '${want}'")
  endif()
endforeach()
foreach(want " LOG-file of the program: Obranth" "      4/mmm          4/mmm             4/mmm          4/mmm"
             "            Name: Iron" "         1   0   0         0   1   0         0   0   1")
  string(FIND "${log}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not in the log: '${want}'")
  endif()
endforeach()
