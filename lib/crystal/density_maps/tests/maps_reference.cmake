# Reference driver and the comparisons with numpy, scipy, contourpy,
# scikit-image and cctbx.
add_executable(maps_ref_driver ${CMAKE_CURRENT_LIST_DIR}/driver/maps_ref_driver.cpp)
target_link_libraries(maps_ref_driver PRIVATE telk_crystal)
target_include_directories(maps_ref_driver PRIVATE ${PROJECT_SOURCE_DIR})
telk_add_reference_test(maps_grids_numpy SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ref_grids_numpy.py DRIVER maps_ref_driver)
telk_add_reference_test(maps_contours_contourpy SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ref_contours_contourpy.py
                        DRIVER maps_ref_driver)
telk_add_reference_test(maps_mesh_skimage SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ref_mesh_skimage.py DRIVER maps_ref_driver)
telk_add_reference_test(maps_peaks_cctbx SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ref_peaks_cctbx.py DRIVER maps_ref_driver)
