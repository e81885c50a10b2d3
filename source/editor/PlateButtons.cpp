// The eleven engraved buttons under Fig. 3: the eight specimens, the anatomy
// switch and Sing.

#include "AnatomyParameters.h"
#include "PlateState.h"
#include "PreparedBirds.h"

namespace orvane::ui
{
namespace
{
// The Sing note. It shares its channel and note number with sendSingNoteOff, so the keyboard state
// pairs the note-on with its note-off.
constexpr int kSingNote = 74; // D5
constexpr int kSingChannel = 1;
constexpr float kSingVelocity = 0.8f;
// pressSing arms this countdown, and countSingDown sends the note-off when it runs out.
constexpr double kSingSeconds = 4.2;

void sendSingNoteOff(PlateHost& host)
{
    host.keyboardState().noteOff(kSingChannel, kSingNote, 0.0f);
}
} // namespace

// Specimen i goes to column i % 4 and row i / 4, so i = 5 sits at x 1046 + 124.5 = 1170.5, y 880 +
// 27 = 907. Each record holds rect, name, tip, action and a lit test.
void PlatePage::Impl::buildButtons()
{
    const auto& table = specimens();
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto column = static_cast<float>(i % 4), row = static_cast<float>(i / 4);
        // Each lambda captures its own copy of the target, so every button keeps the params of its
        // own specimen.
        const auto target = table[i].params;
        buttons.push_back({ { 1046.0f + column * 124.5f, 880.0f + row * 27.0f, 120.5f, 22.0f },
                            table[i].name,
                            table[i].description,
                            [this, target] { morphTo(target); },
                            [this, target] { return showsSpecimen(current, target); } });
    }
    // These two buttons are lit from anatomyOn and its negation, so exactly one of them shows lit
    // at a time.
    buttons.push_back({ { 1046.0f, 960.0f, 120.0f, 22.0f }, "This specimen", "Hear the bird as you have altered it.",
                        [this] { switchAnatomy(true); }, [this] { return anatomyOn; } });
    buttons.push_back({ { 1170.0f, 960.0f, 120.0f, 22.0f }, "As recorded",
                        "Hear today's whistle, untouched, to compare (the drawing keeps your alterations).",
                        [this] { switchAnatomy(false); }, [this] { return !anatomyOn; } });
    // Sing stays lit while its countdown runs, and a press during that time stops the note instead
    // of restarting it.
    buttons.push_back({ { 1306.0f, 960.0f, 234.0f, 22.0f }, "Sing",
                        "Let the bird sing a few seconds by itself (the note D5, held 4 s).", [this] { pressSing(); },
                        [this] { return singLeft > 0.0; } });
}

// The first button whose rect contains p wins, and -1 means none.
int PlatePage::Impl::buttonAt(juce::Point<float> p) const
{
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].rect.contains(p))
            return static_cast<int>(i);
    return -1;
}

// If the parameter is absent the press does nothing. Otherwise the single write is bracketed by a
// claim and a release under the Switch owner.
void PlatePage::Impl::switchAnatomy(bool on)
{
    auto* parameter = processor.parameter(kAnatomyOnId);
    if (parameter == nullptr)
        return;
    gestures.claim(kAnatomyOnId, GestureOwner::Switch);
    parameter->setValueNotifyingHost(on ? 1.0f : 0.0f);
    gestures.release(kAnatomyOnId, GestureOwner::Switch);
}

void PlatePage::Impl::pressSing()
{
    if (singLeft > 0.0)
    {
        stopSinging();
        return;
    }
    processor.keyboardState().noteOn(kSingChannel, kSingNote, kSingVelocity);
    singLeft = kSingSeconds;
}

// Clamping to zero turns off the lit test and sends the note-off exactly once. For example, 0.01 s
// left minus a 0.016 s step gives 0 and one note-off.
void PlatePage::Impl::countSingDown(double dt)
{
    if (singLeft <= 0.0)
        return;
    singLeft -= dt;
    if (singLeft <= 0.0)
    {
        singLeft = 0.0;
        sendSingNoteOff(processor);
    }
}

// Does nothing when silent, so letGo and a second Sing press can both call it without a stray
// note-off.
void PlatePage::Impl::stopSinging()
{
    if (singLeft <= 0.0)
        return;
    singLeft = 0.0;
    sendSingNoteOff(processor);
}

} // namespace orvane::ui
