# Compiles a target's units in batches of up to eight, each batch one unit that includes them.
# A unit of ours spends most of its compile time on what every unit repeats: the framework's
# headers parsed, their templates instantiated and emitted again (and, in the sanitized builds,
# instrumented again). Seven test units took 105 s one by one under AddressSanitizer and 25 s
# as one batch. A batch names its units by their path under the source folder, so that the
# compiler cache knows it again in another clone.
#
# Units with compile options of their own are batched with the units that have the same ones,
# and the batch takes them. Units with other settings of their own (definitions, include
# folders, SKIP_UNITY_BUILD_INCLUSION) and the framework's units are compiled as they are. The
# names in the anonymous namespaces of one batch's units must differ. A batch parses the
# framework's headers once, so no precompiled header pays for itself any more (one took 33 s
# to build; three batches of six units took 49 s with it and 30 s without).
# kravell_compile_in_batches (TARGET): once all the target's own sources are added.
function (kravell_compile_in_batches target)
    get_target_property (sources ${target} SOURCES)
    get_target_property (target_folder ${target} SOURCE_DIR)
    set (kept "")
    set (group_keys "")
    foreach (source IN LISTS sources)
        get_filename_component (path "${source}" ABSOLUTE BASE_DIR "${target_folder}")
        file (RELATIVE_PATH unit "${CMAKE_SOURCE_DIR}" "${path}")
        string (FIND "${path}" "${CMAKE_BINARY_DIR}/" in_build_folder)
        set (batchable OFF)
        if (path MATCHES "\\.cpp$" AND in_build_folder EQUAL -1 AND NOT unit MATCHES "^(\\.\\./|\\.deps/)")
            set (batchable ON)
            foreach (setting COMPILE_DEFINITIONS INCLUDE_DIRECTORIES COMPILE_FLAGS SKIP_UNITY_BUILD_INCLUSION)
                get_source_file_property (value "${path}" DIRECTORY "${target_folder}" ${setting})
                if (value)
                    set (batchable OFF)
                endif ()
            endforeach ()
        endif ()
        if (NOT batchable)
            list (APPEND kept "${source}")
            continue ()
        endif ()
        get_source_file_property (options "${path}" DIRECTORY "${target_folder}" COMPILE_OPTIONS)
        if (NOT options)
            set (options "")
        endif ()
        string (MD5 key "${options}")
        if (NOT key IN_LIST group_keys)
            list (APPEND group_keys ${key})
            set (group_options_${key} "${options}")
            set (group_units_${key} "")
        endif ()
        list (APPEND group_units_${key} "${unit}")
        list (APPEND group_paths_${key} "${source}")
    endforeach ()

    set (batches "")
    set (index 0)
    foreach (key IN LISTS group_keys)
        set (units ${group_units_${key}})
        list (LENGTH units count)
        if (count LESS 2)
            list (APPEND kept ${group_paths_${key}})
            continue ()
        endif ()
        list (SORT units)
        math (EXPR batch_count "(${count} + 7) / 8")
        math (EXPR batch_size "(${count} + ${batch_count} - 1) / ${batch_count}")
        while (units)
            set (content "// Units of ${target} compiled as one (kravell_compile_in_batches).\n")
            foreach (n RANGE 1 ${batch_size})
                if (units)
                    list (POP_FRONT units unit)
                    string (APPEND content "#include \"${unit}\"\n")
                endif ()
            endforeach ()
            set (batch "${CMAKE_CURRENT_BINARY_DIR}/${target}-batches/batch-${index}.cpp")
            file (GENERATE OUTPUT "${batch}" CONTENT "${content}")
            # A class deriving from one in an anonymous namespace (a gtest fixture's tests do)
            # is warned about only outside the main file, and in a batch no unit is that.
            set_source_files_properties ("${batch}" PROPERTIES
                COMPILE_OPTIONS "${group_options_${key}};-Wno-subobject-linkage"
                INCLUDE_DIRECTORIES "${CMAKE_SOURCE_DIR}")
            list (APPEND batches "${batch}")
            math (EXPR index "${index} + 1")
        endwhile ()
    endforeach ()
    set_property (TARGET ${target} PROPERTY SOURCES ${kept} ${batches})
endfunction ()
