# Reference test of the settings and subgroups: setting changes against cctbx
# through a driver, and the committed cctbx fixtures regenerated.
add_executable(sg_settings_driver ${CMAKE_CURRENT_SOURCE_DIR}/tests/drivers/sg_settings_driver.cpp)
target_link_libraries(sg_settings_driver PRIVATE telk_symmetry)
telk_add_reference_test(sg_settings_reference SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/sg_settings_reference.py
                        DRIVER sg_settings_driver)

# Where the settings tests find their fixtures.
if(TARGET symmetry_spacegroups_tests)
  target_compile_definitions(symmetry_spacegroups_tests PRIVATE
    SG_SETTINGS_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
endif()
