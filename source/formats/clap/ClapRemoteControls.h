#pragma once

// The CLAP extension through which a host maps a controller's eight knobs to a plug-in's
// parameters, page by page. The CLAP 1.1 headers Debian ships lack it; these are its published
// structures (CLAP 1.2, "clap.remote-controls/2", and the id hosts of the draft asked for).

#include <clap/plugin.h>
#include <clap/string-sizes.h>

#ifdef __cplusplus
extern "C" {
#endif

static CLAP_CONSTEXPR const char CLAP_EXT_REMOTE_CONTROLS[] = "clap.remote-controls/2";
static CLAP_CONSTEXPR const char CLAP_EXT_REMOTE_CONTROLS_COMPAT[] = "clap.remote-controls.draft/2";

enum
{
    CLAP_REMOTE_CONTROLS_COUNT = 8
};

typedef struct clap_remote_controls_page
{
    char section_name[CLAP_NAME_SIZE];
    clap_id page_id;
    char page_name[CLAP_NAME_SIZE];
    clap_id param_ids[CLAP_REMOTE_CONTROLS_COUNT];
    bool is_for_preset; // a page of the current preset's own, rather than of the plug-in
} clap_remote_controls_page_t;

typedef struct clap_plugin_remote_controls
{
    // [main-thread]
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin);
    // [main-thread]
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t page_index, clap_remote_controls_page_t* page);
} clap_plugin_remote_controls_t;

typedef struct clap_host_remote_controls
{
    // [main-thread]
    void (CLAP_ABI* changed) (const clap_host_t* host);
    // [main-thread]
    void (CLAP_ABI* suggest_page) (const clap_host_t* host, clap_id page_id);
} clap_host_remote_controls_t;

#ifdef __cplusplus
}
#endif

/** Kravell's pages: the same for every instance and preset. */
const clap_plugin_remote_controls_t& kravellRemoteControls();
