# Absences of the magnetic space groups of spglib's database against a
# brute-force projector test, through a driver that reads the groups.
add_executable(reflections_magnetic_driver ${CMAKE_CURRENT_LIST_DIR}/reference/magnetic_driver.cpp)
target_link_libraries(reflections_magnetic_driver PRIVATE telk_crystal)
telk_add_reference_test(crystal_reflections_magnetic_reference SCRIPT tests/reference/check_magnetic.py
                        DRIVER reflections_magnetic_driver)
