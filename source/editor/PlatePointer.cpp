// The page's pointer handling: hover and press of the buttons. Every press
// hands the keyboard focus back to the engraved keys, so the computer keys
// keep playing after a click anywhere on the plate.

#include "PlateState.h"

namespace orvane::ui
{

void PlatePage::Impl::pointerMoved(juce::Point<float> p)
{
    hoverButton = buttonAt(p);
    status = hoverButton >= 0 ? buttons[static_cast<size_t>(hoverButton)].tip : juce::String();
    page.setMouseCursor(hoverButton >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void PlatePage::Impl::pointerExited()
{
    hoverHandle = -1;
    hoverButton = -1;
    status.clear();
}

void PlatePage::Impl::pointerPressed(juce::Point<float> p)
{
    keys.grabKeyboardFocus();
    if (const int button = buttonAt(p); button >= 0)
        if (const auto& action = buttons[static_cast<size_t>(button)].action)
            action();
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

} // namespace orvane::ui
