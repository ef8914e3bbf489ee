#pragma once

/** Where the build put what the tests and benchmarks run and read. Each program defines the
    paths it uses in a unit the build generates for it (kravell_build_paths), so that its own
    units stay the same in every clone and come from the compiler cache. */
namespace buildPaths
{
extern const char* const buildFolder;        // where tests leave pictures and renders
extern const char* const docsFolder;         // the manual's sources and committed pictures
extern const char* const renderTool;         // kravell-render
extern const char* const shotsTool;          // kravell-shots
extern const char* const vst3Bundle;         // Kravell.vst3
extern const char* const clapModule;         // Kravell.clap
extern const char* const clapCrawlTool;      // kravell-clap-crawl
extern const char* const vst3PresetsFolder;  // the factory presets as VST3 preset files
extern const char* const lv2Bundle;          // Kravell.lv2
extern const char* const standaloneApp;      // the standalone app's executable
extern const char* const editorSizeProbe;    // KravellEditorSizeProbe
extern const char* const frameworkHostProbe; // KravellFrameworkHostProbe
extern const char* const unpatchedHostProbe; // the same on the unpatched framework; "none" where not built
extern const char* const clapHostProbe;      // KravellClapHostProbe
extern const char* const lv2UiProbe;         // KravellLv2UiProbe
} // namespace buildPaths
