# Every example read, written back and refined by zdvk as its source.
if(TARGET zdvk AND TARGET model_copy_driver)
  add_test(NAME main_writer_rewrites_zdvk
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/rewrite_runs.sh $<TARGET_FILE:model_copy_driver> $<TARGET_FILE:zdvk>
                   ${PROJECT_SOURCE_DIR}/examples)
  set_tests_properties(main_writer_rewrites_zdvk PROPERTIES TIMEOUT 300 ENVIRONMENT "ZANDROVI=${PROJECT_SOURCE_DIR}/suite")
endif()
