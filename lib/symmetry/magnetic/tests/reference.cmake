# The generated database against spglib's magnetic database, and setting
# changes against numpy applied to spglib's operators.
add_executable(magnetic_reference_driver ${CMAKE_CURRENT_SOURCE_DIR}/tests/driver/magnetic_reference_driver.cpp)
target_link_libraries(magnetic_reference_driver PRIVATE telk_symmetry)
telk_add_reference_test(symmetry_magnetic_database_spglib SCRIPT tests/check_database_spglib.py
                        DRIVER magnetic_reference_driver)
telk_add_reference_test(symmetry_magnetic_setting_spglib SCRIPT tests/check_setting_spglib.py
                        DRIVER magnetic_reference_driver)
telk_add_reference_test(symmetry_magnetic_database_generated SCRIPT tests/check_generated_database.py)
