# The build tree has the layout of an installed application, so programs find their
# resources and helpers the same way in both.
set(VISTREL_APP_DIR_NAME "Vistrel2019")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(VISTREL_LIBEXEC_DIR ${CMAKE_BINARY_DIR}/libexec)
set(VISTREL_RESOURCES_DIR ${CMAKE_BINARY_DIR}/share/${VISTREL_APP_DIR_NAME}/Resources)
set(VISTREL_PLUGINS_DIR ${CMAKE_BINARY_DIR}/lib/${VISTREL_APP_DIR_NAME}/PlugIns/DefaultPlugins)
set(VISTREL_TESTS_DIR ${CMAKE_BINARY_DIR}/tests)
file(MAKE_DIRECTORY ${VISTREL_LIBEXEC_DIR} ${VISTREL_RESOURCES_DIR} ${VISTREL_PLUGINS_DIR})
# The test bundle (TestSupport/TestBundle.h): the layout once more under tests/, its
# libraries, plug-ins and resources the build's own, where the tests' builds of programs stand
# at the shipped programs' places.
set(VISTREL_TEST_BUNDLE_DIR ${VISTREL_TESTS_DIR}/TestBundle)
file(MAKE_DIRECTORY ${VISTREL_TEST_BUNDLE_DIR}/bin ${VISTREL_TEST_BUNDLE_DIR}/libexec/LoginItems)
foreach(folder lib share)
    file(CREATE_LINK ../../${folder} ${VISTREL_TEST_BUNDLE_DIR}/${folder} SYMBOLIC)
endforeach()
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_BUILD_RPATH "$ORIGIN/../lib")

set(CMAKE_AUTOMOC ON)

# Warnings are errors in CI only through VISTREL_WERROR, so a newer compiler on a
# developer's machine does not stop the build.
option(VISTREL_WERROR "Treat warnings as errors" OFF)
set(VISTREL_WARNINGS -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor
    -Woverloaded-virtual -Wno-missing-field-initializers)
if(VISTREL_WERROR)
    list(APPEND VISTREL_WARNINGS -Werror)
endif()

# vistrel_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A shared library whose headers are included from the repository root.
function(vistrel_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${VISTREL_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# vistrel_plugin(<name> SOURCES ... LIBS ...)
# A plug-in a program loads at the first use of what it holds (Platform::PlugIns), so that a
# program that never uses it maps none of its libraries; built beside the programs' libraries.
function(vistrel_plugin name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${VISTREL_WARNINGS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/${VISTREL_APP_DIR_NAME}/PlugIns
        BUILD_RPATH "$ORIGIN/../..")
endfunction()

# vistrel_test(<name> LABEL <module> SOURCES ... LIBS ... [GUI] [DISPLAY] [WAYLAND] [DBUS] [A11Y] [WM] [TRAY] [SOUND]
#              [MONITORS "WxH+X+Y,..."] [WITHOUT_EXTENSIONS name...] [TIMEOUT s]
#              [CASES Suite.Case...])
# One GoogleTest executable registered as one CTest test carrying its module label.
# GUI gives it a windowed application on the offscreen platform plugin, DISPLAY one under
# its own Xvfb; DBUS runs it under its own session bus, A11Y (implies DBUS) with the
# accessibility bus started and switched on in it. WM adds the test window manager,
# TRAY a tray host, MONITORS a RandR monitor layout and WITHOUT_EXTENSIONS an X server
# lacking those extensions; each of them implies DISPLAY. WAYLAND runs it on the Wayland
# test desktop instead of Xvfb (its own sway, portals and pipewire on its own bus; MONITORS
# gives the outputs), with TestSupport's pointer tool. SOUND starts a private sound server. CASES registers one CTest test per
# GoogleTest case instead (<name>.<Suite.Case>), each under its own test desktop and bus.
# LABEL takes the module first and may name more (LABEL helper shell gui); WAYLAND adds the
# label wayland.
function(vistrel_test name)
    cmake_parse_arguments(ARG "DISPLAY;DBUS;A11Y;GUI;WM;TRAY;SOUND;WAYLAND" "TIMEOUT;MONITORS" "LABEL;SOURCES;LIBS;WITHOUT_EXTENSIONS;CASES" ${ARGN})
    if(ARG_WM OR ARG_TRAY OR ARG_MONITORS OR ARG_WITHOUT_EXTENSIONS)
        set(ARG_DISPLAY ON)
    endif()
    if(NOT ARG_LABEL)
        message(FATAL_ERROR "vistrel_test(${name}) needs a LABEL naming its module")
    endif()
    if(ARG_WAYLAND)
        # All of the Wayland desktop's tests at once: ctest -L wayland.
        list(APPEND ARG_LABEL wayland)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VISTREL_TESTS_DIR})
    target_compile_options(${name} PRIVATE ${VISTREL_WARNINGS})
    if(ARG_GUI OR ARG_DISPLAY OR ARG_WAYLAND)
        set(main TestSupportGuiMain)
    else()
        set(main TestSupportMain)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${main})
    set(cmd $<TARGET_FILE:${name}>)
    set(wrap ${PROJECT_SOURCE_DIR}/scripts/test-env)
    set(flags)
    if(ARG_WAYLAND)
        # The Wayland test desktop in place of Xvfb; MONITORS gives its outputs.
        list(APPEND flags --wayland)
    elseif(ARG_DISPLAY)
        list(APPEND flags --display)
    endif()
    if(ARG_WM)
        list(APPEND flags --wm)
    endif()
    if(ARG_TRAY)
        list(APPEND flags --tray)
    endif()
    if(ARG_MONITORS)
        list(APPEND flags --monitors ${ARG_MONITORS})
    endif()
    foreach(extension ${ARG_WITHOUT_EXTENSIONS})
        list(APPEND flags --without-extension ${extension})
    endforeach()
    if(ARG_A11Y)
        list(APPEND flags --a11y)
    elseif(ARG_DBUS)
        list(APPEND flags --dbus)
    endif()
    if(ARG_SOUND)
        list(APPEND flags --sound)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    if(ARG_CASES)
        # One CTest test per case, each in a sandbox, display and bus of its own.
        foreach(case ${ARG_CASES})
            add_test(NAME ${name}.${case} COMMAND ${wrap} ${flags} -- ${cmd} --gtest_filter=${case})
            set_tests_properties(${name}.${case} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT})
            if(ARG_WAYLAND)
                set_tests_properties(${name}.${case} PROPERTIES ENVIRONMENT VISTREL_WAYLAND_POINTER=${VISTREL_TESTS_DIR}/WaylandPointer)
            endif()
        endforeach()
        return()
    endif()
    add_test(NAME ${name} COMMAND ${wrap} ${flags} -- ${cmd})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT})
    if(ARG_WAYLAND)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT VISTREL_WAYLAND_POINTER=${VISTREL_TESTS_DIR}/WaylandPointer)
    endif()
endfunction()
