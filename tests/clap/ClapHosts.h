#pragma once

#include <gtest/gtest.h>

#include "claphost/ClapHost.h"
#include "support/BuildPaths.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

/** The freshly built Kravell.clap, or the one named by KRAVELL_CLAP_MODULE (an installed copy). */
inline std::string builtClapModule()
{
    const auto* fromEnvironment = std::getenv ("KRAVELL_CLAP_MODULE");
    return fromEnvironment != nullptr && *fromEnvironment != 0 ? fromEnvironment : buildPaths::clapModule;
}

/** Instances of the built Kravell.clap in our CLAP host, as a CLAP host loads them; the
    test that made them also holds the plug-in to the threads the interfaces allow for its
    calls to the host (checkThreads, from its TearDown). */
class ClapHosts
{
protected:
    void checkThreads()
    {
        for (const auto& host : hosts)
            for (const auto& violation : host->threadViolations())
                ADD_FAILURE() << "called on the wrong thread: " << violation;
        hosts.clear();
    }

    ClapHost& loadClap (ClapHost::Loop loop = ClapHost::Loop::timersAndFds)
    {
        hosts.push_back (std::make_unique<ClapHost> (builtClapModule(), loop));
        auto& host = *hosts.back();
        if (! host.error().empty())
            throw std::runtime_error ("could not load " + builtClapModule() + ": " + host.error());
        return host;
    }

    static const clap_plugin_params_t& params (ClapHost& host)
    {
        const auto* extension = host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
        if (extension == nullptr)
            throw std::runtime_error ("no params extension");
        return *extension;
    }

    static double valueOf (ClapHost& host, clap_id id)
    {
        double value = -1.0e9;
        EXPECT_TRUE (params (host).get_value (host.plugin(), id, &value));
        return value;
    }

    std::vector<std::unique_ptr<ClapHost>> hosts;
};

/** The parameters' CLAP ids, by host index: fixed by their string IDs, the same numbers the
    VST3 gives them, so a session finds its automation again in every version. */
inline constexpr clap_id clapParameterIds[10] = { 106858757, 3357091, 740224584, 295592483, 564403871,
                                                   97604824, 107028782, 3056464, 108124, 1141971201 };
enum ClapParameter { power, mode, attack, sustain, sensitivity, focus, punch, clip, mix, output };
