# Sanitized builds compile at -O1, as the sanitizers' own documentation advises: reports stay
# close to the source, nothing they find is optimised away, and the framework, compiled with
# instrumentation, builds in about 60% of -O2's time. Their debug information keeps the line
# tables, functions and inlined frames that reports are written from, without tracking where
# each local variable lives at every instruction, which is for a debugger stepping through
# optimised code and took a third of each unit's compile time (the framework's core with
# AddressSanitizer: 62 s, 39 s without it).
if (KRAVELL_SANITIZERS)
    set (CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g -fno-var-tracking -DNDEBUG")
    set (CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g -fno-var-tracking -DNDEBUG")
endif ()

# Sanitized builds, which are never shipped, link with mold where it is installed: their
# instrumented programs with debug information are large, and the unit tests' took the GNU
# linker 4.3 s, mold 1.1 s. What we ship keeps the GNU linker.
if (KRAVELL_SANITIZERS)
    find_program (KRAVELL_MOLD mold)
    if (KRAVELL_MOLD)
        add_link_options (-fuse-ld=mold)
    endif ()
endif ()

# Adds the sanitizer flags chosen by KRAVELL_SANITIZERS to a target (compile and link), with
# the framework's assertion and leak checks the sanitized tests fail on.
function (kravell_apply_sanitizers target)
    if (KRAVELL_SANITIZERS)
        target_compile_options (${target} PUBLIC -fsanitize=${KRAVELL_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=all)
        target_link_options (${target} PUBLIC -fsanitize=${KRAVELL_SANITIZERS})
        kravell_framework_checks (${target})
    endif ()
endfunction ()

# Every framework assertion and leaked JUCE object reported (the tests fail on either; see
# tests/CMakeLists.txt). The leak checks change the framework's class layouts, so every
# binary that shares framework objects with the target must be compiled with them too.
function (kravell_framework_checks target)
    target_compile_definitions (${target} PUBLIC JUCE_LOG_ASSERTIONS=1 JUCE_CHECK_MEMORY_LEAKS=1)
endfunction ()

# Under AddressSanitizer and UBSan, the framework's drawing and window modules (graphics with
# its text shaper, GUI basics and extra) are compiled without instrumentation in the shared
# code: they read nothing a host or a file hands us, and they are half the framework's compile
# time. The sanitizers' allocator and interceptors still cover the whole process, and the
# modules that parse what hosts and files hand over (core, data structures, audio processors,
# the plug-in wrappers) stay instrumented. Under ThreadSanitizer everything that synchronises
# must be instrumented, so nothing is left out there.
function (kravell_uninstrumented_drawing_modules)
    if (NOT KRAVELL_SANITIZERS OR KRAVELL_SANITIZERS MATCHES "thread")
        return ()
    endif ()
    set (modules "${KRAVELL_JUCE_DIR}/modules")
    set_source_files_properties (
        "${modules}/juce_graphics/juce_graphics.cpp"
        "${modules}/juce_graphics/juce_graphics_Harfbuzz.cpp"
        "${modules}/juce_graphics/juce_graphics_Sheenbidi.c"
        "${modules}/juce_gui_basics/juce_gui_basics.cpp"
        "${modules}/juce_gui_extra/juce_gui_extra.cpp"
        DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
        PROPERTIES COMPILE_OPTIONS "-fno-sanitize=all")
endfunction ()
