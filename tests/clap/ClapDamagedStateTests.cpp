// Damaged and hostile states handed to Kravell.clap through its state extension, in streams
// of every size: refused, or normalised into a whole state, never a crash or half of one. The
// framework asserts, by design, when it reads corrupt data, so here only a crash, a sanitizer
// report or a leak fails.

#include "clap/ClapRender.h"
#include "render/DrumLoop.h"

#include <random>

TEST_F (ClapFixture, DamagedStatesAreRefusedOrNormalisedNeverHalfLoaded)
{
    auto& source = loadClap();
    setThroughFlush (source, { { mode, 0.0 }, { attack, -3.0 }, { sustain, 7.0 }, { mix, 10.0 } });
    const auto valid = source.saveState();

    auto& clap = loadClap();
    const auto untouched = clap.saveState();
    const auto valuesOf = [] (ClapHost& host) {
        std::vector<double> values;
        for (auto id : clapParameterIds)
            values.push_back (valueOf (host, id));
        return values;
    };
    const auto oldValues = valuesOf (clap), newValues = valuesOf (source);
    std::vector<std::vector<unsigned char>> damaged;
    damaged.push_back ({});
    for (size_t length = 1; length < valid.size(); length += 3)
        damaged.emplace_back (valid.begin(), valid.begin() + (std::ptrdiff_t) length); // cut anywhere
    const auto cuts = damaged.size();
    std::mt19937 random (20261215);
    for (int i = 0; i < 300; ++i)
    {
        auto bytes = valid;
        for (int flips = 0; flips < 1 + i % 8; ++flips)
            bytes[random() % bytes.size()] = (unsigned char) random();
        damaged.push_back (bytes); // bytes changed anywhere, the header included
        std::vector<unsigned char> noise (1 + random() % 600);
        for (auto& byte : noise)
            byte = (unsigned char) random();
        damaged.push_back (noise);
    }
    auto huge = valid;
    huge[4] = huge[5] = huge[6] = 0xff;
    huge[7] = 0x7f; // a length of 2 GB in the header
    damaged.push_back (huge);
    damaged.emplace_back ((size_t) 5 << 20, (unsigned char) 'A'); // more than a state can be

    const auto loop = makeDrumLoop (testRate, 0.1);
    for (size_t i = 0; i < damaged.size(); ++i)
    {
        const auto accepted = clap.loadState (damaged[i], 1 + i % 4096);
        const auto after = clap.saveState();
        // Cut: every parameter as it was, or every one as saved, never some of each (a cut
        // may still parse, as an older state without some parameters would). Refused: the
        // state it had. Whatever it took: a whole state that loads as it is.
        if (i < cuts)
        {
            const auto values = valuesOf (clap);
            ASSERT_TRUE (values == oldValues || values == newValues) << "case " << i << ": " << std::string (after.begin() + 8, after.end());
        }
        if (! accepted)
        {
            ASSERT_EQ (after, untouched) << "case " << i;
        }
        auto& check = loadClap();
        ASSERT_TRUE (check.loadState (after)) << "case " << i;
        ASSERT_EQ (check.saveState(), after) << "case " << i;
        hosts.pop_back();
        if (after != untouched)
        {
            ASSERT_TRUE (clap.loadState (untouched));
        }
    }
    std::printf ("%zu damaged states handed over\n", damaged.size());

    // And the plug-in plays as before.
    const auto audio = renderClap (clap, loop, 64);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (channel, i)));
    EXPECT_EQ (firstDifference (audio, renderClap (loadClap(), loop, 64)), -1);
}
