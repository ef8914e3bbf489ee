# Where a test or benchmark finds the build's other products (tools, probes, bundles, the build
# folder): kravell_build_paths (TARGET NAME VALUE [NAME VALUE]...) defines buildPaths::NAME
# (tests/support/BuildPaths.h) in one unit generated for the target. As compile definitions
# these paths, different in every clone, made every unit of the target miss the compiler cache
# in a fresh clone; now only the generated unit does. Values may hold generator expressions.
function (kravell_build_paths target)
    set (paths ${ARGN})
    set (content "#include \"${CMAKE_SOURCE_DIR}/tests/support/BuildPaths.h\"\n\nnamespace buildPaths\n{\n")
    while (paths)
        list (POP_FRONT paths name value)
        string (APPEND content "const char* const ${name} = \"${value}\";\n")
    endwhile ()
    string (APPEND content "} // namespace buildPaths\n")
    set (unit "${CMAKE_CURRENT_BINARY_DIR}/${target}-build-paths.cpp")
    file (GENERATE OUTPUT "${unit}" CONTENT "${content}")
    target_sources (${target} PRIVATE "${unit}")
endfunction ()
