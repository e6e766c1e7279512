# Pattern 1 and phase 1 of the examples copied through the model, written and
# refined by zdvk: each copy gives the R factors of its source.
add_executable(model_copy_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/model_copy_driver.cpp)
target_link_libraries(model_copy_driver PRIVATE telk_control)
if(TARGET zdvk)
  add_test(NAME main_model_copies_zdvk
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/copy_runs.sh $<TARGET_FILE:model_copy_driver> $<TARGET_FILE:zdvk>
                   ${PROJECT_SOURCE_DIR}/examples)
  set_tests_properties(main_model_copies_zdvk PROPERTIES TIMEOUT 300 ENVIRONMENT "ZANDROVI=${PROJECT_SOURCE_DIR}/suite")
endif()
