/*
 * Makes damaged copies of a component state the module wrote, for the tests to hand back to it.
 * StateLayout finds the plug-in's blob and the wrapper's trailer from the bytes alone.
 * withTrailerSize and withPrivateData rebuild a state around those boundaries, and Mutator applies
 * seeded random damage to one valid state. Every layout is read from an undamaged state: at least
 * 23 bytes, with a correct length field at offset 4.
 */
#pragma once

#include "rawhost/RawHost.h"

#include <juce_data_structures/juce_data_structures.h>

#include <random>

/** What the module writes, and damaged copies of it as a host could hand them back. */
namespace damaged
{
/** The component state's layout: the plug-in's blob, then the wrapper's private data and
    its trailer (a 64-bit size and the identifier). */
struct StateLayout
{
    size_t pluginBlobSize = 0;  // magic, length, XML, terminating zero
    size_t trailerStart = 0;    // where the 64-bit size begins
    size_t size = 0;

    static StateLayout of (const juce::MemoryBlock& state)
    {
        StateLayout layout;
        layout.size = state.getSize();
        const auto* bytes = static_cast<const char*> (state.getData());
        // Eight header bytes, with the XML length as a little-endian 32-bit value at offset 4,
        // then the XML, then one zero byte; a length of 100 gives a blob of 109 bytes.
        layout.pluginBlobSize = 8 + (size_t) juce::ByteOrder::littleEndianInt (bytes + 4) + 1;
        // The trailer is an 8-byte size followed by the 15 characters of "JUCEPrivateData" with no
        // terminator, so it starts 23 bytes before the end.
        layout.trailerStart = layout.size - 15 - 8;
        return layout;
    }
};

/** The state with its trailer's stored size replaced. */
inline juce::MemoryBlock withTrailerSize (const juce::MemoryBlock& state, juce::uint64 storedSize)
{
    auto copy = state;
    const auto layout = StateLayout::of (state);
    // Stored little-endian whatever the machine's byte order, then written over the 8 bytes at
    // trailerStart.
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (storedSize);
    copy.copyFrom (&littleEndian, (int) layout.trailerStart, sizeof (littleEndian));
    return copy;
}

/** The plug-in's own blob followed by the given private data, framed as the wrapper frames it. */
inline juce::MemoryBlock withPrivateData (const juce::MemoryBlock& state, const juce::MemoryBlock& privateData)
{
    juce::MemoryOutputStream out;
    out.write (state.getData(), StateLayout::of (state).pluginBlobSize);
    // Eight zero bytes separate the blob from the private data, which is why readers start at
    // pluginBlobSize + 8.
    out.writeInt64 (0);
    out.write (privateData.getData(), privateData.getSize());
    // The stored size covers only the private data, so it equals trailerStart - pluginBlobSize -
    // 8, the value the trailerSize mutation starts from.
    out.writeInt64 ((juce::int64) privateData.getSize());
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

// count is no mutation; it is the number of kinds, so round-robin loops can cycle with n % count.
enum class Mutation
{
    bitFlips,
    truncation,
    insertedJunk,
    deletedSpan,
    overwrittenBytes,
    trailerSize,
    count
};

inline const char* nameOf (Mutation m)
{
    switch (m)
    {
        case Mutation::bitFlips: return "bit flips";
        case Mutation::truncation: return "truncation";
        case Mutation::insertedJunk: return "inserted junk";
        case Mutation::deletedSpan: return "deleted span";
        case Mutation::overwrittenBytes: return "overwritten bytes";
        case Mutation::trailerSize: return "trailer size";
        case Mutation::count: break;
    }
    return "?";
}

/** Seeded mutations of one valid state. Half of the positions fall in the wrapper's private
    data and trailer, the part the wrapper parses before the plug-in sees anything. */
class Mutator
{
public:
    // The layout is taken once from the valid state, and each make starts again from a fresh copy
    // of it.
    Mutator (const juce::MemoryBlock& stateIn, unsigned seed)
        : state (stateIn), layout (StateLayout::of (stateIn)), random (seed) {}

    juce::MemoryBlock make (Mutation kind)
    {
        std::vector<unsigned char> bytes (static_cast<const unsigned char*> (state.getData()),
                                          static_cast<const unsigned char*> (state.getData()) + state.getSize());
        switch (kind)
        {
            case Mutation::bitFlips:
                // Between one and eight flips, each of a single bit at a chosen position.
                for (int n = 1 + below (8); --n >= 0;)
                    bytes[position (bytes.size())] ^= (unsigned char) (1u << below (8));
                break;

            case Mutation::truncation:
                // below returns 0..size-1, so the result is always at least one byte short and may
                // be empty.
                bytes.resize ((size_t) below ((int) bytes.size()));
                break;

            case Mutation::insertedJunk:
            {
                std::vector<unsigned char> junk ((size_t) 1 + (size_t) below (64));
                for (auto& b : junk)
                    b = (unsigned char) below (256);
                // size + 1 lets junk land after the last byte as well.
                const auto at = position (bytes.size() + 1);
                bytes.insert (bytes.begin() + (std::ptrdiff_t) at, junk.begin(), junk.end());
                break;
            }

            case Mutation::deletedSpan:
            {
                const auto at = position (bytes.size());
                // At most 48 bytes, cut short so the span never runs past the end.
                const auto length = std::min (bytes.size() - at, (size_t) 1 + (size_t) below (48));
                bytes.erase (bytes.begin() + (std::ptrdiff_t) at, bytes.begin() + (std::ptrdiff_t) (at + length));
                break;
            }

            case Mutation::overwrittenBytes:
            {
                static const unsigned char interesting[] = { 0x00, 0xff, 0x7f, 0x80, 0x01, 0xfe, 0xc0, 0xf4 };
                for (int n = 1 + below (4); --n >= 0;)
                    bytes[position (bytes.size())] = interesting[below (8)];
                break;
            }

            case Mutation::trailerSize:
            {
                const auto stored = (juce::int64) (layout.trailerStart - layout.pluginBlobSize - 8);
                // Too large by up to 2^20, too small by 1..stored, negative, a random 32-bit
                // value, or near the int64 minimum.
                const juce::int64 candidates[] = { stored + 1 + below (1 << 20), stored - 1 - below ((int) stored),
                                                   -1 - below (1 << 30), (juce::int64) random(), std::numeric_limits<juce::int64>::min() + below (16) };
                const auto value = (juce::uint64) candidates[below (5)];
                // Written byte by byte in little-endian order over the trailer's size field.
                for (size_t i = 0; i < 8; ++i)
                    bytes[layout.trailerStart + i] = (unsigned char) (value >> (8 * i));
                break;
            }

            case Mutation::count:
                break;
        }
        return { bytes.data(), bytes.size() };
    }

    // A value in 0..n-1 by modulo; any n of zero or below gives 0.
    int below (int n) { return n <= 0 ? 0 : (int) (random() % (unsigned) n); }

private:
    size_t position (size_t size)
    {
        if (size == 0)
            return 0;
        // When the bytes reach past the blob, a fair coin sends the pick into the tail; otherwise
        // it falls anywhere. The blob boundary comes from the original layout, even after bytes
        // were added or removed.
        const auto inTail = random() % 2 == 0 && size > layout.pluginBlobSize;
        return inTail ? layout.pluginBlobSize + random() % (size - layout.pluginBlobSize) : random() % size;
    }

    juce::MemoryBlock state;
    StateLayout layout;
    std::mt19937 random;
};
} // namespace damaged
