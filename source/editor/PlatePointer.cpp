// The page's pointer handling: hover, cursors and the status text; grabbing,
// dragging and releasing the handles and the tuning slider; the buttons and
// the double-click. Every press hands the keyboard focus back to the
// engraved keys, so the computer keys keep playing after a click anywhere.

#include "AnatomyParameters.h"
#include "HandleDrag.h"
#include "PlateState.h"

#include <cmath>

namespace orvane::ui
{
namespace
{
using fenwip::model::anatomy::Params;

V toV(juce::Point<float> p)
{
    return { static_cast<double>(p.x), static_cast<double>(p.y) };
}

double distanceBetween(V a, V b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}
} // namespace

V PlatePage::Impl::figureOrigin(int figure)
{
    const auto origin = (figure == 2 ? kFig2Region : kFig1Region).getTopLeft();
    return toV(origin);
}

V PlatePage::Impl::handleOnPage(int index) const
{
    const Handle& h = handles[static_cast<size_t>(index)];
    return figureOrigin(h.figure) + h.pos;
}

// Rings lie closer together than their reach in places (the gape's beside
// the shortest beak): the nearest one within reach is under the pointer,
// the later in build order when two are as near.
int PlatePage::Impl::handleAt(juce::Point<float> p) const
{
    int nearest = -1;
    double nearestDistance = kHandleHitRadius;
    for (int i = 0; i < static_cast<int>(handles.size()); ++i)
    {
        const double distance = distanceBetween(toV(p), handleOnPage(i));
        if (distance <= nearestDistance)
        {
            nearest = i;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// A hovered ring may glide away from a resting pointer as the bird takes up
// its pose; it stays hovered while the pointer is still where the ring was
// when last found under it, so a press there grabs what is lit.
bool PlatePage::Impl::overHoverSpot(juce::Point<float> p) const
{
    return hoverHandle >= 0 && hoverSpot.has_value() && distanceBetween(toV(p), *hoverSpot) <= kHandleHitRadius;
}

int PlatePage::Impl::handleUnder(juce::Point<float> p) const
{
    if (const int hit = handleAt(p); hit >= 0)
        return hit;
    return overHoverSpot(p) ? hoverHandle : -1;
}

void PlatePage::Impl::hoverAt(juce::Point<float> p)
{
    if (const int hit = handleAt(p); hit >= 0)
    {
        hoverHandle = hit;
        hoverSpot = handleOnPage(hit);
        return;
    }
    if (!overHoverSpot(p))
    {
        hoverHandle = -1;
        hoverSpot.reset();
    }
}

void PlatePage::Impl::pointerMoved(juce::Point<float> p)
{
    hoverAt(p);
    hoverButton = buttonAt(p);
    const bool onSlider = kSliderArea.contains(p);
    status = hoverButton >= 0 ? buttons[static_cast<size_t>(hoverButton)].tip : onSlider ? kSliderHelp : juce::String();
    page.setMouseCursor(hoverHandle >= 0   ? juce::MouseCursor::DraggingHandCursor
                        : hoverButton >= 0 ? juce::MouseCursor::PointingHandCursor
                        : onSlider         ? juce::MouseCursor::LeftRightResizeCursor
                                           : juce::MouseCursor::NormalCursor);
}

void PlatePage::Impl::pointerExited()
{
    hoverHandle = -1;
    hoverSpot.reset();
    hoverButton = -1;
    status.clear();
}

void PlatePage::Impl::pointerPressed(juce::Point<float> p)
{
    keys.grabKeyboardFocus();
    // A press while a handle or the slider is still held means its release
    // never arrived: end that gesture before anything opens another.
    releasePointer();
    hoverAt(p);
    if (hoverHandle >= 0)
    {
        grabHandle(hoverHandle, p);
        return;
    }
    if (const int button = buttonAt(p); button >= 0)
    {
        if (const auto& action = buttons[static_cast<size_t>(button)].action)
            action();
        return;
    }
    if (kSliderArea.contains(p))
    {
        // A running morph holds the tuning gesture too; the slider takes over.
        dropMorph();
        sliderDrag = true;
        gestures.claim(kIds[kTuningField], GestureOwner::Slider);
        pointerDragged(p);
    }
}

void PlatePage::Impl::grabHandle(int index, juce::Point<float> p)
{
    // The morph would go on writing under the pointer; it stops where it is.
    dropMorph();
    const Handle& h = handles[static_cast<size_t>(index)];
    const V at = toV(p) - figureOrigin(h.figure);
    const bool onFig1 = h.figure == 1;
    const V anchor = fig1FramePoint({ 0.0, 0.0 }, drawAngle, drawPivot, fitScale, { fitX, fitY });
    drag = Drag { index, current, at, at, anchor, onFig1 ? fitScale : 1.0 };
    gestures.claim(kIds[static_cast<size_t>(h.params.front())], GestureOwner::Handle);
}

void PlatePage::Impl::pointerDragged(juce::Point<float> p)
{
    if (drag.has_value())
    {
        const Handle& h = handles[static_cast<size_t>(drag->handle)];
        const int field = h.params.front();
        drag->point = toV(p) - figureOrigin(h.figure);
        const DragMotion motion { drag->startPoint, drag->point, drag->anchor, drag->scale };
        Params values = drag->start;
        fenwip::model::anatomy::field(values, field) =
            draggedValue(field, fenwip::model::anatomy::field(drag->start, field), h.dir, motion);
        values = fenwip::model::anatomy::sanitised(values);
        writePlain(processor, kIds[static_cast<size_t>(field)], fenwip::model::anatomy::field(values, field));
        // The drawing follows the pointer before the next tick.
        current = values;
    }
    else if (sliderDrag)
        writePlain(processor, kIds[kTuningField], tuningAt(static_cast<double>(p.x)));
}

void PlatePage::Impl::releasePointer()
{
    if (drag.has_value())
    {
        const int field = handles[static_cast<size_t>(drag->handle)].params.front();
        // The ring went with the pointer: where it was is bare plate now. A
        // press that moved nothing keeps the spot, so the second press of a
        // double-click still finds a ring that glided away.
        if (distanceBetween(drag->point, drag->startPoint) > 0.0)
            hoverSpot.reset();
        drag.reset();
        gestures.release(kIds[static_cast<size_t>(field)], GestureOwner::Handle);
    }
    if (sliderDrag)
    {
        sliderDrag = false;
        gestures.release(kIds[kTuningField], GestureOwner::Slider);
    }
}

void PlatePage::Impl::pointerDoubleClicked(juce::Point<float> p)
{
    if (const int index = handleUnder(p); index >= 0)
        morphPartToFinch(handles[static_cast<size_t>(index)].params.front());
}

void PlatePage::mouseMove(const juce::MouseEvent& e)
{
    impl->pointerMoved(e.position);
}

void PlatePage::mouseExit(const juce::MouseEvent&)
{
    impl->pointerExited();
}

void PlatePage::mouseDown(const juce::MouseEvent& e)
{
    impl->pointerPressed(e.position);
}

// The page keeps receiving the drag and the release after the pointer has
// left it, so a release outside still ends the gesture.
void PlatePage::mouseDrag(const juce::MouseEvent& e)
{
    impl->pointerDragged(e.position);
}

void PlatePage::mouseUp(const juce::MouseEvent&)
{
    impl->releasePointer();
}

void PlatePage::mouseDoubleClick(const juce::MouseEvent& e)
{
    impl->pointerDoubleClicked(e.position);
}

} // namespace orvane::ui
