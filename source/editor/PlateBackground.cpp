// The static plate: paper, frames, title block, figure frames and captions,
// the fixed scales of Fig. 3 and Fig. 4 and the panel's legend. Drawn once
// per display scale into the cached background.

#include "Paper.h"
#include "PlateState.h"

#include <cmath>

namespace orvane::ui
{
namespace
{
const juce::String kMakersLine = "Fenwip Instruments sculp.";

const juce::String kFig4Mark = "Fig. 4.";
const juce::String kFig4Words = "The song as the pen writes it (pitch against time)";
// The caption is anchored by its right end here. fig4CaptionBox lays it out from the same values,
// so the area the pen keeps clear of matches the printed caption.
constexpr float kFig4CaptionX = 1002.0f, kFig4CaptionY = 876.0f;
// Room the pen keeps from the caption's letters.
constexpr float kCaptionClearance = 2.0f;

juce::Path line(float x1, float y1, float x2, float y2)
{
    juce::Path p;
    p.startNewSubPath(x1, y1);
    p.lineTo(x2, y2);
    return p;
}

void frameRect(juce::Graphics& g, float x, float y, float w, float h, float thickness)
{
    g.setColour(ink::ink);
    g.drawRect(juce::Rectangle<float>(x, y, w, h), thickness);
}

// A figure's caption: its mark, then 4 units on, its words; anchored at x
// by the mark's start, or by the words' end with Anchor::Right. The boxes
// run from the faces' ascent to their descent about the baseline y.
struct Caption
{
    float markX = 0.0f, wordsX = 0.0f; // left ends
    juce::Rectangle<float> markBox, wordsBox;

    // The layout boxes are taken about the baseline at the origin and then moved to (x, y).
    // Right-anchored, with x 1002, words 300 wide and mark 40 wide: markX = 1002 - 300 - 4 - 40 =
    // 658 and wordsX = 702.
    Caption(float x, float y, const juce::String& mark, const juce::String& words, Anchor anchor)
    {
        // One scratch layout serves both calls; only the boxes are kept.
        LaidOut scratch;
        markBox = layout(mark, Type::CaptionMark, scratch).box;
        wordsBox = layout(words, Type::Caption, scratch).box;
        const float markWidth = markBox.getWidth(), wordsWidth = wordsBox.getWidth();
        markX = anchor == Anchor::Right ? x - wordsWidth - 4.0f - markWidth : x;
        wordsX = anchor == Anchor::Right ? x - wordsWidth : x + markWidth + 4.0f;
        markBox = markBox.translated(markX, y);
        wordsBox = wordsBox.translated(wordsX, y);
    }
};

void caption(juce::Graphics& g, float x, float y, const juce::String& mark, const juce::String& words, Anchor anchor)
{
    // Both parts are drawn left-anchored at the worked-out positions, so the printed text and the
    // boxes agree whatever the anchor.
    const Caption placed(x, y, mark, words, anchor);
    text(g, mark, placed.markX, y, Type::CaptionMark, Anchor::Left);
    text(g, words, placed.wordsX, y, Type::Caption, Anchor::Left);
}

void paintPaper(juce::Graphics& g)
{
    const juce::Image paper = makePaper();
    // The paper is half resolution, so it is stretched by 2 across and by kPageHeightExact /
    // kPaperHeight down. It is built afresh on each call.
    g.drawImageTransformed(paper, juce::AffineTransform::scale(1600.0f / kPaperWidth, kPageHeightExact / kPaperHeight));
}

void paintFrames(juce::Graphics& g)
{
    // The outer frame sits 18 units in from the edges at 2.4 thick, and the inner frame 7 units
    // further in at 0.8 thick; both heights follow kPageHeightExact.
    frameRect(g, 18.0f, 18.0f, 1564.0f, kPageHeightExact - 36.0f, 2.4f);
    frameRect(g, 25.0f, 25.0f, 1550.0f, kPageHeightExact - 50.0f, 0.8f);
    const float low = 1020.6666f;
    const float lowEdge = 1048.6666f;
    juce::Path marks;
    // Each call adds one L-shaped subpath; the four are stroked together.
    auto corner = [&marks](float x0, float y0, float x1, float y1, float x2, float y2) {
        marks.startNewSubPath(x0, y0);
        marks.lineTo(x1, y1);
        marks.lineTo(x2, y2);
    };
    // Top-left mark: from (18, 46) along to (46, 46), then up to the outer frame at (46, 18).
    corner(18.0f, 46.0f, 46.0f, 46.0f, 46.0f, 18.0f);
    corner(1582.0f, 46.0f, 1554.0f, 46.0f, 1554.0f, 18.0f);
    corner(18.0f, low, 46.0f, low, 46.0f, lowEdge);
    corner(1582.0f, low, 1554.0f, low, 1554.0f, lowEdge);
    stroke(g, marks, 0.8f, ink::ink);
}

void paintTitleBlock(juce::Graphics& g)
{
    text(g, "Plate I.", 48.0f, 62.0f, Type::Heading, Anchor::Left);
    text(g, kMakersLine, 1552.0f, 62.0f, Type::Heading, Anchor::Right);
    text(g, "ORVANE", 813.0f, 82.0f, Type::Title, Anchor::Centre);

    const juce::String first = "or the singing organ of the House Finch, ";
    const juce::String species = juce::String::fromUTF8("H\xc3\xa6morhous mexicanus");
    const juce::String last = ", laid open to shew the parts that make the song, each of which may be altered by hand";
    LaidOut a, b, c;
    const float w1 = layout(first, Type::Subtitle, a).width;
    const float w2 = layout(species, Type::Roman, b).width;
    const float w3 = layout(last, Type::Subtitle, c).width;
    // The three pieces are centred as one line on x 800, with x0 = 800 - (w1 + w2 + w3) / 2. Each
    // piece starts where the one before it ends.
    const float x0 = 800.0f - (w1 + w2 + w3) / 2.0f;
    text(g, first, x0, 109.0f, Type::Subtitle, Anchor::Left);
    text(g, species, x0 + w1, 109.0f, Type::Roman, Anchor::Left, ink::soft);
    text(g, last, x0 + w1 + w2, 109.0f, Type::Subtitle, Anchor::Left);

    // A double rule, 3.5 units apart, under the title block.
    stroke(g, line(44.0f, 121.0f, 1556.0f, 121.0f), 0.8f, ink::ink);
    stroke(g, line(44.0f, 124.5f, 1556.0f, 124.5f), 0.8f, ink::ink);
}

void paintFig1Frame(juce::Graphics& g)
{
    frameRect(g, 44.0f, 134.0f, 966.0f, 716.0f, 1.0f);
    caption(g, 58.0f, 158.0f, "Fig. 1.", "Section through the head & breast of the singing bird.", Anchor::Left);
    text(g, "The ringed points may be dragged to alter the specimen; a double click puts that part back as it was in the "
            "finch.",
         58.0f, 175.0f, Type::Small, Anchor::Left);
}

void paintFig4Frame(juce::Graphics& g)
{
    frameRect(g, 44.0f, 862.0f, 966.0f, 84.0f, 1.0f);
    caption(g, kFig4CaptionX, kFig4CaptionY, kFig4Mark, kFig4Words, Anchor::Right);
    // Each doubling of frequency moves the line up by about 18.73 units, so the kilohertz lines
    // sit on a log scale.
    const float grid[4][2] = { { 1.0f, 937.15271f }, { 2.0f, 918.420959f }, { 4.0f, 899.689148f }, { 8.0f, 880.957397f } };
    for (const auto& [kiloHertz, y] : grid)
    {
        stroke(g, dashed(line(78.0f, y, 1006.0f, y), 1.0f, 5.0f, 0.0f), 0.5f, ink::ink, 0.7f);
        // Labels end 5 units left of the dashed line's start; the 3.5 drop sets the letters about
        // the line.
        text(g, juce::String(static_cast<int>(kiloHertz)) + " k", 73.0f, y + 3.5f, Type::Scale, Anchor::Right);
    }
}

void paintFig2Frame(juce::Graphics& g)
{
    frameRect(g, 1030.0f, 134.0f, 526.0f, 300.0f, 1.0f);
    caption(g, 1042.0f, 156.0f, "Fig. 2.", "The orvane enlarged, seen from behind.", Anchor::Left);
}

juce::String frequencyLabel(double hz)
{
    // Below 1000 Hz the label gives whole hertz; above, whole kilohertz, rounded. So 500 gives
    // "500 Hz" and 16000 gives "16 kHz".
    if (hz < 1000.0)
        return juce::String(juce::roundToInt(hz)) + " Hz";
    return juce::String(juce::roundToInt(hz / 1000.0)) + " kHz";
}

void paintFig3Frame(juce::Graphics& g)
{
    frameRect(g, 1030.0f, 446.0f, 526.0f, 222.0f, 1.0f);
    caption(g, 1042.0f, 466.0f, "Fig. 3.", "What windpipe, throat & beak let through.", Anchor::Left);
    stroke(g, line(1076.0f, 640.0f, 1538.0f, 640.0f), 1.0f, ink::ink);
    // The axes meet at (1076, 640); the frequency axis runs right to 1538 and the level axis up to
    // 476.
    stroke(g, line(1076.0f, 476.0f, 1076.0f, 640.0f), 1.0f, ink::ink);
    for (const double hz : { 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 16000.0 })
    {
        // Log axis of five octaves: 500 Hz sits at 1076 and 16000 Hz at 1538, at 92.4 units per
        // octave, so 2000 Hz lands at 1260.8.
        const auto x = static_cast<float>(1076.0 + 462.0 * std::log(hz / 500.0) / std::log(32.0));
        stroke(g, line(x, 640.0f, x, 645.0f), 1.0f, ink::ink);
        text(g, frequencyLabel(hz), x, 656.0f, Type::Scale, Anchor::Centre);
    }
    for (const int dB : { 0, -12, -24, -36 })
    {
        // A 48 dB span over 164 units, with the axis top at +9 dB: 0 dB falls at about 506.75 and
        // -36 dB at about 629.75.
        const float y = 476.0f + static_cast<float>(9 - dB) * 164.0f / 48.0f;
        stroke(g, line(1076.0f, y, 1072.0f, y), 1.0f, ink::ink);
        text(g, juce::String(dB), 1069.0f, y + 3.5f, Type::Scale, Anchor::Right);
    }
    text(g, "dB", 1042.0f, 558.0f, Type::Scale, Anchor::Left);
}

void paintLegend(juce::Graphics& g, const Patterns& p)
{
    frameRect(g, 1030.0f, 680.0f, 526.0f, 332.0f, 1.0f);
    text(g, "Explanation", 1293.0f, 704.0f, Type::Heading, Anchor::Centre);
    stroke(g, line(1233.0f, 711.0f, 1353.0f, 711.0f), 0.7f, ink::ink);

    const std::pair<const Pattern*, const char*> entries[8] = {
        { &p.air, "Air: the way of the breath" }, { &p.airSac, "Air sacs, the bellows" }, { &p.muscle, "Muscle" },
        { &p.lips, "Lips of the orvane" },        { &p.beak, "Beak" },                    { &p.bone, "Bone" },
        { &p.lung, "Lung" },                      { &p.skin, "Skin & feathers" },
    };
    for (int k = 0; k < 8; ++k)
    {
        // Four columns 126 apart and two rows 24 apart: k = 5 lands at (1172, 746).
        const auto x = static_cast<double>(1046 + 126 * (k % 4));
        const auto y = static_cast<double>(722 + 24 * (k / 4));
        const juce::Path swatch = poly({ { x, y + 14 }, { x, y }, { x + 24, y }, { x + 24, y + 14 } });
        fillPat(g, swatch, *entries[k].first, 1.0f);
        stroke(g, swatch, 0.8f, ink::ink);
        // The longest label is a little wider than its column: squeeze it clear of the next swatch.
        textFitted(g, entries[k].second, static_cast<float>(x + 30), static_cast<float>(y + 11), Type::Small,
                   126.0f - 30.0f - 4.0f);
    }

    // A sample of the red dashed finch curve that Fig. 3 draws.
    stroke(g, dashed(line(1046.0f, 778.0f, 1070.0f, 778.0f), 7.0f, 5.0f, 0.0f), 1.0f, ink::red);
    text(g, "Fig. 3: the finch as recorded, same note", 1076.0f, 782.0f, Type::Small, Anchor::Left);
    g.setColour(ink::paperHi);
    // A sample handle: a filled disc outlined in ink, then a dashed sienna ring around it. Both
    // are centred on (1330, 778).
    g.fillEllipse(1324.0f, 772.0f, 12.0f, 12.0f);
    juce::Path disc;
    disc.addEllipse(1324.0f, 772.0f, 12.0f, 12.0f);
    stroke(g, disc, 1.3f, ink::ink);
    juce::Path ring;
    ring.addEllipse(1319.5f, 767.5f, 21.0f, 21.0f);
    stroke(g, dashed(ring, 2.0f, 3.0f, 0.0f), 1.0f, ink::sienna);
    text(g, "A point that may be dragged", 1346.0f, 782.0f, Type::Small, Anchor::Left);
}

void paintTuningScale(juce::Graphics& g)
{
    stroke(g, line(1046.0f, 794.0f, 1540.0f, 794.0f), 0.6f, ink::ink);
    text(g, "The throat follows the note", 1046.0f, 814.0f, Type::Label, Anchor::Left);
    juce::Path scale = line(1046.0f, 834.0f, 1540.0f, 834.0f);
    for (int k = 0; k <= 20; ++k)
    {
        // Twenty-one ticks, 24.7 apart; every fifth is 8 units tall and the rest 4. paintPanel
        // places its pointer at 1046 + 494 × tuning on this scale.
        const float x = 1046.0f + 494.0f * static_cast<float>(k) / 20.0f;
        scale.startNewSubPath(x, 834.0f);
        scale.lineTo(x, k % 5 == 0 ? 826.0f : 830.0f);
    }
    stroke(g, scale, 1.0f, ink::ink);
    text(g, "a fixed throat", 1046.0f, 848.0f, Type::Scale, Anchor::Left);
    text(g, "as birds do", 1540.0f, 848.0f, Type::Scale, Anchor::Right);

    text(g, "Specimens", 1046.0f, 872.0f, Type::Label, Anchor::Left);
    text(g, "The sound", 1046.0f, 952.0f, Type::Label, Anchor::Left);
    text(g, "The bird", 1306.0f, 952.0f, Type::Label, Anchor::Left);
}
} // namespace

// Returns the caption area in page coordinates, grown by kCaptionClearance. paintFig4 moves it
// into the figure's frame and cuts it from the clip only when the trace would reach it.
juce::Rectangle<float> fig4CaptionBox()
{
    // The faces are fixed: the caption is laid out once.
    static const juce::Rectangle<float> box = [] {
        const Caption placed(kFig4CaptionX, kFig4CaptionY, kFig4Mark, kFig4Words, Anchor::Right);
        return placed.markBox.getUnion(placed.wordsBox).expanded(kCaptionClearance);
    }();
    return box;
}

// Order matters: the paper goes first and everything else is drawn over it.
void PlatePage::Impl::paintBackground(juce::Graphics& g) const
{
    paintPaper(g);
    paintFrames(g);
    paintTitleBlock(g);
    paintFig1Frame(g);
    paintFig4Frame(g);
    paintFig2Frame(g);
    paintFig3Frame(g);
    paintLegend(g, patterns);
    paintTuningScale(g);
}

} // namespace orvane::ui
