#include "formats/clap/ClapRemoteControls.h"
#include "formats/clap/ClapPlugin.h"
#include "processor/ParameterLayout.h"

#include <cstring>
#include <iterator>

namespace
{
/** A page as a controller of eight knobs in two rows of four shows it; nullptr leaves a
    knob free. */
struct Page
{
    const char* name;
    const char* knobs[CLAP_REMOTE_CONTROLS_COUNT];
};

// The first page is the panel as it sits: the shaping and what drives it on the top row, the
// colour and the level below, so the knobs are where the editor has them. The second holds
// the detector's settings and the switch, for setting it up.
const Page pages[] = {
    { "Main", { ParameterIds::attack, ParameterIds::sustain, ParameterIds::sensitivity, ParameterIds::mode,
                ParameterIds::punch, ParameterIds::clip, ParameterIds::mix, ParameterIds::output } },
    { "Detector", { ParameterIds::sensitivity, ParameterIds::focus, ParameterIds::mode, ParameterIds::power,
                    nullptr, nullptr, nullptr, nullptr } },
};

void copyName (const char* text, char (&destination)[CLAP_NAME_SIZE])
{
    std::strncpy (destination, text, CLAP_NAME_SIZE - 1);
    destination[CLAP_NAME_SIZE - 1] = 0;
}

bool getPage (const clap_plugin_t*, uint32_t index, clap_remote_controls_page_t* page)
{
    if (page == nullptr || index >= std::size (pages))
        return false;
    *page = {};
    copyName ("Kravell", page->section_name);
    page->page_id = index + 1;
    copyName (pages[index].name, page->page_name);
    for (size_t knob = 0; knob < CLAP_REMOTE_CONTROLS_COUNT; ++knob)
    {
        const auto* id = pages[index].knobs[knob];
        page->param_ids[knob] = id != nullptr ? ClapPlugin::parameterIdFor (id) : CLAP_INVALID_ID;
    }
    page->is_for_preset = false;
    return true;
}
} // namespace

const clap_plugin_remote_controls_t& kravellRemoteControls()
{
    static const clap_plugin_remote_controls_t extension {
        [] (const clap_plugin_t*) { return (uint32_t) std::size (pages); },
        getPage,
    };
    return extension;
}
