#pragma once

// The CLAP 1.2 interfaces through which a host indexes a plug-in's presets and asks it to load
// one: the preset-discovery factory and the preset-load extension. The CLAP 1.1 headers Debian
// ships lack both; these are their published structures. Each is served under its stable id
// and under the draft id older hosts ask for, which names the same structures.

#include <clap/plugin.h>

#ifdef __cplusplus
extern "C" {
#endif

static CLAP_CONSTEXPR const char CLAP_PRESET_DISCOVERY_FACTORY_ID[] = "clap.preset-discovery-factory/2";
static CLAP_CONSTEXPR const char CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT[] = "clap.preset-discovery-factory/draft-2";

static CLAP_CONSTEXPR const char CLAP_EXT_PRESET_LOAD[] = "clap.preset-load/2";
static CLAP_CONSTEXPR const char CLAP_EXT_PRESET_LOAD_COMPAT[] = "clap.preset-load.draft/2";

// Seconds since 1 January 1970, UTC; 0 when unknown.
typedef uint64_t clap_timestamp_t;
static CLAP_CONSTEXPR const clap_timestamp_t CLAP_TIMESTAMP_UNKNOWN = 0;

// A plug-in in any format: its ABI in lower case ("clap", "vst3") and its id in that ABI.
typedef struct clap_universal_plugin_id
{
    const char* abi;
    const char* id;
} clap_universal_plugin_id_t;

enum clap_preset_discovery_location_kind
{
    // A path in the file system, to a file or a folder.
    CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0,
    // Inside the plug-in itself; the location is then null.
    CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1,
};

enum clap_preset_discovery_flags
{
    CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1 << 0,
    CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1 << 1,
    CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 1 << 2,
    CLAP_PRESET_DISCOVERY_IS_FAVORITE = 1 << 3,
};

// The host's receiver of one location's presets (not thread-safe).
typedef struct clap_preset_discovery_metadata_receiver
{
    void* receiver_data;

    void (CLAP_ABI* on_error) (const struct clap_preset_discovery_metadata_receiver* receiver, int32_t os_error, const char* error_message);
    // Starts each preset; a container's presets need a name and a load key. Once it returns
    // false, the provider stops calling the receiver.
    bool (CLAP_ABI* begin_preset) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* name, const char* load_key);
    void (CLAP_ABI* add_plugin_id) (const struct clap_preset_discovery_metadata_receiver* receiver, const clap_universal_plugin_id_t* plugin_id);
    void (CLAP_ABI* set_soundpack_id) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* soundpack_id);
    // Unset flags are the location's.
    void (CLAP_ABI* set_flags) (const struct clap_preset_discovery_metadata_receiver* receiver, uint32_t flags);
    void (CLAP_ABI* add_creator) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* creator);
    void (CLAP_ABI* set_description) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* description);
    void (CLAP_ABI* set_timestamps) (const struct clap_preset_discovery_metadata_receiver* receiver, clap_timestamp_t creation_time,
                                     clap_timestamp_t modification_time);
    void (CLAP_ABI* add_feature) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* feature);
    void (CLAP_ABI* add_extra_info) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* key, const char* value);
} clap_preset_discovery_metadata_receiver_t;

typedef struct clap_preset_discovery_filetype
{
    const char* name;
    const char* description; // optional
    const char* file_extension; // without the '.'; empty or null: every file
} clap_preset_discovery_filetype_t;

typedef struct clap_preset_discovery_location
{
    uint32_t flags; // clap_preset_discovery_flags
    const char* name;
    uint32_t kind; // clap_preset_discovery_location_kind
    const char* location;
} clap_preset_discovery_location_t;

typedef struct clap_preset_discovery_soundpack
{
    uint32_t flags;
    const char* id;
    const char* name;
    const char* description;
    const char* homepage_url;
    const char* vendor;
    const char* image_path;
    clap_timestamp_t release_timestamp;
} clap_preset_discovery_soundpack_t;

typedef struct clap_preset_discovery_provider_descriptor
{
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor; // optional
} clap_preset_discovery_provider_descriptor_t;

// One provider, used by one thread at a time.
typedef struct clap_preset_discovery_provider
{
    const clap_preset_discovery_provider_descriptor_t* desc;
    void* provider_data;

    // Declares the provider's file types, locations and sound packs to the indexer.
    bool (CLAP_ABI* init) (const struct clap_preset_discovery_provider* provider);
    void (CLAP_ABI* destroy) (const struct clap_preset_discovery_provider* provider);
    // The presets of one file (or of the plug-in), passed to the receiver; true on success.
    bool (CLAP_ABI* get_metadata) (const struct clap_preset_discovery_provider* provider, uint32_t location_kind, const char* location,
                                   const clap_preset_discovery_metadata_receiver_t* metadata_receiver);
    const void* (CLAP_ABI* get_extension) (const struct clap_preset_discovery_provider* provider, const char* extension_id);
} clap_preset_discovery_provider_t;

// The host's side of a provider (not thread-safe); called back only from within init.
typedef struct clap_preset_discovery_indexer
{
    clap_version_t clap_version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexer_data;

    bool (CLAP_ABI* declare_filetype) (const struct clap_preset_discovery_indexer* indexer, const clap_preset_discovery_filetype_t* filetype);
    bool (CLAP_ABI* declare_location) (const struct clap_preset_discovery_indexer* indexer, const clap_preset_discovery_location_t* location);
    bool (CLAP_ABI* declare_soundpack) (const struct clap_preset_discovery_indexer* indexer, const clap_preset_discovery_soundpack_t* soundpack);
    const void* (CLAP_ABI* get_extension) (const struct clap_preset_discovery_indexer* indexer, const char* extension_id);
} clap_preset_discovery_indexer_t;

// Every function of the factory is thread-safe.
typedef struct clap_preset_discovery_factory
{
    uint32_t (CLAP_ABI* count) (const struct clap_preset_discovery_factory* factory);
    const clap_preset_discovery_provider_descriptor_t* (CLAP_ABI* get_descriptor) (const struct clap_preset_discovery_factory* factory, uint32_t index);
    // Null for an unknown id; the provider must not call the indexer before its init.
    const clap_preset_discovery_provider_t* (CLAP_ABI* create) (const struct clap_preset_discovery_factory* factory,
                                                                const clap_preset_discovery_indexer_t* indexer, const char* provider_id);
} clap_preset_discovery_factory_t;

typedef struct clap_plugin_preset_load
{
    // Loads the preset a provider listed at this location (and load key); true on success.
    // [main-thread]
    bool (CLAP_ABI* from_location) (const clap_plugin_t* plugin, uint32_t location_kind, const char* location, const char* load_key);
} clap_plugin_preset_load_t;

typedef struct clap_host_preset_load
{
    // Why from_location failed; os_error is 0 where no system error applies. [main-thread]
    void (CLAP_ABI* on_error) (const clap_host_t* host, uint32_t location_kind, const char* location, const char* load_key, int32_t os_error,
                               const char* msg);
    // The preset now loaded; the load key only for a preset inside a container. [main-thread]
    void (CLAP_ABI* loaded) (const clap_host_t* host, uint32_t location_kind, const char* location, const char* load_key);
} clap_host_preset_load_t;

#ifdef __cplusplus
}
#endif
