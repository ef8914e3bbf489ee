# Locates the JUCE 8 source tree that scripts/deps.sh fetches, and our warning flags.
set (KRAVELL_JUCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/.deps/juce" CACHE PATH "JUCE 8.0.6 source tree")
if (NOT EXISTS "${KRAVELL_JUCE_DIR}/CMakeLists.txt")
    message (FATAL_ERROR "JUCE not found at ${KRAVELL_JUCE_DIR}; run ./scripts/deps.sh first")
endif ()
add_subdirectory ("${KRAVELL_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)

# JUCE's recommended warnings plus -Werror, applied to our own source files only: the JUCE
# module sources compiled into the same targets keep their own flags. Source properties are
# seen only by targets of the folder they are set in: set for the top folder (the shared code
# and the plug-in) and for the caller's (the tests, benchmarks and tools made there).
function (kravell_strict_warnings)
    get_target_property (flags juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)
    set_source_files_properties (${ARGN} DIRECTORY "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}" PROPERTIES COMPILE_OPTIONS "${flags};-Werror")
endfunction ()

# Each of our units spends most of its compile time parsing the framework's headers (a panel
# unit 5.7 s in Release, 1.8 s with them precompiled; a test unit 7.8 s and 3.4 s): a target
# of many units parses them once, into a precompiled header (about 25 s), which every unit of
# the target then loads. Worth it from about seven units: the shared code. The test programs
# compile their units in a few batches instead (kravell_compile_in_batches), each of which
# parses the headers once. The framework's own module units set up their configuration before
# its headers and are compiled as they are, and so is the Windows build, which the MinGW check
# of the vector kernels keeps honest about includes.
# kravell_precompile_framework_headers (TARGET HEADER...)
function (kravell_precompile_framework_headers target)
    if (WIN32)
        return ()
    endif ()
    file (GLOB module_units "${KRAVELL_JUCE_DIR}/modules/*/juce_*.cpp")
    set_source_files_properties (${module_units} DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    set (headers "")
    foreach (header IN LISTS ARGN)
        string (REPLACE ">" "$<ANGLE-R>" header "${header}")
        list (APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
    endforeach ()
    target_precompile_headers (${target} PRIVATE ${headers})
    # Compiled with our units' warning flags: -Wpedantic changes what the compiler predefines,
    # and a header precompiled without it would not be used.
    get_target_property (flags juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)
    get_target_property (binary_dir ${target} BINARY_DIR)
    set_source_files_properties ("${binary_dir}/CMakeFiles/${target}.dir/cmake_pch.hxx.cxx" PROPERTIES COMPILE_OPTIONS "${flags}")
endfunction ()
