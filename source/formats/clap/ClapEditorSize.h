#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

/** The sizes a host may give the CLAP editor, in the host's pixels, at a display scale of 1 or
    more. The editor's own size is whole logical pixels: for a fixed aspect ratio, its height
    decides its width, and the host's size is each rounded to the host's pixels. Of those sizes
    the largest that fits in what the host offers is the answer (the smallest allowed when none
    fits), so an answer asked again comes back unchanged, and the editor set to it reports it
    exactly: a host that sizes its window by adjust-then-set never creeps or leaves a strip. */
struct ClapEditorSize
{
    int minimumWidth = 1, minimumHeight = 1, maximumWidth = 1 << 15, maximumHeight = 1 << 15;
    double aspectRatio = 0.0; // width / height; 0 when either side may change alone
    double scale = 1.0;       // the host's pixels per logical pixel

    struct Size
    {
        int width = 0, height = 0;
        bool operator== (const Size& other) const noexcept { return width == other.width && height == other.height; }
    };

    /** The logical size the editor takes for a size the host offers. */
    Size logicalFor (uint32_t width, uint32_t height) const noexcept
    {
        if (aspectRatio <= 0.0)
            return { largestFitting (minimumWidth, maximumWidth, width), largestFitting (minimumHeight, maximumHeight, height) };

        // The heights whose widths keep to the limits too.
        auto low = std::max (minimumHeight, (int) std::ceil ((minimumWidth - 0.5) / aspectRatio));
        auto high = std::min (maximumHeight, (int) std::floor ((maximumWidth + 0.5) / aspectRatio));
        while (low < high && widthFor (low) < minimumWidth)
            ++low;
        while (high > low && widthFor (high) > maximumWidth)
            --high;
        high = std::max (low, high);

        // The largest height whose size fits, found by halving (the host's size grows with it).
        if (! fits (low, width, height))
            return { widthFor (low), low };
        while (low < high)
        {
            const auto middle = low + (high - low + 1) / 2;
            if (fits (middle, width, height))
                low = middle;
            else
                high = middle - 1;
        }
        return { widthFor (low), low };
    }

    /** The editor's logical size in the host's pixels. */
    Size hostPixels (Size logical) const noexcept { return { toHost (logical.width), toHost (logical.height) }; }

    /** What adjust_size answers. */
    Size adjusted (uint32_t width, uint32_t height) const noexcept { return hostPixels (logicalFor (width, height)); }

private:
    int widthFor (int height) const noexcept { return (int) std::lround ((double) height * aspectRatio); }
    int toHost (int logical) const noexcept { return (int) std::lround ((double) logical * scale); }

    bool fits (int height, uint32_t width, uint32_t hostHeight) const noexcept
    {
        return toHost (widthFor (height)) <= (int64_t) width && toHost (height) <= (int64_t) hostHeight;
    }

    /** The largest logical length within the limits whose host length fits in `available`. */
    int largestFitting (int minimum, int maximum, uint32_t available) const noexcept
    {
        auto low = minimum, high = std::max (minimum, maximum);
        if (toHost (low) > (int64_t) available)
            return low;
        while (low < high)
        {
            const auto middle = low + (high - low + 1) / 2;
            if (toHost (middle) <= (int64_t) available)
                low = middle;
            else
                high = middle - 1;
        }
        return low;
    }
};
