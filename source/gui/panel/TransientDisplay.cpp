/*
 * Draws the panel's transient plot and its segmented level meters. drawTransientDisplay frames the
 * plot and, only while power is on, draws a grid. It then reads the display parameters into
 * TransientModelSettings, runs the transient model and maps its dry and shaped curves into the
 * plot through TransientPlotScale. Mix and punch set how strongly those curves are drawn, and a
 * clip-onset line, a legend, figures and a time axis follow. The meter helpers in the anonymous
 * namespace derive the label, body, inner area and segment count from one area, so
 * litMeterSegments and drawLevelMeter agree on the lit count.
 */
#include "gui/panel/KravellGUI.h"

#include "gui/panel/PanelFonts.h"
#include "gui/panel/PanelStrokes.h"
#include "gui/panel/TransientModel.h"

namespace
{
const juce::Colour plotBackground { 0xff10121au };
const juce::Colour outerGridColour { 0x12ffffffu };
const juce::Colour innerGridColour { 0x0affffffu };
const juce::Colour baselineColour { 0x22ffffffu };
const juce::Colour dryColour { 0xfffff0cdu };
const juce::Colour clipColour { 0xffffb268u };
const juce::Colour legendTextColour { 0xffd2d2dcu };
const juce::Colour figuresColour { 0xff8c90a4u };

/** A one-pixel line snapped to whole pixels. */
float pixelRow (float position)
{
    // Rounds to the nearest whole pixel, so 10.6 becomes 11 and a one-pixel fill lands on one row
    // or column instead of blurring across two.
    return (float) (int) std::round (position);
}
} // namespace

// Paints the outline in both power states, dimmer when off, then fills the inner background;
// everything after the power check needs power on.
void KravellGUI::drawTransientDisplay (juce::Graphics& g)
{
    const auto power = processor.isPowerOn();
    const auto geometry = TransientPlotGeometry::fromPlotArea (plotArea);
    const auto x0 = geometry.x0;
    const auto y0 = geometry.y0;
    const auto pw = geometry.width;
    const auto xE = geometry.right();
    const auto yb = geometry.baseline;
    const auto ch = geometry.curveHeight;

    g.setColour (juce::Colour (power ? 0x12ffffffu : 0x0affffffu));
    g.drawRoundedRectangle (plotArea, 10.0f, 1.0f);
    g.setColour (plotBackground);
    g.fillRoundedRectangle (geometry.inner(), 12.0f);

    if (! power)
        return;

    // Five vertical lines at quarter steps of the width; the outer two use the stronger colour,
    // and the quarters match the 125 ms axis ticks drawn at the end.
    for (int i = 0; i <= 4; ++i)
    {
        const auto x = x0 + (float) i * pw * 0.25f;
        if (ch > 0.0f)
        {
            g.setColour (i == 0 || i == 4 ? outerGridColour : innerGridColour);
            g.fillRect (pixelRow (x), y0, 1.0f, ch);
        }
    }

    // Five inner horizontal lines split the curve height into sixths; the top and bottom edges get
    // none.
    for (int j = 1; j <= 5; ++j)
    {
        const auto y = y0 + (float) j * ch / 6.0f;
        if (pw > 0.0f)
        {
            g.setColour (innerGridColour);
            g.fillRect (x0, pixelRow (y), pw, 1.0f);
        }
    }

    if (pw > 0.0f)
    {
        g.setColour (baselineColour);
        g.fillRect (x0, pixelRow (yb), pw, 1.0f);
    }

    TransientModelSettings settings;
    settings.attack = readRaw (displayParameters.attack);
    settings.sustain = readRaw (displayParameters.sustain);
    settings.output = readRaw (displayParameters.output);
    // These four are scaled by 0.01, so a raw 50 becomes 0.5; attack, sustain and output pass
    // through unscaled.
    settings.sensitivity = readRaw (displayParameters.sensitivity) * 0.01f;
    settings.punch = readRaw (displayParameters.punch) * 0.01f;
    settings.clip = readRaw (displayParameters.clip) * 0.01f;
    settings.mix = readRaw (displayParameters.mix) * 0.01f;
    // Focus and mode come from the processor's rounded indices rather than from the display
    // parameters.
    settings.focusIndex = processor.getFocusIndex();
    settings.modeIndex = processor.getModeIndex();

    const auto model = runTransientModel (settings);
    const auto mapping = TransientPlotScale::fit (geometry, model);
    // Mode 1 shows punch 15 % stronger, clamped to 1: punch 0.9 gives 1.035, shown as 1.0.
    const auto punchShown = juce::jlimit (0.0f, 1.0f, settings.modeIndex == 1 ? settings.punch * 1.15f : settings.punch);

    juce::Path dryPath, shapedPath, fillPath;
    // Reserves room for the starting point plus one line per model point; the fill path needs two
    // more entries, for its closing line and the close.
    dryPath.preallocateSpace (3 * (TransientModel::numPoints + 1));
    shapedPath.preallocateSpace (3 * (TransientModel::numPoints + 1));
    fillPath.preallocateSpace (3 * (TransientModel::numPoints + 3));

    // All three paths begin on the baseline at the left edge, so each curve rises from the
    // baseline and the fill is closed along it.
    for (auto* path : { &dryPath, &shapedPath, &fillPath })
        path->startNewSubPath (x0, yb);

    for (int k = 0; k < TransientModel::numPoints; ++k)
    {
        // Spreads the points evenly, with the first at x0 and the last at x0 + pw.
        const auto px = pw * ((float) k / (float) (TransientModel::numPoints - 1)) + x0;
        const auto shapedY = mapping.yFor (model.shaped[(size_t) k]);
        dryPath.lineTo (px, mapping.yFor (model.dry[(size_t) k]));
        shapedPath.lineTo (px, shapedY);
        fillPath.lineTo (px, shapedY);
    }

    // Drops from the last point to the baseline at the right edge; closing the path returns along
    // the baseline to the start.
    fillPath.lineTo (xE, yb);
    fillPath.closeSubPath();

    // The dry hit fades as mix rises but never vanishes.
    const auto dryStrength = juce::jlimit (0.0f, 1.0f, 1.0f - settings.mix * 0.72f);
    // A wide, faint halo first, then a thin line on top. At mix 1 the dry strength is 1 − 0.72 =
    // 0.28.
    g.setColour (dryColour.withAlpha (0.18f * dryStrength));
    g.strokePath (dryPath, roundedStroke (5.2f));
    g.setColour (dryColour.withAlpha (0.86f * dryStrength));
    g.strokePath (dryPath, roundedStroke (1.7f));

    const auto shapedColour = accentColour.interpolatedWith (secondaryColour, 0.2f);
    const auto mixShown = juce::jlimit (0.0f, 1.0f, settings.mix);

    // At mix near zero the shaped curve and its fill are skipped entirely, because the output is
    // essentially dry.
    if (mixShown > 0.001f)
    {
        const auto fillAlpha = 0.82f * mixShown;
        g.setGradientFill (juce::ColourGradient (shapedColour.withAlpha (fillAlpha), x0, y0, secondaryColour.withAlpha (0.42f * fillAlpha), xE, yb, false));
        g.fillPath (fillPath);

        // The glow widens with punch.
        g.setColour (shapedColour.withAlpha (0.6f * mixShown * punchShown));
        // At punch 0 the glow is as thin as the 2 px line beneath it and fully transparent; at
        // punch 1 it is 7 px wide at alpha 0.6 times mix.
        g.strokePath (shapedPath, roundedStroke (2.0f + 5.0f * punchShown));
        g.setColour (shapedColour.withAlpha (0.54f * mixShown));
        g.strokePath (shapedPath, roundedStroke (2.0f));
    }

    // The clip line appears only above 0.04; its alpha rises from 0.24 towards 0.6 at clip 1.
    if (settings.clip > 0.04f)
    {
        const auto colour = clipColour.withAlpha (0.24f + 0.36f * settings.clip);
        // All the dashes as one path: drawn one by one they cost more than the rest of the plot.
        const float dashes[] = { 5.0f, 5.0f };
        juce::Path line, dashed;
        line.startNewSubPath (x0, mapping.clipY);
        line.lineTo (xE, mapping.clipY);
        // Five pixels on, five off, with square ends.
        juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createDashedStroke (dashed, line, dashes, 2);
        g.setColour (colour);
        g.fillPath (dashed);

        g.setFont (smallBoldFont);
        // An 88 × 16 box, right-aligned to 6 px inside the right edge, sitting just above the clip
        // line.
        g.drawText ("CLIP ONSET", juce::Rectangle<int> ((int) xE - 94, (int) mapping.clipY - 18, 88, 16), juce::Justification::right, false);
    }

    // The legend width floors at zero on narrow plots. SHAPED takes up to 104 px and DRY takes
    // what remains, up to 76 px.
    const auto legendWidth = std::max (0.0f, plotArea.getWidth() - 20.0f);
    const auto shapedLegendWidth = std::min (legendWidth, 104.0f);
    drawLegendItem (g, { plotArea.getX() + 10.0f, plotArea.getY(), shapedLegendWidth, 20.0f }, shapedColour, "SHAPED");
    drawLegendItem (g, { plotArea.getX() + 10.0f + shapedLegendWidth, plotArea.getY(), std::min (legendWidth - shapedLegendWidth, 76.0f), 20.0f }, dryColour, "DRY");

    g.setColour (figuresColour);
    g.setFont (figuresFont);
    const auto figures = "MIX " + juce::String ((double) (settings.mix * 100.0f)) + "%  CLIP " + juce::String ((double) (settings.clip * 100.0f)) + "%";
    // Right-aligned in a 184 px box that ends 10 px inside the right edge, 8 px below the
    // baseline.
    g.drawText (figures, juce::Rectangle<int> (juce::roundToInt (xE - 194.0f), juce::roundToInt (yb + 8.0f), 184, 18), juce::Justification::right, false);

    // The axis labels sit 30 px below the baseline; the end labels align to the plot edges.
    const auto axisY = (int) yb + 30;
    g.drawText ("0 ms", juce::Rectangle<int> ((int) x0, axisY, 80, 18), juce::Justification::left, false);

    const std::pair<float, const char*> ticks[] = { { 0.25f, "125 ms" }, { 0.5f, "250 ms" }, { 0.75f, "375 ms" } };
    // Each tick label is 80 px wide and centred on its fraction of the plot width.
    for (auto [fraction, text] : ticks)
        g.drawText (text, juce::Rectangle<int> ((int) x0 + (int) (fraction * pw) - 40, axisY, 80, 18), juce::Justification::centred, false);

    g.drawText ("500 ms", juce::Rectangle<int> ((int) xE - 80, axisY, 80, 18), juce::Justification::right, false);
}

void KravellGUI::drawLegendItem (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, const juce::String& text)
{
    // The swatch column is at most 20 px; the 16 × 4 pill is centred in it and the text fills the
    // rest.
    const auto swatchWidth = std::min (area.getWidth(), 20.0f);

    g.setColour (colour);
    g.fillRoundedRectangle (area.getX() + (swatchWidth - 16.0f) * 0.5f, area.getY() + (area.getHeight() - 4.0f) * 0.5f, 16.0f, 4.0f, 2.0f);

    g.setColour (legendTextColour);
    g.setFont (smallBoldFont);
    g.drawText (text,
                juce::Rectangle<int> (juce::roundToInt (area.getX() + swatchWidth), juce::roundToInt (area.getY()), juce::roundToInt (area.getWidth() - swatchWidth), juce::roundToInt (area.getHeight())),
                juce::Justification::centredLeft,
                false);
}

namespace
{
// Eleven percent of the area's height, clamped to 18..30: a 200 px meter gets a 22 px label.
float meterLabelHeight (juce::Rectangle<float> area) { return juce::jlimit (18.0f, 30.0f, area.getHeight() * 0.11f); }

/** The meter's body: below its label, padded. */
juce::Rectangle<float> meterBody (juce::Rectangle<float> area)
{
    auto body = area;
    body.removeFromTop (meterLabelHeight (area));
    // Horizontal padding is 18 % of the width (2..8 px); vertical padding is 2 % of the body
    // height (1..6 px).
    const auto padX = juce::jlimit (2.0f, 8.0f, area.getWidth() * 0.18f);
    const auto padY = juce::jlimit (1.0f, 6.0f, body.getHeight() * 0.02f);
    return body.reduced (padX, padY);
}

/** Where the segments lie, inside the body. */
juce::Rectangle<float> meterInner (juce::Rectangle<float> body)
{
    // The inset is 11 % of the body's shorter side, clamped to 2..6 px on every edge.
    const auto inset = juce::jlimit (2.0f, 6.0f, std::min (body.getHeight(), body.getWidth()) * 0.11f);
    return body.reduced (inset, inset);
}

/** Segments of about 17 px, at least four and at most ten. */
int meterSegmentCount (juce::Rectangle<float> inner) { return juce::jlimit (4, 10, (int) std::floor (inner.getHeight() / 17.0f)); }

/** Segments light from the bottom up, each a little early so that a steady level does not
    flicker at a segment's edge. */
int litSegmentsOf (int count, float level)
{
    int lit = 0;
    // Segment n lights once the level reaches n/count − 0.08. With 10 segments and level 0.85, the
    // ninth threshold is 0.82, so 9 light; level 0.92 or more lights all 10.
    while (lit < count && level >= (float) (lit + 1) / (float) count - 0.08f)
        ++lit;
    return lit;
}
} // namespace

// Runs the same chain of helpers as drawLevelMeter, so the count it returns matches what is drawn,
// even though power is not checked here.
int KravellGUI::litMeterSegments (juce::Rectangle<float> area, float level)
{
    return litSegmentsOf (meterSegmentCount (meterInner (meterBody (area))), level);
}

// Draws the label in the top strip, then the dark rounded body, then the segments stacked from the
// bottom of the inner area.
void KravellGUI::drawLevelMeter (juce::Graphics& g, juce::Rectangle<float> area, float level, const juce::String& label)
{
    const auto power = processor.isPowerOn();
    const auto labelHeight = meterLabelHeight (area);
    const auto fontHeight = juce::jlimit (13.0f, 18.0f, labelHeight * 0.62f);

    g.setColour (juce::Colour (power ? 0xffdcdce4u : 0xff868692u));
    g.setFont (smallBoldFont.withHeight (fontHeight));
    g.drawText (label,
                juce::Rectangle<int> (juce::roundToInt (area.getX()), juce::roundToInt (area.getY()), juce::roundToInt (area.getWidth()), juce::roundToInt (std::min (area.getHeight(), labelHeight))),
                juce::Justification::centred);

    const auto body = meterBody (area);

    g.setColour (juce::Colour (0xff0e0e14u));
    g.fillRoundedRectangle (body, 6.0f);
    g.setColour (juce::Colour (0x18ffffffu));
    g.drawRoundedRectangle (body, 6.0f, 1.0f);

    const auto inner = meterInner (body);

    const auto count = meterSegmentCount (inner);
    // With power off, no segment is lit and all use the grey colour.
    const auto lit = power ? litSegmentsOf (count, level) : 0;
    const auto gap = juce::jlimit (1.0f, 3.0f, inner.getHeight() * 0.012f);
    // The segments share the inner height left after the gaps, but are never shorter than 2 px.
    const auto segmentHeight = std::max ((inner.getHeight() - (float) (count - 1) * gap) / (float) count, 2.0f);
    const auto corner = juce::jlimit (1.0f, 2.5f, segmentHeight * 0.22f);

    for (int i = 0; i < count; ++i)
    {
        // Segment i counts up from the bottom; y is its top edge.
        const auto y = inner.getBottom() - (float) (i + 1) * segmentHeight - (float) i * gap;
        // The first eight segments use one colour and any above them another, so meters with eight
        // segments or fewer show only the first.
        auto colour = power ? juce::Colour (i <= 7 ? 0xff7c4cffu : 0xffb65cffu) : juce::Colour (0xff585866u);
        // Unlit segments keep their colour at alpha 51 of 255, about 20 %.
        if (i >= lit)
            colour = colour.withAlpha ((juce::uint8) 51);

        g.setColour (colour);
        g.fillRoundedRectangle (inner.getX(), y, inner.getWidth(), segmentHeight, corner);
    }
}
