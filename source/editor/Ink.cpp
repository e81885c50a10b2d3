/*
 * Implements the plate's drawing primitives. Tiles are painted at kPixelsPerUnit pixels per page
 * unit and halved twice, and each tile fill samples the level that suits the current device scale.
 * Strokes, dash pieces and piece capsules are built as outline paths through memoisedOutline,
 * keyed by the source path and a recipe whose first number is an OutlineKind. Every public draw
 * call first asks nothingToDraw whether the shape, grown by its stroke width, can touch the clip
 * at all. Only when it can does it build or fetch an outline and fill it.
 */
#include "Ink.h"

#include "OutlineMemo.h"

#include <cmath>

namespace orvane::ui
{
namespace
{
// Tile resolution; tileFill shifts it right once per coarser level, giving 2 and then 1 pixel per
// unit for coarser[0] and coarser[1].
constexpr int kPixelsPerUnit = 4;
constexpr float kPi = 3.1415927f;

juce::PathStrokeType plateStroke(float width, bool flatEnds)
{
    return juce::PathStrokeType(width, juce::PathStrokeType::curved,
                                flatEnds ? juce::PathStrokeType::butt : juce::PathStrokeType::rounded);
}

// Also true when the shape, grown by reach on every side, misses the clip:
// a small repaint then skips the work of outlining and filling it.
bool nothingToDraw(juce::Graphics& g, const juce::Path& path, float reach = 0.0f)
{
    // An empty path draws nothing whatever the clip.
    if (path.isEmpty())
        return true;
    // One unit more than the shape reaches: its edge pixels are partly covered.
    const auto area = path.getBounds().expanded(reach + 1.0f).getSmallestIntegerContainer();
    return !g.clipRegionIntersects(area);
}

// The first field of each OutlineRecipe, so that a stroke outline, dash pieces and piece capsules
// of one path are told apart.
enum OutlineKind
{
    kStrokeOutline = 1,
    kDashPieces,
    kPieceOutline
};

// What g.strokePath would fill, kept for the next paint of the same path.
const juce::Path& strokeOutline(juce::Graphics& g, const juce::Path& path, float width, bool flatEnds)
{
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The device pixel scale is part of the recipe because createStrokedPath flattens curves at
    // that scale, so an outline built at one zoom is not taken for another. The flag is stored as
    // 1 or 0 and the last slot is unused.
    const OutlineRecipe recipe { kStrokeOutline, { width, flatEnds ? 1.0f : 0.0f, pixelScale, 0.0f } };
    return memoisedOutline(path, recipe, [&] {
        juce::Path outline;
        plateStroke(width, flatEnds).createStrokedPath(outline, path, {}, pixelScale);
        return outline;
    });
}


// The level of the tile for a drawing scale of pixelsPerUnit: the coarsest
// that still has a pixel for every pixel drawn.
juce::FillType tileFill(const Pattern& pattern, float opacity, float pixelsPerUnit)
{
    // Goes one level coarser while that level exists and the scale is at most its resolution. At
    // 1.5 device pixels per unit: 1.5 <= 2 gives level 1, and 1.5 <= 1 fails, so coarser[0] is
    // used. At 0.8 both tests pass, giving level 2 and coarser[1].
    int level = 0;
    while (level < static_cast<int>(pattern.coarser.size()) && pattern.coarser[static_cast<size_t>(level)].isValid()
           && pixelsPerUnit <= static_cast<float>(kPixelsPerUnit >> (level + 1)))
        ++level;
    // A level-n image has 1/2^n as many pixels, so scaling it by 2^n lays it over the same tile
    // area before the pattern's own transform maps it to page units.
    juce::FillType fill = level == 0 ? juce::FillType(pattern.image, pattern.transform)
                                     : juce::FillType(pattern.coarser[static_cast<size_t>(level - 1)],
                                                      juce::AffineTransform::scale(static_cast<float>(1 << level))
                                                          .followedBy(pattern.transform));
    // The tile's opacity rides on the fill colour's alpha; the image's own alpha is kept.
    fill.colour = fill.colour.withAlpha(opacityByte(opacity));
    return fill;
}

// Each pixel the mean of a 2 x 2 block (premultiplied, so colours of
// transparent pixels do not bleed in).
juce::Image halved(const juce::Image& source)
{
    // Integer halving: an odd last column or row of the source is dropped.
    const int width = source.getWidth() / 2, height = source.getHeight() / 2;
    juce::Image out(juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData in(source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to(out, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const juce::PixelARGB* p[4] = {
                reinterpret_cast<const juce::PixelARGB*>(in.getPixelPointer(2 * x, 2 * y)),
                reinterpret_cast<const juce::PixelARGB*>(in.getPixelPointer(2 * x + 1, 2 * y)),
                reinterpret_cast<const juce::PixelARGB*>(in.getPixelPointer(2 * x, 2 * y + 1)),
                reinterpret_cast<const juce::PixelARGB*>(in.getPixelPointer(2 * x + 1, 2 * y + 1)),
            };
            auto mean = [&p](juce::uint8 (juce::PixelARGB::*channel)() const noexcept) {
                // Starting the sum at 2 rounds the mean to nearest rather than down. For example
                // 1+2+2+2 = 7 gives (7+2)/4 = 2, not 1.
                int sum = 2;
                for (const auto* q : p)
                    sum += (q->*channel)();
                return static_cast<juce::uint8>(sum / 4);
            };
            reinterpret_cast<juce::PixelARGB*>(to.getPixelPointer(x, y))
                ->setARGB(mean(&juce::PixelARGB::getAlpha), mean(&juce::PixelARGB::getRed),
                          mean(&juce::PixelARGB::getGreen), mean(&juce::PixelARGB::getBlue));
        }
    return out;
}

// The three brick-course tiles share this motif.
MotifPainter bricks(juce::Colour colour, float alpha)
{
    return [colour, alpha](juce::Graphics& g) {
        patStroke(g, "M0 .5h16M0 5.5h16M4 .5v5M12 5.5v5", colour, 0.55f, alpha);
    };
}

MotifPainter staggeredDashes(float width, float alpha)
{
    return [width, alpha](juce::Graphics& g) { patStroke(g, "M1 2h5M8 6h5", juce::Colour(0xff557a82), width, alpha); };
}

MotifPainter twoDots(juce::Rectangle<float> a, juce::Rectangle<float> b, juce::Colour colour)
{
    return [a, b, colour](juce::Graphics& g) {
        g.setColour(colour);
        g.fillEllipse(a);
        g.fillEllipse(b);
    };
}
// One straight stroke of a pieces path, from its sub-path start to its single line end.
struct Piece
{
    juce::Point<float> from, to;
};

// The pieces of a path made only of one-line sub-paths; false for any other path.
bool straightPieces(const juce::Path& path, std::vector<Piece>& out)
{
    // Each sub-path must be exactly a start followed by one line. A curve, a close, a second line
    // or two starts in a row ends the scan with false, and out may then hold some pieces already.
    // An empty path gives true with no pieces.
    juce::Path::Iterator it(path);
    juce::Point<float> start;
    bool open = false;
    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath && !open)
        {
            start = { it.x1, it.y1 };
            open = true;
        }
        else if (it.elementType == juce::Path::Iterator::lineTo && open)
        {
            out.push_back({ start, { it.x1, it.y1 } });
            open = false;
        }
        else
            return false;
    }
    // A start left without its line makes the path unusable as pieces.
    return !open;
}

// A capsule about one piece, its round ends split into as many straight
// edges as keep them within a tenth of a device pixel of the true arc.
void addCapsule(juce::Path& out, const Piece& piece, float halfWidth, int edgesPerEnd)
{
    const juce::Point<float> along = piece.to - piece.from;
    const float length = along.getDistanceFromOrigin();
    // A zero-length piece takes the direction (1, 0), so it still becomes a round dot of the
    // stroke's width.
    const juce::Point<float> d = length > 0.0f ? along / length : juce::Point<float>(1.0f, 0.0f);
    const juce::Point<float> n(-d.y, d.x);
    // Adds the cap's inner corners at angles pi*k/edgesPerEnd, turning from `from` towards
    // `towards`. The lines before and after supply the two ends, so each cap has edgesPerEnd
    // edges.
    auto arc = [&](juce::Point<float> centre, juce::Point<float> from, juce::Point<float> towards) {
        for (int k = 1; k < edgesPerEnd; ++k)
        {
            const float a = kPi * static_cast<float>(k) / static_cast<float>(edgesPerEnd);
            out.lineTo(centre + (from * std::cos(a) + towards * std::sin(a)) * halfWidth);
        }
    };
    // Round the capsule in one sweep: the +n side to `to`, the cap at `to`, back along the -n
    // side, then the cap at `from`.
    out.startNewSubPath(piece.from + n * halfWidth);
    out.lineTo(piece.to + n * halfWidth);
    arc(piece.to, n, d);
    out.lineTo(piece.to - n * halfWidth);
    out.lineTo(piece.from - n * halfWidth);
    arc(piece.from, -n, -d);
    out.closeSubPath();
}

int capEdges(float halfWidthPixels)
{
    constexpr float kError = 0.1f;
    // A half-width under the tolerance still gets a two-edge, pointed cap.
    if (halfWidthPixels <= kError)
        return 2;
    // A chord spanning angle step lies r*(1 - cos(step/2)) inside its arc, and setting that to
    // kError gives this step. For a half-width of 2 pixels: acos(0.95) is about 0.318, step is
    // about 0.635, and ceil(pi/0.635) gives 5 edges. The count is held to 2..32.
    const float step = 2.0f * std::acos(1.0f - kError / halfWidthPixels);
    return juce::jlimit(2, 32, static_cast<int>(std::ceil(kPi / step)));
}
// The dash pieces of a path laid from its start; see dashed.
juce::Path dashPieces(const juce::Path& path, float dash, float gap, float phase)
{
    juce::Path out;
    const float period = dash + gap;
    // Written with ! so that NaN values also give an empty path.
    if (!(period > 0.0f) || !(dash > 0.0f))
        return out; // no dash to lay, and a zero period would never advance

    float covered = 0.0f;
    for (juce::PathFlatteningIterator it(path, juce::AffineTransform(), 0.3f); it.next();)
    {
        const float dx = it.x2 - it.x1;
        const float dy = it.y2 - it.y1;
        const float length = std::hypot(dx, dy);
        for (float t = 0.0f; t < length;)
        {
            // o is the position within the dash period, measured along the whole path so far plus
            // the phase, and brought into 0..period when the phase is negative. m runs to the next
            // dash or gap boundary, or to the segment's end if that comes first. For dash 4, gap 2
            // and a first edge 5 long: 0..4 is a dash and 4..5 is gap. The next edge then starts
            // at o = 5, finishes the gap and begins a dash, so a dash crossing a corner becomes
            // two pieces.
            float o = std::fmod(covered + t + phase, period);
            if (o < 0.0f)
                o += period;
            const float m = std::min(o < dash ? dash - o : period - o, length - t);
            if (o < dash && m > 0.0f)
            {
                out.startNewSubPath(it.x1 + dx * (t / length), it.y1 + dy * (t / length));
                out.lineTo(it.x1 + dx * ((t + m) / length), it.y1 + dy * ((t + m) / length));
            }
            // The minimum step keeps the loop moving when float rounding leaves m at zero on a
            // boundary.
            t += std::max(m, 0.001f);
        }
        // covered runs on across edges and sub-paths, so the pattern never restarts at a corner.
        covered += length;
    }
    return out;
}
} // namespace

juce::Colour withAlphaTimes(juce::Colour colour, float alpha)
{
    // Rounded, then held to 0..255, so an alpha factor above 1 saturates instead of wrapping.
    const float scaled = std::round(static_cast<float>(colour.getAlpha()) * alpha);
    const float limited = juce::jlimit(0.0f, 255.0f, scaled);
    return colour.withAlpha(static_cast<juce::uint8>(limited));
}

juce::uint8 opacityByte(float opacity)
{
    // Also turns NaN into fully transparent.
    if (!(opacity > 0.0f))
        return 0;
    if (opacity >= 1.0f)
        return 255;
    return static_cast<juce::uint8>(std::lround(opacity * 255.0f));
}

Pattern makePattern(int widthUnits, int heightUnits, juce::Colour ground, const MotifPainter& paintMotif,
                    float rotationDegrees)
{
    Pattern pattern;
    // Cleared to transparent before the ground is laid.
    pattern.image = juce::Image(juce::Image::ARGB, widthUnits * kPixelsPerUnit, heightUnits * kPixelsPerUnit, true);
    {
        juce::Graphics g(pattern.image);
        // The motif and the ground are drawn in tile units; the transform turns them into pixels.
        g.addTransform(juce::AffineTransform::scale(static_cast<float>(kPixelsPerUnit)));
        g.setColour(ground);
        g.fillRect(juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(widthUnits), static_cast<float>(heightUnits)));
        paintMotif(g);
    }
    const float a = rotationDegrees * kPi / 180.0f;
    // A quarter is 1/kPixelsPerUnit, mapping tile pixels back to page units, combined with the
    // rotation; with y downward a positive angle turns the tile clockwise.
    const float c = 0.25f * std::cos(a);
    const float s = 0.25f * std::sin(a);
    pattern.transform = juce::AffineTransform(c, -s, 0.0f, s, c, 0.0f);
    // Built after painting, from the full-resolution image and then from coarser[0].
    pattern.coarser[0] = halved(pattern.image);
    pattern.coarser[1] = halved(pattern.coarser[0]);
    return pattern;
}

Patterns::Patterns()
{
    air = makePattern(14, 8, juce::Colour(0xffcbd9d2), staggeredDashes(0.6f, 0.75f), 0.0f);
    airSac = makePattern(14, 8, juce::Colour(0xffd6e0d6), staggeredDashes(0.5f, 0.55f), 0.0f);
    bone = makePattern(16, 10, juce::Colour(0xffeadbb0), bricks(ink::ink, 0.55f), 0.0f);
    beak = makePattern(16, 10, juce::Colour(0xffd9b46a), bricks(ink::ink, 0.5f), 0.0f);
    muscle = makePattern(12, 7, juce::Colour(0xffc4705a), [](juce::Graphics& g) {
        patStroke(g, "M0 3.5q3 -3 6 0t6 0", juce::Colour(0xff55200f), 0.7f, 0.75f);
    }, 0.0f);
    lung = makePattern(12, 12, juce::Colour(0xffdcab9b), [](juce::Graphics& g) {
        g.setColour(juce::Colour(0xff6b3327));
        g.drawEllipse(1.1f, 1.1f, 3.8f, 3.8f, 0.5f);
        g.drawEllipse(7.1f, 7.1f, 3.8f, 3.8f, 0.5f);
    }, 0.0f);
    skin = makePattern(9, 9, juce::Colour(0xffe7d4a4),
                       twoDots({ 1.25f, 1.25f, 1.5f, 1.5f }, { 5.75f, 5.75f, 1.5f, 1.5f }, juce::Colour(0xff7a5a2c)),
                       0.0f);
    lips = makePattern(5, 5, juce::Colour(0xffd98c82), [](juce::Graphics& g) {
        patStroke(g, "M0 5L5 0", juce::Colour(0xff7a2f2a), 0.6f, 1.0f);
    }, 0.0f);
    hill1 = makePattern(10, 10, juce::Colour(0xffd9b160),
                        twoDots({ 1.2f, 2.2f, 1.6f, 1.6f }, { 6.2f, 7.2f, 1.6f, 1.6f }, juce::Colour(0xff6b4a1c)),
                        0.0f);
    hill2 = makePattern(14, 6, juce::Colour(0xff9aab86), [](juce::Graphics& g) {
        patStroke(g, "M0 3q3.5 -3 7 0t7 0", juce::Colour(0xff3c4a2c), 0.6f, 1.0f);
    }, 0.0f);
    hill3 = makePattern(16, 10, juce::Colour(0xff86a0ad), bricks(juce::Colour(0xff243a45), 1.0f), 0.0f);
    hill4 = makePattern(6, 6, juce::Colour(0xffcf9584), [](juce::Graphics& g) {
        patStroke(g, "M0 .5h6", juce::Colour(0xff6b2f24), 0.7f, 1.0f);
    }, -35.0f);
}

void patStroke(juce::Graphics& g, const char* svgPath, juce::Colour colour, float width, float alpha)
{
    g.setColour(withAlphaTimes(colour, alpha));
    // Parsed on every call; it is used while building tiles.
    const juce::Path path = juce::Drawable::parseSVGPath(svgPath);
    g.strokePath(path, juce::PathStrokeType(width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// The strokes fill the outline g.strokePath would make, so the pixels are the same.
void stroke(juce::Graphics& g, const juce::Path& path, float width, juce::Colour colour, float alpha, bool flatEnds)
{
    // The stroke reaches past the path's bounds, so the clip test grows them by the full width.
    if (nothingToDraw(g, path, width))
        return;
    g.setColour(withAlphaTimes(colour, alpha));
    g.fillPath(strokeOutline(g, path, width, flatEnds));
}

void fillPat(juce::Graphics& g, const juce::Path& path, const Pattern& pattern, float opacity)
{
    if (nothingToDraw(g, path))
        return;
    // The tile level is picked for the scale at this paint, so the same Pattern suits any zoom.
    g.setFillType(tileFill(pattern, opacity, drawingScale(g)));
    g.fillPath(path);
}

void strokePat(juce::Graphics& g, const juce::Path& path, const Pattern& pattern, float width, float opacity,
               bool flatEnds)
{
    if (nothingToDraw(g, path, width))
        return;
    g.setFillType(tileFill(pattern, opacity, drawingScale(g)));
    g.fillPath(strokeOutline(g, path, width, flatEnds));
}

juce::Path poly(const std::vector<V>& points, bool close)
{
    juce::Path path;
    // No points give an empty path, with no sub-path started.
    if (points.empty())
        return path;
    path.startNewSubPath(static_cast<float>(points.front().x), static_cast<float>(points.front().y));
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo(static_cast<float>(points[i].x), static_cast<float>(points[i].y));
    if (close)
        path.closeSubPath();
    return path;
}

float drawingScale(juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}

juce::Path flattened(const juce::Path& path, float tolerance)
{
    juce::Path out;
    for (juce::PathFlatteningIterator it(path, {}, tolerance); it.next();)
    {
        // Index 0 is the first edge of each sub-path, so each sub-path of the source begins anew
        // here.
        if (it.subPathIndex == 0)
            out.startNewSubPath(it.x1, it.y1);
        out.lineTo(it.x2, it.y2);
        if (it.closesSubPath)
            out.closeSubPath();
    }
    // Keeps the source's fill rule, since holes in the shape depend on it.
    out.setUsingNonZeroWinding(path.isUsingNonZeroWinding());
    return out;
}

juce::Path polyline(const std::vector<V>& points)
{
    return poly(points, false);
}

void moveTo(juce::Path& path, V point)
{
    path.startNewSubPath(static_cast<float>(point.x), static_cast<float>(point.y));
}

void quadTo(juce::Path& path, V control, V end)
{
    path.quadraticTo(static_cast<float>(control.x), static_cast<float>(control.y), static_cast<float>(end.x),
                     static_cast<float>(end.y));
}

juce::Path quad(V from, V control, V to)
{
    juce::Path path;
    moveTo(path, from);
    quadTo(path, control, to);
    return path;
}

juce::Path segment(V from, V to)
{
    juce::Path path;
    moveTo(path, from);
    path.lineTo(static_cast<float>(to.x), static_cast<float>(to.y));
    return path;
}

juce::Path circle(V centre, double radius)
{
    juce::Path path;
    const auto r = static_cast<float>(radius);
    path.addEllipse(static_cast<float>(centre.x) - r, static_cast<float>(centre.y) - r, 2.0f * r, 2.0f * r);
    return path;
}

juce::Path turnedEllipse(V centre, double rx, double ry, double degrees)
{
    juce::Path path;
    const auto cx = static_cast<float>(centre.x);
    const auto cy = static_cast<float>(centre.y);
    const auto a = static_cast<float>(rx);
    const auto b = static_cast<float>(ry);
    path.addEllipse(cx - a, cy - b, 2.0f * a, 2.0f * b);
    // Rotated about the centre, so the centre stays in place.
    path.applyTransform(juce::AffineTransform::rotation(static_cast<float>(degrees) * kPi / 180.0f, cx, cy));
    return path;
}

juce::Path pieceOutline(const juce::Path& pieces, float width, float pixelsPerUnit)
{
    std::vector<Piece> list;
    juce::Path outline;
    if (!straightPieces(pieces, list))
        return outline;
    const float halfWidth = 0.5f * width;
    const int edgesPerEnd = capEdges(halfWidth * pixelsPerUnit);
    // Reserves room for every capsule up front, so filling it with many pieces does not keep
    // growing the path.
    outline.preallocateSpace(static_cast<int>(list.size()) * (3 * (2 * edgesPerEnd + 3) + 1));
    for (const Piece& piece : list)
        addCapsule(outline, piece, halfWidth, edgesPerEnd);
    return outline;
}

void strokePieces(juce::Graphics& g, const juce::Path& pieces, float width, juce::Colour colour, float alpha)
{
    if (nothingToDraw(g, pieces, width))
        return;
    const float pixelsPerUnit = drawingScale(g);
    // The scale is in the recipe because the cap edge count depends on device pixels.
    const juce::Path& outline = memoisedOutline(pieces, { kPieceOutline, { width, pixelsPerUnit, 0.0f, 0.0f } },
                                                [&] { return pieceOutline(pieces, width, pixelsPerUnit); });
    // An empty outline here means the path was not made only of straight pieces, since an empty
    // path has already returned. It is stroked normally, with round ends, instead.
    if (outline.isEmpty())
    {
        stroke(g, pieces, width, colour, alpha);
        return;
    }
    g.setColour(withAlphaTimes(colour, alpha));
    g.fillPath(outline);
}

juce::Path dashed(const juce::Path& path, float dash, float gap, float phase)
{
    // The phase is in the recipe, so a path dashed with another phase gets its own pieces.
    return memoisedOutline(path, { kDashPieces, { dash, gap, phase, 0.0f } },
                           [&] { return dashPieces(path, dash, gap, phase); });
}

} // namespace orvane::ui
