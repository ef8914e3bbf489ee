/*
 * Crawls a CLAP module's presets through its preset-discovery factory alone, then turns the
 * resulting record into tab-separated lines and reads such lines back. crawlPresets collects the
 * plug-in ids the module's plug-in factory describes. It then builds one Crawler for each valid
 * provider descriptor. A Crawler is both the indexer a provider declares file types and locations
 * to during init, and the receiver of the presets get_metadata reports for each declared location.
 * Every rule a callback breaks is appended to the shared PresetCrawl's errors, and the crawl goes
 * on.
 */
#include "claphost/ClapPresetCrawl.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

namespace
{
// The four flags the interface defines; any other bit in a location's or preset's flags is
// reported as unknown.
constexpr uint32_t knownFlags = CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT | CLAP_PRESET_DISCOVERY_IS_USER_CONTENT
                                | CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT | CLAP_PRESET_DISCOVERY_IS_FAVORITE;

// Null and an empty string both count as missing, for the names and ids the interface requires.
bool isEmpty (const char* text) { return text == nullptr || *text == 0; }

// Keeps null apart from an empty string, so an absent path or load key stays absent in the record.
std::optional<std::string> optionalText (const char* text) { return text != nullptr ? std::optional<std::string> (text) : std::nullopt; }

// On Windows a drive letter must be followed by a slash or backslash, so "C:/presets" passes and
// "C:presets" does not; a path starting with two backslashes also passes. Elsewhere only a leading
// slash counts.
bool isAbsolutePath (const std::string& path)
{
#ifdef _WIN32
    return (path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) || path.rfind ("\\\\", 0) == 0;
#else
    return ! path.empty() && path[0] == '/';
#endif
}

/** The indexer a provider declares itself to, and the receiver of each location's presets:
    what they are told, checked against the interface's rules as they are told it. */
class Crawler final
{
public:
    // Each lambda captures nothing, so it converts to the C function pointer the tables need, and
    // finds its Crawler again through indexer_data or receiver_data. The Crawler must therefore
    // stay where it is while a provider can still call back.
    Crawler (PresetCrawl& resultIn, std::vector<std::string> pluginIdsIn) : result (resultIn), pluginIds (std::move (pluginIdsIn))
    {
        indexer.clap_version = CLAP_VERSION;
        indexer.name = "Kravell preset crawl";
        indexer.vendor = "Dornel Audio";
        indexer.url = "";
        indexer.version = "1.0.0";
        indexer.indexer_data = this;
        indexer.declare_filetype = [] (const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_filetype_t* type) {
            return self (i->indexer_data).declareFileType (type);
        };
        indexer.declare_location = [] (const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_location_t* location) {
            return self (i->indexer_data).declareLocation (location);
        };
        indexer.declare_soundpack = [] (const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_soundpack_t* pack) {
            return self (i->indexer_data).declareSoundpack (pack);
        };
        // No indexer extension is offered to providers.
        indexer.get_extension = [] (const clap_preset_discovery_indexer_t*, const char*) -> const void* { return nullptr; };

        receiver.receiver_data = this;
        receiver.on_error = [] (const clap_preset_discovery_metadata_receiver_t* r, int32_t osError, const char* message) {
            auto& c = self (r->receiver_data);
            c.checkThread ("on_error");
            // An error the provider reports is recorded, but neither get_metadata nor the crawl is
            // stopped by it.
            c.fail ("the provider reported an error for " + c.where() + " (" + std::to_string (osError) + "): " + (message != nullptr ? message : "(no message)"));
        };
        receiver.begin_preset = [] (const clap_preset_discovery_metadata_receiver_t* r, const char* name, const char* loadKey) {
            return self (r->receiver_data).beginPreset (name, loadKey);
        };
        receiver.add_plugin_id = [] (const clap_preset_discovery_metadata_receiver_t* r, const clap_universal_plugin_id_t* id) {
            auto& c = self (r->receiver_data);
            if (auto* preset = c.current ("add_plugin_id"))
            {
                if (id == nullptr || isEmpty (id->abi) || isEmpty (id->id))
                    c.fail ("a plug-in id without an ABI or id for " + c.where());
                else
                    preset->pluginIds.push_back (std::string (id->abi) + ":" + id->id);
            }
        };
        // Only the thread and an open preset are checked; the sound pack id is dropped, as are the
        // timestamps below.
        receiver.set_soundpack_id = [] (const clap_preset_discovery_metadata_receiver_t* r, const char*) { self (r->receiver_data).current ("set_soundpack_id"); };
        receiver.set_flags = [] (const clap_preset_discovery_metadata_receiver_t* r, uint32_t flags) {
            auto& c = self (r->receiver_data);
            if (auto* preset = c.current ("set_flags"))
            {
                if ((flags & ~knownFlags) != 0)
                    c.fail ("unknown preset flags " + std::to_string (flags) + " for " + c.where());
                // Even flags with unknown bits are kept, and they replace the location's flags the
                // preset started with.
                preset->flags = flags;
            }
        };
        receiver.add_creator = [] (const clap_preset_discovery_metadata_receiver_t* r, const char* creator) { self (r->receiver_data).textCall ("add_creator", creator); };
        receiver.set_description = [] (const clap_preset_discovery_metadata_receiver_t* r, const char* text) { self (r->receiver_data).textCall ("set_description", text); };
        receiver.set_timestamps = [] (const clap_preset_discovery_metadata_receiver_t* r, clap_timestamp_t, clap_timestamp_t) { self (r->receiver_data).current ("set_timestamps"); };
        receiver.add_feature = [] (const clap_preset_discovery_metadata_receiver_t* r, const char* feature) { self (r->receiver_data).textCall ("add_feature", feature); };
        // Only the key must be present; the value is not looked at.
        receiver.add_extra_info = [] (const clap_preset_discovery_metadata_receiver_t* r, const char* key, const char*) { self (r->receiver_data).textCall ("add_extra_info", key); };
    }

    // The order is create, compare descriptors, init, crawl the locations declared during init,
    // destroy. The provider is destroyed even when init fails, so it never sees get_metadata
    // without a successful init.
    void crawl (const clap_preset_discovery_factory_t& factory, const clap_preset_discovery_provider_descriptor_t& descriptor)
    {
        const auto* provider = factory.create (&factory, &indexer, descriptor.id);
        if (provider == nullptr)
            return fail ("the factory created no provider for its own id " + std::string (descriptor.id));
        checkDescriptor (*provider, descriptor);

        // Declarations count only while this is set; declare_* calls made at any other time are
        // refused by declaring().
        initialising = true;
        // A provider with no init counts as one whose init failed.
        const auto initialised = provider->init != nullptr && provider->init (provider);
        initialising = false;
        if (! initialised)
            fail ("provider " + std::string (descriptor.id) + ": init failed");
        else
            for (const auto& location : declaredLocations)
                crawlLocation (*provider, location);

        provider->destroy (provider);
    }

private:
    static Crawler& self (void* data) { return *static_cast<Crawler*> (data); }

    /** Declarations must come from within init. */
    bool declaring (const char* call)
    {
        checkThread (call);
        if (! initialising)
            fail (std::string (call) + " outside the provider's init");
        // Returns false outside init, so the provider is also told its declaration was refused.
        return initialising;
    }

    // Only records; callers that must refuse a call return right after it.
    void fail (const std::string& message) { result.errors.push_back (message); }

    void checkThread (const char* call)
    {
        // crawlThread is the thread that constructed this Crawler, which is the caller of
        // crawlPresets.
        if (std::this_thread::get_id() != crawlThread)
            fail (std::string (call) + ": not the crawl's thread");
    }

    void checkDescriptor (const clap_preset_discovery_provider_t& provider, const clap_preset_discovery_provider_descriptor_t& fromFactory)
    {
        // Two null pointers count as equal; a null pointer never equals text.
        const auto same = [] (const char* a, const char* b) { return (a == nullptr && b == nullptr) || (a != nullptr && b != nullptr && std::strcmp (a, b) == 0); };
        const auto* own = provider.desc;
        if (own == nullptr || ! same (own->id, fromFactory.id) || ! same (own->name, fromFactory.name) || ! same (own->vendor, fromFactory.vendor)
            || own->clap_version.major != fromFactory.clap_version.major || own->clap_version.minor != fromFactory.clap_version.minor
            || own->clap_version.revision != fromFactory.clap_version.revision)
            fail ("provider " + std::string (fromFactory.id) + ": its descriptor differs from the factory's");
    }

    bool declareFileType (const clap_preset_discovery_filetype_t* type)
    {
        if (! declaring ("declare_filetype"))
            return false;
        // A rejected file type is not recorded, so it cannot widen the folder walk.
        if (type == nullptr || isEmpty (type->name))
            return fail ("a file type without a name"), false;
        // A null extension is stored as empty, and an empty declared extension later matches every
        // file in a folder.
        const std::string extension = type->file_extension != nullptr ? type->file_extension : "";
        // ".fxp" is refused; "fxp" is accepted and matched against files ending in ".fxp".
        if (! extension.empty() && extension[0] == '.')
            return fail ("file extension " + extension + " starts with a dot"), false;
        result.fileExtensions.push_back (extension);
        return true;
    }

    bool declareLocation (const clap_preset_discovery_location_t* location)
    {
        if (! declaring ("declare_location"))
            return false;
        if (location == nullptr || isEmpty (location->name))
            return fail ("a location without a name"), false;
        const std::string name = location->name;
        // The checks run in this order, so an unknown kind is reported only when its flags and
        // path pass the earlier checks.
        if ((location->flags & ~knownFlags) != 0)
            return fail ("location " + name + ": unknown flags " + std::to_string (location->flags)), false;
        if (location->kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN && location->location != nullptr)
            return fail ("location " + name + ": a location inside the plug-in must have no path"), false;
        if (location->kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE && (location->location == nullptr || ! isAbsolutePath (location->location)))
            return fail ("location " + name + ": a file location must be an absolute path"), false;
        if (location->kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN && location->kind != CLAP_PRESET_DISCOVERY_LOCATION_FILE)
            return fail ("location " + name + ": unknown kind " + std::to_string (location->kind)), false;
        // Kept twice: declaredLocations drives the crawl after init, and result.locations is the
        // report.
        declaredLocations.push_back ({ location->kind, location->flags, name, optionalText (location->location) });
        result.locations.push_back (declaredLocations.back());
        return true;
    }

    bool declareSoundpack (const clap_preset_discovery_soundpack_t* pack)
    {
        if (! declaring ("declare_soundpack"))
            return false;
        // A valid sound pack is accepted, but nothing of it is recorded.
        if (pack == nullptr || isEmpty (pack->id) || isEmpty (pack->name))
            return fail ("a sound pack without an id or name"), false;
        return true;
    }

    /** A declared location's presets: the plug-in's own, a file's, or those of each file of a
        folder (and its sub-folders) with a declared extension. */
    void crawlLocation (const clap_preset_discovery_provider_t& provider, const PresetCrawl::Location& location)
    {
        // A location inside the plug-in has no path, so get_metadata is called once with a null
        // path.
        if (location.kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
            return crawlOne (provider, location, std::nullopt);

        namespace fs = std::filesystem;
        // The declared location is read as UTF-8.
        const auto root = fs::u8path (*location.location);
        std::error_code error;
        if (! fs::is_directory (root, error))
        {
            // An existing path that is not a folder is crawled as a single file, whatever its
            // extension.
            if (! fs::exists (root, error))
                return fail ("location " + location.name + ": " + *location.location + " does not exist");
            return crawlOne (provider, location, *location.location);
        }

        // result is shared by every provider's Crawler, so file types declared by an earlier
        // provider also match here. For a declared "fxp", "a.fxp" matches; "a.FXP" does not,
        // because the comparison is case-sensitive. When no file type was declared at all, every
        // file matches.
        const auto matches = [this] (const fs::path& path)
        {
            const auto extension = path.extension().u8string();
            return std::any_of (result.fileExtensions.begin(), result.fileExtensions.end(), [&] (const std::string& declared) { return declared.empty() || extension == "." + declared; })
                   || result.fileExtensions.empty();
        };
        std::vector<std::string> files;
        // Follows symlinked folders, skips folders it may not read, and takes error codes instead
        // of exceptions.
        for (fs::recursive_directory_iterator it (root, fs::directory_options::follow_directory_symlink | fs::directory_options::skip_permission_denied, error), end;
             it != end; it.increment (error))
            if (it->is_regular_file (error) && matches (it->path()))
                files.push_back (it->path().u8string());
        if (error)
            fail ("location " + location.name + ": the folder could not be walked (" + error.message() + ")");
        // Sorted, so the order of presets does not depend on the order the file system lists them
        // in.
        std::sort (files.begin(), files.end());
        for (const auto& file : files)
            crawlOne (provider, location, file);
    }

    void crawlOne (const clap_preset_discovery_provider_t& provider, const PresetCrawl::Location& location, const std::optional<std::string>& path)
    {
        // Per-call state: the location and path for where(), the first preset index of this call,
        // and load keys that need to be unique only within one file.
        crawling = &location;
        crawlingPath = path;
        presetsBefore = result.presets.size();
        loadKeys.clear();
        if (! provider.get_metadata (&provider, location.kind, path.has_value() ? path->c_str() : nullptr, &receiver))
            fail ("get_metadata failed for " + where());
        // No callback ends a preset, so the last one opened is checked here.
        finishPreset();
        // Presets inside the plug-in can only be reached through a load key, so each one added by
        // this call must have one.
        if (location.kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
            for (auto i = presetsBefore; i < result.presets.size(); ++i)
                if (! result.presets[i].loadKey.has_value())
                    fail ("preset " + result.presets[i].name + " inside the plug-in has no load key");
        // A begin_preset arriving after get_metadata has returned is refused once this is null.
        crawling = nullptr;
    }

    bool beginPreset (const char* name, const char* loadKey)
    {
        checkThread ("begin_preset");
        if (crawling == nullptr)
            return fail ("begin_preset outside get_metadata"), false;
        // Closes and checks the previous preset before the new one is judged; after a refusal
        // below nothing is open, so later metadata calls fail as coming before begin_preset.
        finishPreset();
        if (isEmpty (name))
            return fail ("a preset without a name in " + where()), false;

        // A file holds one preset, or several told apart by their load keys.
        const auto isContainer = loadKey != nullptr;
        // Example: a first preset with load key "a" followed by one with "b" passes. A first
        // preset without a key followed by any second preset fails, as does "a" followed by a
        // preset without a key. Only the previous preset is compared.
        if (result.presets.size() > presetsBefore && (! isContainer || ! result.presets.back().loadKey.has_value()))
            return fail ("a second preset in " + where() + " without load keys to tell them apart"), false;
        if (isContainer && ! loadKeys.insert (loadKey).second)
            return fail ("load key " + std::string (loadKey) + " twice in " + where()), false;

        PresetCrawl::Preset preset;
        preset.locationKind = crawling->kind;
        preset.location = crawlingPath;
        preset.loadKey = optionalText (loadKey);
        preset.name = name;
        // A preset starts with its location's flags; set_flags replaces them as a whole.
        preset.flags = crawling->flags;
        result.presets.push_back (preset);
        // Metadata calls are accepted until the next begin_preset or the end of get_metadata.
        open = true;
        return true;
    }

    /** The preset being described, for a call that needs one. */
    PresetCrawl::Preset* current (const char* call)
    {
        checkThread (call);
        if (! open)
        {
            fail (std::string (call) + " before begin_preset in " + where());
            return nullptr;
        }
        // While a preset is open, the last preset in the record is the one begun last.
        return &result.presets.back();
    }

    void textCall (const char* call, const char* text)
    {
        // Missing text is an error only when a preset is open; otherwise current has already
        // recorded the call as misplaced. The text itself is never stored.
        if (current (call) != nullptr && text == nullptr)
            fail (std::string (call) + " without text in " + where());
    }

    /** Every preset names a plug-in, and a CLAP one must be one the module makes. */
    void finishPreset()
    {
        // Returns at once when nothing is open, so finishing twice checks a preset only once.
        if (! open)
            return;
        open = false;
        const auto& preset = result.presets.back();
        if (preset.pluginIds.empty())
            fail ("preset " + preset.name + " names no plug-in");
        // Example: "clap:com.x.synth" needs "com.x.synth" among the module's plug-in ids; ids with
        // another ABI are not checked.
        for (const auto& id : preset.pluginIds)
            if (id.rfind ("clap:", 0) == 0 && std::find (pluginIds.begin(), pluginIds.end(), id.substr (5)) == pluginIds.end())
                fail ("preset " + preset.name + " is for " + id + ", which the module does not make");
    }

    std::string where() const
    {
        if (crawling == nullptr)
            return "no location";
        // Example: "Factory (/presets/a.fxp)", or just the name for a location inside the plug-in.
        return crawling->name + (crawlingPath.has_value() ? " (" + *crawlingPath + ")" : "");
    }

    // Shared with every other Crawler of the same crawlPresets call.
    PresetCrawl& result;
    const std::vector<std::string> pluginIds;
    const std::thread::id crawlThread = std::this_thread::get_id();
    clap_preset_discovery_indexer_t indexer {};
    clap_preset_discovery_metadata_receiver_t receiver {};
    bool initialising = false, open = false;
    std::vector<PresetCrawl::Location> declaredLocations;
    // Points into declaredLocations, which cannot grow during the crawl because declarations
    // outside init are refused before anything is stored.
    const PresetCrawl::Location* crawling = nullptr;
    std::optional<std::string> crawlingPath;
    size_t presetsBefore = 0;
    std::set<std::string> loadKeys;
};

//==============================================================================
// The line format: tab-separated fields; a field that is absent is "-", and a backslash, tab,
// line break or a lone "-" in a value is escaped.
std::string escape (const std::optional<std::string>& value)
{
    // Absent becomes "-", a real "-" becomes "\-", and "a<tab>b" becomes "a\tb", so no value
    // contains a field or line separator.
    if (! value.has_value())
        return "-";
    if (*value == "-")
        return "\\-";
    std::string text;
    for (const auto c : *value)
        text += c == '\\' ? std::string ("\\\\") : c == '\t' ? std::string ("\\t") : c == '\n' ? std::string ("\\n") : std::string (1, c);
    return text;
}

// Only a whole field of "-" means absent. A backslash followed by t or n gives a tab or line
// break, and any other escaped character stands for itself, so "\-" gives "-" and "\\" gives one
// backslash. A trailing lone backslash is kept.
std::optional<std::string> unescape (const std::string& field)
{
    if (field == "-")
        return std::nullopt;
    std::string text;
    for (size_t i = 0; i < field.size(); ++i)
    {
        if (field[i] == '\\' && i + 1 < field.size())
        {
            const auto next = field[++i];
            text += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        }
        else
            text += field[i];
    }
    return text;
}

const char* kindName (uint32_t kind) { return kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN ? "plugin" : kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE ? "file" : "unknown"; }

uint32_t kindOf (const std::string& name)
{
    if (name == "plugin")
        return CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN;
    // An unknown name gives a value that is neither kind, which kindName writes back as "unknown".
    return name == "file" ? (uint32_t) CLAP_PRESET_DISCOVERY_LOCATION_FILE : 0xffffffffu;
}

const std::pair<uint32_t, const char*> flagNames[] = {
    { CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, "factory" },
    { CLAP_PRESET_DISCOVERY_IS_USER_CONTENT, "user" },
    { CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT, "demo" },
    { CLAP_PRESET_DISCOVERY_IS_FAVORITE, "favorite" },
};

// Example: factory and favorite give "factory+favorite"; no known flag gives "-". Unknown bits are
// not written.
std::string flagsText (uint32_t flags)
{
    std::string text;
    for (const auto& [flag, name] : flagNames)
        if ((flags & flag) != 0)
            text += (text.empty() ? "" : "+") + std::string (name);
    return text.empty() ? "-" : text;
}

uint32_t flagsOf (const std::string& text)
{
    uint32_t flags = 0;
    for (const auto& [flag, name] : flagNames)
        if (("+" + text + "+").find ("+" + std::string (name) + "+") != std::string::npos)
            flags |= flag;
    return flags;
}

std::string joined (const std::vector<std::string>& fields)
{
    std::string line;
    for (const auto& field : fields)
        line += (line.empty() ? "" : "\t") + field;
    // Every record ends with a line break, including the last one.
    return line + "\n";
}
} // namespace

PresetCrawl crawlPresets (const ClapModule& module)
{
    PresetCrawl result;
    // The final factory id is required; without it nothing else is crawled.
    const auto* factory = module.factory<clap_preset_discovery_factory_t> (CLAP_PRESET_DISCOVERY_FACTORY_ID);
    if (factory == nullptr)
    {
        result.errors.push_back ("no preset-discovery factory under " + std::string (CLAP_PRESET_DISCOVERY_FACTORY_ID));
        return result;
    }
    // Hosts of the draft ask for it under its draft id.
    if (module.factory<clap_preset_discovery_factory_t> (CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == nullptr)
        result.errors.push_back ("no preset-discovery factory under " + std::string (CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT));

    // The plug-ins the module makes, as their factory describes them (no instance made).
    std::vector<std::string> pluginIds;
    // Without a plug-in factory this list is empty, and every preset naming a "clap:" id is then
    // reported.
    if (const auto* plugins = module.factory<clap_plugin_factory_t> (CLAP_PLUGIN_FACTORY_ID))
        for (uint32_t i = 0; i < plugins->get_plugin_count (plugins); ++i)
            if (const auto* descriptor = plugins->get_plugin_descriptor (plugins, i); descriptor != nullptr && descriptor->id != nullptr)
                pluginIds.emplace_back (descriptor->id);

    const auto count = factory->count (factory);
    if (count == 0)
        result.errors.push_back ("the preset-discovery factory has no provider");
    // A descriptor at index count would mean the count is too low.
    if (factory->get_descriptor (factory, count) != nullptr)
        result.errors.push_back ("the preset-discovery factory describes a provider past its count");
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* descriptor = factory->get_descriptor (factory, i);
        // An invalid descriptor is reported and skipped; its provider is never created.
        if (descriptor == nullptr || isEmpty (descriptor->id) || isEmpty (descriptor->name) || ! clap_version_is_compatible (descriptor->clap_version))
        {
            result.errors.push_back ("provider " + std::to_string (i) + " has no valid descriptor");
            continue;
        }
        result.providers.push_back ({ descriptor->id, descriptor->name, descriptor->vendor != nullptr ? descriptor->vendor : "" });
        // A fresh Crawler per provider, so declarations and per-file state do not carry over,
        // while file types do through result.
        Crawler crawler (result, pluginIds);
        crawler.crawl (*factory, *descriptor);
    }

    // Only the version is set and every callback is null, so creating a provider for an unknown id
    // must fail without calling back.
    clap_preset_discovery_indexer_t idle {};
    idle.clap_version = CLAP_VERSION;
    if (factory->create (factory, &idle, "no.such.provider") != nullptr)
        result.errors.push_back ("the factory created a provider for an id it does not describe");
    return result;
}

std::string describePresetCrawl (const PresetCrawl& crawl)
{
    // Records are grouped by type rather than kept in crawl order, and errors come last.
    std::string text;
    for (const auto& provider : crawl.providers)
        text += joined ({ "provider", escape (provider.id), escape (provider.name), escape (provider.vendor) });
    for (const auto& extension : crawl.fileExtensions)
        text += joined ({ "filetype", escape (extension) });
    for (const auto& location : crawl.locations)
        text += joined ({ "location", kindName (location.kind), flagsText (location.flags), escape (location.name), escape (location.location) });
    for (const auto& preset : crawl.presets)
    {
        std::string ids;
        for (const auto& id : preset.pluginIds)
            ids += (ids.empty() ? "" : " ") + id;
        text += joined ({ "preset", kindName (preset.locationKind), escape (preset.location), escape (preset.loadKey), escape (preset.name), escape (ids), flagsText (preset.flags) });
    }
    for (const auto& error : crawl.errors)
        text += joined ({ "error", escape (error) });
    return text;
}

PresetCrawl parsePresetCrawl (const std::string& text)
{
    PresetCrawl crawl;
    std::istringstream lines (text);
    std::string line;
    while (std::getline (lines, line))
    {
        // Lets text with CRLF line ends read the same.
        if (! line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        std::istringstream split (line);
        for (std::string field; std::getline (split, field, '\t');)
            fields.push_back (field);
        // Reads an absent field, or one shown as "-", as an empty string, for fields that always
        // hold text.
        const auto at = [&] (size_t i) { return i < fields.size() ? unescape (fields[i]).value_or ("") : std::string(); };
        const auto kind = fields.empty() ? std::string() : fields[0];
        // The field count must match exactly; any other non-empty line is kept as an error.
        if (kind == "provider" && fields.size() == 4)
            crawl.providers.push_back ({ at (1), at (2), at (3) });
        else if (kind == "filetype" && fields.size() == 2)
            crawl.fileExtensions.push_back (at (1));
        else if (kind == "location" && fields.size() == 5)
            crawl.locations.push_back ({ kindOf (fields[1]), flagsOf (fields[2]), at (3), unescape (fields[4]) });
        else if (kind == "preset" && fields.size() == 7)
        {
            PresetCrawl::Preset preset;
            preset.locationKind = kindOf (fields[1]);
            preset.location = unescape (fields[2]);
            preset.loadKey = unescape (fields[3]);
            preset.name = at (4);
            std::istringstream ids (at (5));
            for (std::string id; ids >> id;)
                preset.pluginIds.push_back (id);
            preset.flags = flagsOf (fields[6]);
            crawl.presets.push_back (preset);
        }
        else if (kind == "error" && fields.size() == 2)
            crawl.errors.push_back (at (1));
        else if (! line.empty())
            crawl.errors.push_back ("an unreadable line of the crawl: " + line);
    }
    return crawl;
}
