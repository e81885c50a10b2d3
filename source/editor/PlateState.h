#pragma once

// The plate page's state: drawing resources, the anatomy on show, the
// animation values, the handles and buttons. Every plate unit reads and
// writes these fields by name. Message thread only.

#include "AnatomyParameters.h"
#include "BirdGeometry.h"
#include "EngravedKeyboard.h"
#include "Figure1Text.h"
#include "Ink.h"
#include "Morph.h"
#include "PlateCurves.h"
#include "PlateHost.h"
#include "PlatePage.h"
#include "RestingFrames.h"
#include "Typography.h"

#include "model/anatomy/Bird.h"
#include "model/anatomy/Params.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace orvane::ui
{

// Figure regions in page units; also the frames the figures draw in.
inline const juce::Rectangle<float> kFig1Region { 44.0f, 134.0f, 966.0f, 716.0f };
inline const juce::Rectangle<float> kFig2Region { 1030.0f, 134.0f, 526.0f, 300.0f };
inline const juce::Rectangle<float> kFig3Region { 1030.0f, 446.0f, 526.0f, 222.0f };
inline const juce::Rectangle<float> kFig4Region { 44.0f, 862.0f, 966.0f, 84.0f };
inline const juce::Rectangle<float> kPanelRegion { 1030.0f, 680.0f, 526.0f, 332.0f };
inline const juce::Rectangle<float> kStatusRegion { 40.0f, 1017.0f, 1520.0f, 26.0f };
// Fig. 4's caption with a little room round it: the pen trace keeps out.
juce::Rectangle<float> fig4CaptionBox();

// What the animation tick repaints of each: its region and the unit round it.
inline juce::Rectangle<int> repaintOf(juce::Rectangle<float> region)
{
    return region.expanded(1.0f).getSmallestIntegerContainer();
}
inline const juce::Rectangle<int> kFig1Repaint = repaintOf(kFig1Region);
inline const juce::Rectangle<int> kFig2Repaint = repaintOf(kFig2Region);
inline const juce::Rectangle<int> kFig3Repaint = repaintOf(kFig3Region);
inline const juce::Rectangle<int> kFig4Repaint = repaintOf(kFig4Region);
inline const juce::Rectangle<int> kControlsRepaint = repaintOf(kPanelRegion);
inline const juce::Rectangle<int> kStatusRepaint = repaintOf(kStatusRegion);

inline const juce::String kDefaultStatus =
    "Play, and the parts move as a bird's do: the pitch tightens the orvane, opens the beak and tunes the "
    "throat; the loudness works the air sacs. The ringed points may be dragged.";
inline const juce::String kKeysLine = juce::String::fromUTF8(
    "Keys: your MIDI keyboard, the keys above, or the computer's A W S E D F\xe2\x80\xa6");

// The finch as recorded: every anat parameter at its default.
fenwip::model::anatomy::Params finchParams();
bool isFinch(const fenwip::model::anatomy::Params& p);

// Where Fig. 1's bird is fitted, in the figure's frame.
inline constexpr double kFitBoxX = 214.0, kFitBoxY = 52.0;
inline constexpr double kFitBoxWidth = 508.0, kFitBoxHeight = 646.0;

struct PlatePage::Impl
{
    // A ringed point on the drawing that drives one anat parameter.
    struct Handle
    {
        juce::String name;
        std::vector<int> params; // Params indices it drives (exactly one)
        V dir;                   // unit direction of the drag, in figure units
        int figure = 1;
        juce::String help;
        V pos; // where it was last drawn, in its figure's frame
    };

    // The held handle.
    struct Drag
    {
        int handle = -1;
        fenwip::model::anatomy::Params start; // current at the grab
        V startPoint;                         // pointer at the grab, figure units
        V point;                              // latest pointer, figure units
        V anchor;                             // the model's origin as last drawn (size handle)
        double scale = 1.0;                   // fitScale at the grab on Fig. 1, else 1
    };

    using Label = Fig1Label;

    // The box Fig. 1's bird needs, in bird units.
    struct Extent
    {
        V min;
        V size;
        V box { kFitBoxWidth, kFitBoxHeight };
        double scale = 1.0; // the largest scale that fits the box
    };

    struct Button
    {
        juce::Rectangle<float> rect;
        juce::String label;
        juce::String tip;
        std::function<void()> action;
        std::function<bool()> on; // lit when present and true
    };

    using Morph = AnatomyMorph;

    Impl(PlatePage& owner, PlateHost& host);

    // Drawing, all in page units (PagePaint.cpp, PlateBackground.cpp).
    void paintBackground(juce::Graphics& g) const;
    void paintFig1(juce::Graphics& g);
    // Fig. 1's bird in a pose (fig1Pose: as the live values have it): sets
    // the drawing's tilt and pivot and places Fig. 1's handles where it stands.
    Geom poseFig1(const Pose& pose);
    void paintBody(juce::Graphics& g, const Geom& geom, double bodyScale, double loud, double flutter) const;
    void paintLabels(juce::Graphics& g, const Geom& geom) const;
    void paintFig2(juce::Graphics& g);
    // The rings of one figure's handles, in that figure's frame.
    void paintHandles(juce::Graphics& g, int figure) const;
    void paintFig3(juce::Graphics& g) const;
    void paintFig4(juce::Graphics& g) const;
    void paintPanel(juce::Graphics& g) const;
    void paintStatus(juce::Graphics& g) const;
    // Figures can be left out to measure what they cost.
    enum class Figures
    {
        Drawn,
        Blanked
    };
    void paintPage(juce::Graphics& g, Figures figures = Figures::Drawn);
    // The cached background, pixel for pixel, under a region of page units.
    void copyBackground(juce::Graphics& g, juce::Rectangle<int> clip) const;
    // Paints a figure's region from its kept resting pictures, drawing one
    // with figure when it is not kept yet; false when the caller must draw live.
    bool paintKept(juce::Graphics& g, RestingFrames& frames, juce::Rectangle<int> region,
                   const std::function<void(juce::Graphics&)>& figure);

    void buildHandles();
    static Extent extent(const fenwip::model::anatomy::Params& values);
    // Fig. 1's fit: new targets when the fitted values changed (and no other
    // handle than size is held), then the fit follows them over dt seconds.
    void updateFitTargets();
    void followFit(double dt);
    bool fitMoving() const;
    // Jumps to the fit targets (a still picture has no time to glide).
    void settleFit();
    // Fig. 1's transform from bird units into its frame, without the trembling.
    juce::AffineTransform steadyTransform() const;
    // The same for a tilt (degrees) about a pivot other than the last drawn.
    juce::AffineTransform steadyTransformAt(double angle, V pivot) const;

    // The held handle's help, else the hovered one's, else status, else the default.
    juce::String statusText() const;

    // The newest feed entry when the count moved since the last call (and is
    // not 0); remembers the count it consumed.
    std::optional<FeedReading> takeNewFeedEntry();

    // One animation step (PlateTick.cpp); the clock decides its length.
    void tick();
    // Whether anything on the plate moves: the tick then runs at 60 Hz, else at 10 Hz.
    bool moving() const;
    void setRate(int hz);
    // Repaints a region of the page (page units); onRepaint hears of it too.
    void invalidate(juce::Rectangle<int> area);
    void repaintChanged(bool moving);
    // A figure's repaint: at rest only what its kept pictures show changed.
    void repaintFigure(RestingFrames& frames, const std::optional<RestingFrames::Look>& look,
                       juce::Rectangle<int> region);
    // What each figure's drawing reads at rest, quantised finer than the eye
    // can tell, and the parts that tremble, drawn live (RestingLooks.cpp);
    // nothing while sound or a gasp changes every frame.
    std::optional<RestingFrames::Look> fig1RestingLook() const;
    std::optional<RestingFrames::Look> fig2RestingLook() const;

    // The animated values (PlateAnimation.cpp), moved on by dt seconds.
    void animate(double dt);
    // A handle held or hovered while nothing sings: the bird holds a note
    // so the parts being altered show.
    bool posing() const;
    bool followFeed(double dt); // true when the newest entry is voiced
    void followPose(double dt, bool posed);
    bool breathe(double dt, bool voiced); // true while gasping
    void blink(double dt);
    // How far the muscles' wobble reaches either way, for the envelope and tremor.
    static double wobbleReach(double envelope, double tremor);
    // The throat of the bird on show, tuned to a note.
    fenwip::model::anatomy::State throatAt(double hz);
    // Replaces the millisecond counter the tick measures its steps with, and
    // starts measuring from now.
    void useClock(std::function<double()> counter);

    // The buttons (PlateButtons.cpp).
    void buildButtons();
    int buttonAt(juce::Point<float> p) const; // first in build order, -1 for none
    void switchAnatomy(bool on);              // anat.on inside its own gesture
    void pressSing();                         // starts the Sing note, or stops it
    void countSingDown(double dt);            // the note-off when its time is up
    void stopSinging();

    // The morph (Morph.cpp). Its gestures open at the start of a morph and
    // close when it ends or is dropped; a new target while one runs keeps them.
    void writeAll(const fenwip::model::anatomy::Params& target);
    void morphTo(const fenwip::model::anatomy::Params& target);
    void morphPartToFinch(int paramIndex); // a double-click on a handle
    void morphStep(double dt);
    void finishMorph(); // writes the target at once and closes the gestures
    void dropMorph();   // leaves the values where they are and closes the gestures

    // Pointer handling of the page (PlatePointer.cpp), in page units.
    void pointerMoved(juce::Point<float> p);
    void pointerExited();
    void pointerPressed(juce::Point<float> p);
    void pointerDragged(juce::Point<float> p);
    void pointerDoubleClicked(juce::Point<float> p);
    // Ends the held handle's or the slider's gesture (a release, or one that never came).
    void releasePointer();
    static V figureOrigin(int figure);
    V handleOnPage(int index) const;
    // The handle whose ring is nearest p within reach (the later in build
    // order on a tie), or -1.
    int handleAt(juce::Point<float> p) const;
    // Whether p is within reach of where the hovered ring was last found.
    bool overHoverSpot(juce::Point<float> p) const;
    // handleAt, else the hovered handle while p is over its hover spot, else -1.
    int handleUnder(juce::Point<float> p) const;
    void hoverAt(juce::Point<float> p);
    void grabHandle(int index, juce::Point<float> p);

    // Closing or hiding the editor: nothing the plate started may go on
    // touching parameters or sounding notes.
    void letGo();

    PlatePage& page;
    PlateHost& processor;
    Patterns patterns;
    PlateKeys keys;
    juce::Image background;
    float backgroundScale = 0.0f;
    RestingFrames fig1Frames { kFig1Repaint };
    RestingFrames fig2Frames { kFig2Repaint };
    fenwip::model::anatomy::Params current;
    double minVolume = 1.6483768969320495e-7;
    double maxVolume = 6.445965233527704e-7;
    double restVolume = 3.573470400942573e-7;
    double tracheaCornerHz = 12101.306281823734;
    bool anatomyOn = true;
    double lastVoicedHz = 3685.0;
    double ampSmooth = 0.0;
    double shownGape = 0.04;
    double pouchLogVolume = -15.442395427002326; // ln(0.55 x restVolume)
    double tension = 0.15;
    double highSide = 0.5;
    double airFill = 1.0;
    double airFlowPhase = 0.0;
    double singEnv = 0.0;
    double loudness = 0.0;
    double ringHz = 3685.0;
    double clock = 0.0;
    double flutterPhase = 0.0, tremorPhase = 0.0, breathPhase = 0.0;
    double silence = 9.0;
    double gasp = 0.0;
    double headTilt = 0.0;
    double recentSong = 0.0;
    double blinkLeft = 0.0;
    double nextBlink = 2.5;
    double wobble = 0.0;
    bool poseGliding = false; // beak, pouch or envelopes still on their way
    fenwip::model::anatomy::Bird throat;
    juce::Random blinkRandom; // seeded randomly; tests seed it
    std::uint32_t feedSeen = 0;
    double feedAge = 0.0;
    float feedHz = 0.0f, feedAmp = 0.0f;
    double fitScale = 0.95, fitX = 560.0, fitY = 190.0;
    double fitScaleTarget = 0.95, fitXTarget = 560.0, fitYTarget = 190.0;
    double finchFit = 0.95;
    double fitKey[5] = {};
    double drawAngle = 0.0;
    V drawPivot;
    std::vector<Handle> handles;
    // The ring, disc, rim and arrow every handle is drawn with, flattened for one drawing scale.
    struct HandleShapes
    {
        float pixelsPerUnit = 0.0f;
        juce::Path ring, disc, rim, arrow;
    };
    mutable HandleShapes handleShapes;
    int hoverHandle = -1;
    std::optional<V> hoverSpot; // page point of the hovered ring when last found under the pointer
    std::optional<Drag> drag;
    bool sliderDrag = false;
    juce::String status;
    std::optional<Morph> morph;
    HostGestures gestures;
    double singLeft = 0.0;
    std::vector<Button> buttons;
    int hoverButton = -1;
    std::function<double()> millisecondCounter;
    double lastTick = 0.0;
    std::function<void(juce::Rectangle<int>)> onRepaint;
    TextCache textCache;
    double lastVoicedAt = -10.0;
    juce::String stateKey;
    int ticks = 0;
};

} // namespace orvane::ui
