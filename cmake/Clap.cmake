# Kravell as a CLAP plug-in: the shared code behind our own adapter (source/formats/clap), built
# as one module, Kravell.clap, beside the VST3. The CLAP headers are Debian's (dpf-source); they
# are plain C, so the same set serves every machine we build for.
set (KRAVELL_CLAP_HEADERS_PARENT "/usr/share/dpf/distrho/src" CACHE PATH "The folder holding the CLAP headers' clap/ folder")
if (NOT EXISTS "${KRAVELL_CLAP_HEADERS_PARENT}/clap/entry.h")
    message (FATAL_ERROR "The CLAP headers are missing from ${KRAVELL_CLAP_HEADERS_PARENT}/clap (Debian package dpf-source; scripts/deps.sh installs it)")
endif ()

# Only the clap/ folder, through a folder of its own: its parent also holds other formats' headers.
set (kravell_clap_include_dir "${CMAKE_BINARY_DIR}/clap-headers")
file (MAKE_DIRECTORY "${kravell_clap_include_dir}")
file (CREATE_LINK "${KRAVELL_CLAP_HEADERS_PARENT}/clap" "${kravell_clap_include_dir}/clap" SYMBOLIC)

# Gives a target the CLAP headers (our test host and tools too).
function (kravell_use_clap_headers target)
    target_include_directories (${target} SYSTEM PRIVATE "${kravell_clap_include_dir}")
endfunction ()

file (GLOB kravell_clap_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/source/formats/clap/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/source/formats/clap/*.h")
add_library (Kravell_CLAP MODULE ${kravell_clap_sources})
kravell_link_shared_code (Kravell_CLAP)
kravell_use_clap_headers (Kravell_CLAP)
kravell_strict_warnings (${kravell_clap_sources})
get_target_property (kravell_clap_product_url Kravell JUCE_LV2URI)
target_compile_definitions (Kravell_CLAP PRIVATE
    KRAVELL_PRODUCT_URL="${kravell_clap_product_url}"
    KRAVELL_SUPPORT_URL="https://dornel.audio")
target_link_libraries (Kravell_CLAP PRIVATE ${CMAKE_DL_LIBS})
set_target_properties (Kravell_CLAP PROPERTIES
    PREFIX ""
    SUFFIX ".clap"
    OUTPUT_NAME "Kravell"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Kravell_artefacts/$<CONFIG>/CLAP"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Kravell_artefacts/$<CONFIG>/CLAP")
kravell_apply_sanitizers (Kravell_CLAP)
kravell_hide_static_library_symbols (Kravell_CLAP)
if (WIN32)
    # The shipped module carries no symbols, as the VST3's.
    target_link_options (Kravell_CLAP PRIVATE $<$<CONFIG:Release>:-s>)
else ()
    # Nothing of the module is left unresolved until a host loads it, and nothing but the
    # entry point is seen from outside (template code of the standard library would be).
    target_link_options (Kravell_CLAP PRIVATE "LINKER:--no-undefined" "LINKER:--version-script=${CMAKE_CURRENT_SOURCE_DIR}/cmake/clap-exports.map")
    set_property (TARGET Kravell_CLAP APPEND PROPERTY LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/cmake/clap-exports.map")
endif ()
set (kravell_clap_module "$<TARGET_FILE:Kravell_CLAP>")
