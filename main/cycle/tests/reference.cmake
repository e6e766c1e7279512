# Voigt widths from a pseudo-Voigt against scipy's Voigt profile.
add_executable(voigt_driver ${CMAKE_CURRENT_LIST_DIR}/drivers/voigt_driver.cpp)
target_link_libraries(voigt_driver PRIVATE telk_main)
telk_add_reference_test(main_cycle_voigt_scipy SCRIPT tests/voigt_reference.py DRIVER voigt_driver)
