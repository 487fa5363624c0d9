# OpenCV for every target that needs it, as the imported targets opencv_<module>. Debian ships
# OpenCV's CMake package only with the whole of OpenCV (libopencv-dev); with just the separate
# development packages the headers and libraries are found directly.
set(VISTREL_OPENCV_MODULES core imgproc imgcodecs photo)
find_package(OpenCV QUIET COMPONENTS ${VISTREL_OPENCV_MODULES})
if(NOT OpenCV_FOUND)
    find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
    find_path(OPENCV_CONFIG_INCLUDE_DIR opencv2/cvconfig.h
        PATHS /usr/include/${CMAKE_LIBRARY_ARCHITECTURE} PATH_SUFFIXES opencv4 REQUIRED)
    foreach(module ${VISTREL_OPENCV_MODULES})
        find_library(OPENCV_${module}_LIBRARY opencv_${module} REQUIRED)
        add_library(opencv_${module} UNKNOWN IMPORTED)
        set_target_properties(opencv_${module} PROPERTIES
            IMPORTED_LOCATION ${OPENCV_${module}_LIBRARY}
            INTERFACE_INCLUDE_DIRECTORIES "${OPENCV_INCLUDE_DIR};${OPENCV_CONFIG_INCLUDE_DIR}")
    endforeach()
endif()
