#include "formats/clap/ClapPresetDiscovery.h"
#include "formats/clap/ClapPlugin.h"
#include "platform/XmlText.h"
#include "presets/FactoryPresets.h"
#include "processor/ParameterLayout.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

namespace
{
// The user presets' files, as the editor saves them (without the dot, as hosts want it).
const char* const presetFileExtension = "xml";

/** A host's text, when it is UTF-8 (a malformed sequence is never handed to the framework). */
std::optional<juce::String> textOf (const char* text)
{
    if (text == nullptr)
        return {};
    const auto length = std::strlen (text);
    if (length > (size_t) std::numeric_limits<int>::max() || ! isStrictUtf8 (reinterpret_cast<const juce::uint8*> (text), length))
        return {};
    return juce::String::fromUTF8 (text, (int) length);
}

/** A host's path as a file, when it is an absolute one (the framework asserts on others). */
std::optional<juce::File> fileAt (const char* path)
{
    const auto text = textOf (path);
    if (! text.has_value() || ! juce::File::isAbsolutePath (*text))
        return {};
    return juce::File (*text);
}

/** Whether a preset holds a value of one of our parameters: a well-formed XML file without
    one is another program's, which the host's browser would list as an empty preset. */
bool holdsOurParameters (const juce::ValueTree& tree)
{
    for (const auto& child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        for (const auto* ours : ParameterIds::all)
            if (id == ours)
                return true;
    }
    return false;
}

/** The name under which the editor lists and loads this file: when the file lies in the
    store's folder, the editor's name for it leads back to it, and the editor's own reader
    reads it (the size limit and the strict UTF-8 and XML checks) as a preset of ours. */
std::optional<juce::String> userPresetName (const juce::File& file, const PresetFileStore& store)
{
    const auto folder = store.getPresetsFolder();
    if (folder == juce::File() || file.getParentDirectory() != folder || ! file.existsAsFile())
        return {};
    const auto name = file.getFileNameWithoutExtension();
    juce::ValueTree tree;
    if (store.getPresetFile (name) != file || ! store.readPreset (name, tree) || ! holdsOurParameters (tree))
        return {};
    return name;
}

const clap_preset_discovery_provider_descriptor_t& providerDescriptor()
{
    // Named after the plug-in, whose presets it lists.
    static const std::string id = std::string (ClapPlugin::descriptor.id) + ".presets";
    static const std::string name = std::string (ClapPlugin::descriptor.name) + " presets";
    static const clap_preset_discovery_provider_descriptor_t descriptor { CLAP_VERSION_INIT, id.c_str(), name.c_str(), ClapPlugin::descriptor.vendor };
    return descriptor;
}

/** One host's provider: what it declares to the host's indexer, and the presets of each
    location the host then asks for. Reads the user's folder afresh at every call, so a
    preset saved in the editor is in the host's next crawl. */
class Provider final
{
public:
    explicit Provider (const clap_preset_discovery_indexer_t& indexerIn) : indexer (indexerIn)
    {
        provider.desc = &providerDescriptor();
        provider.provider_data = this;
        provider.init = [] (const clap_preset_discovery_provider_t* p) { return self (p).init(); };
        provider.destroy = [] (const clap_preset_discovery_provider_t* p) { delete &self (p); };
        provider.get_metadata = [] (const clap_preset_discovery_provider_t* p, uint32_t kind, const char* location, const clap_preset_discovery_metadata_receiver_t* receiver) {
            return receiver != nullptr && self (p).getMetadata (kind, location, *receiver);
        };
        provider.get_extension = [] (const clap_preset_discovery_provider_t*, const char*) -> const void* { return nullptr; };
    }

    const clap_preset_discovery_provider_t* get() const noexcept { return &provider; }

private:
    static Provider& self (const clap_preset_discovery_provider_t* p) { return *static_cast<Provider*> (p->provider_data); }

    bool init()
    {
        if (indexer.declare_filetype == nullptr || indexer.declare_location == nullptr)
            return false;

        const clap_preset_discovery_filetype_t fileType { "Kravell preset", "A user preset saved in Kravell's editor", presetFileExtension };
        indexer.declare_filetype (&indexer, &fileType);
        const clap_preset_discovery_location_t factory { CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, "Kravell factory presets", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr };
        indexer.declare_location (&indexer, &factory);

        // The editor's first save makes the folder; until then there is nothing in it, and a
        // host that meets a declared folder missing gives up the whole crawl. Never made here.
        const auto folder = store.getPresetsFolder();
        if (folder != juce::File() && folder.isDirectory())
        {
            userFolder = folder.getFullPathName().toStdString();
            const clap_preset_discovery_location_t user { CLAP_PRESET_DISCOVERY_IS_USER_CONTENT, "Kravell user presets", CLAP_PRESET_DISCOVERY_LOCATION_FILE, userFolder.c_str() };
            indexer.declare_location (&indexer, &user);
        }
        return true;
    }

    bool getMetadata (uint32_t kind, const char* location, const clap_preset_discovery_metadata_receiver_t& receiver) const
    {
        if (receiver.begin_preset == nullptr)
            return false;

        if (kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
        {
            for (const auto& preset : getFactoryPresets())
                if (! describe (receiver, preset.name, preset.name, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT))
                    break;
            return true;
        }
        if (kind != CLAP_PRESET_DISCOVERY_LOCATION_FILE)
            return false;

        // A file the editor could not load (damaged, too large, another program's, elsewhere)
        // is left out, and the host's crawl goes on.
        if (const auto file = fileAt (location))
            if (const auto name = userPresetName (*file, store))
                describe (receiver, name->toRawUTF8(), nullptr, CLAP_PRESET_DISCOVERY_IS_USER_CONTENT);
        return true;
    }

    /** One preset for the receiver; false once the receiver wants no more. */
    static bool describe (const clap_preset_discovery_metadata_receiver_t& receiver, const char* name, const char* loadKey, uint32_t flags)
    {
        if (! receiver.begin_preset (&receiver, name, loadKey))
            return false;
        const clap_universal_plugin_id_t plugin { "clap", ClapPlugin::descriptor.id };
        if (receiver.add_plugin_id != nullptr)
            receiver.add_plugin_id (&receiver, &plugin);
        if (receiver.set_flags != nullptr)
            receiver.set_flags (&receiver, flags);
        if ((flags & CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT) != 0 && receiver.add_creator != nullptr)
            receiver.add_creator (&receiver, ClapPlugin::descriptor.vendor);
        return true;
    }

    clap_preset_discovery_provider_t provider {};
    const clap_preset_discovery_indexer_t& indexer;
    const PresetFileStore store; // the user's own folder, as every instance's
    std::string userFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Provider)
};

const clap_preset_discovery_factory_t factory {
    [] (const clap_preset_discovery_factory_t*) -> uint32_t { return 1; },
    [] (const clap_preset_discovery_factory_t*, uint32_t index) { return index == 0 ? &providerDescriptor() : nullptr; },
    [] (const clap_preset_discovery_factory_t*, const clap_preset_discovery_indexer_t* indexer, const char* id) -> const clap_preset_discovery_provider_t* {
        if (indexer == nullptr || id == nullptr || ! clap_version_is_compatible (indexer->clap_version) || std::strcmp (id, providerDescriptor().id) != 0)
            return nullptr;
        return (new Provider (*indexer))->get();
    },
};
} // namespace

const clap_preset_discovery_factory_t& clapPresetDiscoveryFactory() { return factory; }

ClapPresetLookup findClapPreset (uint32_t locationKind, const char* location, const char* loadKey, const PresetFileStore& store)
{
    ClapPresetLookup result;
    if (locationKind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
    {
        const auto name = textOf (loadKey);
        if (! name.has_value() || ! isFactoryPresetName (*name))
            result.error = "Kravell has no factory preset named \"" + name.value_or ("") + "\"";
        else
            result.preset = ClapPresetChoice { true, *name };
        return result;
    }
    if (locationKind != CLAP_PRESET_DISCOVERY_LOCATION_FILE)
    {
        result.error = "Kravell knows no preset location of kind " + juce::String (locationKind);
        return result;
    }

    const auto file = fileAt (location);
    const auto folder = store.getPresetsFolder();
    if (! file.has_value())
        result.error = "the preset's location is not an absolute path";
    else if (file->isDirectory())
        result.error = file->getFullPathName() + " is a folder, not a preset file";
    else if (! file->existsAsFile())
    {
        result.error = "there is no preset file at " + file->getFullPathName();
        result.osError = ENOENT;
    }
    else if (folder == juce::File() || file->getParentDirectory() != folder)
        result.error = "Kravell loads user presets from its preset folder (" + folder.getFullPathName() + ") only, not " + file->getFullPathName();
    else if (const auto name = userPresetName (*file, store))
        result.preset = ClapPresetChoice { false, *name };
    else
        result.error = file->getFullPathName() + " is not a Kravell preset that Kravell can read (damaged, too large or another program's)";
    return result;
}
