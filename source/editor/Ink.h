#pragma once

// The engraver's vocabulary: the ink palette, the fixed plate directions, the
// twelve engraving tiles and the primitives every plate figure draws with.
// Everything works in page units (the plate is 1600 x 1067).

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace orvane::ui
{

// A plate point or vector in page units.
struct V
{
    double x = 0.0;
    double y = 0.0;
};

namespace ink
{
inline const juce::Colour ink { 0xff2b2117 };
inline const juce::Colour soft { 0xff5d4b38 };
inline const juce::Colour paper { 0xffeadcbc };
inline const juce::Colour paperHi { 0xfff4ebd6 };
inline const juce::Colour ochre { 0xffc8973e };
inline const juce::Colour sienna { 0xffb4553a };
inline const juce::Colour red { 0xffa03b28 };
inline const juce::Colour sacEdge { 0xff3d5f66 };
inline const juce::Colour rib { 0xffcdb98a };
inline const juce::Colour eye { 0xffe7d4a4 };
} // namespace ink

// Fixed directions and offsets of the bird drawing. U and UN use 0.866 on
// purpose: the figures were laid out with it, so they are not quite unit length.
inline constexpr V U { -0.5, 0.866 };
inline constexpr V UN { 0.866, 0.5 };
inline constexpr V AX { 0.992546151641322, 0.12186934340514748 };
inline constexpr V AY { -0.12186934340514737, 0.9925461516413221 };
inline constexpr V B0 { 74.0, 16.0 };
inline constexpr V G0 { 2.0, 86.0 };
inline constexpr V WP { 0.8, -0.6 };
inline constexpr V D_SP { 0.45, 0.89 };
inline constexpr V SIZE_AX { -0.46947156278589053, -0.8829475928589271 };

// One engraving tile: 4 pixels per page unit, mapped back to page units (and
// rotated) by its transform when it fills a shape.
struct Pattern
{
    juce::Image image;
    juce::AffineTransform transform;
    // The tile averaged down to 2 and to 1 pixel per unit. A fill drawn at a
    // smaller scale samples the level nearest its own resolution, so that
    // every pixel of the shape stands for the whole area it covers.
    std::array<juce::Image, 2> coarser;
};

struct Patterns
{
    Patterns(); // renders all twelve tiles

    Pattern air, airSac, bone, beak, muscle, lung, skin, lips;
    Pattern hill1, hill2, hill3, hill4;
};

using MotifPainter = std::function<void(juce::Graphics&)>;

Pattern makePattern(int widthUnits, int heightUnits, juce::Colour ground, const MotifPainter& paintMotif,
                    float rotationDegrees);

// Strokes SVG path data inside a tile: mitred joints, butt ends.
void patStroke(juce::Graphics& g, const char* svgPath, juce::Colour colour, float width, float alpha);

// The colour with its alpha byte multiplied (rounded, at most 255).
juce::Colour withAlphaTimes(juce::Colour colour, float alpha);
// The opacity of a tile fill as an alpha byte: 0 at or below 0, 255 at or above 1.
juce::uint8 opacityByte(float opacity);

void stroke(juce::Graphics& g, const juce::Path& path, float width, juce::Colour colour, float alpha = 1.0f,
            bool flatEnds = false);
void fillPat(juce::Graphics& g, const juce::Path& path, const Pattern& pattern, float opacity = 1.0f);
void strokePat(juce::Graphics& g, const juce::Path& path, const Pattern& pattern, float width, float opacity = 1.0f,
               bool flatEnds = false);

// Device pixels per unit of the context's current coordinates.
float drawingScale(juce::Graphics& g);

// The path with its curves replaced by straight edges within the tolerance,
// so that a shape filled many times is flattened only once.
juce::Path flattened(const juce::Path& path, float tolerance);

// A closed polygon through the points (every plate use closes it).
juce::Path poly(const std::vector<V>& points, bool close = true);
// The open line through the points.
juce::Path polyline(const std::vector<V>& points);

// Small shapes the figures build from double points.
void moveTo(juce::Path& path, V point);
void quadTo(juce::Path& path, V control, V end);
juce::Path quad(V from, V control, V to);
juce::Path segment(V from, V to);
juce::Path circle(V centre, double radius);
// An ellipse of radii rx, ry about its centre, turned by a screen angle (clockwise).
juce::Path turnedEllipse(V centre, double rx, double ry, double degrees);

// The dash pieces of a path; the pattern runs on across corners and sub-paths.
juce::Path dashed(const juce::Path& path, float dash, float gap, float phase);

// Strokes a path of separate straight pieces (the output of dashed, a set of
// hatch strokes) like stroke with round ends, building each piece's outline
// directly: round caps on many short pieces otherwise cost more than the
// rest of the stroke. Any other path is handed to stroke.
void strokePieces(juce::Graphics& g, const juce::Path& pieces, float width, juce::Colour colour, float alpha = 1.0f);
// The outline strokePieces fills, for a drawing at pixelsPerUnit; a path that
// is not made of straight pieces gives an empty outline.
juce::Path pieceOutline(const juce::Path& pieces, float width, float pixelsPerUnit);

} // namespace orvane::ui
