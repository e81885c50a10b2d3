#pragma once

// The plate page on the real processor, with a clock the test moves, and
// pointer events built as the framework delivers them.
#include "PlateState.h"
#include "PluginProcessor.h"
#include "ProcessorPlateHost.h"
#include "Snapshot.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <cmath>
#include <vector>

namespace orvane::test
{

inline juce::MouseEvent pointerAt(juce::Component& c, juce::Point<float> p, int clicks = 1)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, now, p, now, clicks, false);
}

// Note-ons and note-offs as the keyboard state passes them on, velocities as MIDI bytes.
class NoteLog final : private juce::MidiKeyboardState::Listener
{
public:
    struct Note
    {
        bool on;
        int channel, note, velocity;
    };

    explicit NoteLog(juce::MidiKeyboardState& s) : state(s) { state.addListener(this); }
    ~NoteLog() override { state.removeListener(this); }

    std::vector<Note> notes;

private:
    void handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        notes.push_back({ true, channel, note, juce::MidiMessage::noteOn(channel, note, velocity).getVelocity() });
    }
    void handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float) override
    {
        notes.push_back({ false, channel, note, 0 });
    }

    juce::MidiKeyboardState& state;
};

struct PlateOnProcessor
{
    PlateOnProcessor() { page.state().useClock([this] { return milliseconds; }); }

    ui::PlatePage::Impl& state() { return page.state(); }

    // Ticks for the given time in steps of stepSeconds, as the timer would.
    void run(double seconds, double stepSeconds = 0.016)
    {
        const auto steps = std::lround(seconds / stepSeconds);
        for (long i = 0; i < steps; ++i)
        {
            milliseconds += stepSeconds * 1000.0;
            state().tick();
        }
    }

    void press(int button)
    {
        const auto centre = state().buttons.at(static_cast<size_t>(button)).rect.getCentre();
        page.mouseDown(pointerAt(page, centre));
        page.mouseUp(pointerAt(page, centre));
    }

    // The pointer as the framework drives the page, in page units.
    void move(juce::Point<float> p) { page.mouseMove(pointerAt(page, p)); }
    void down(juce::Point<float> p, int clicks = 1) { page.mouseDown(pointerAt(page, p, clicks)); }
    void dragTo(juce::Point<float> p) { page.mouseDrag(pointerAt(page, p)); }
    void up(juce::Point<float> p, int clicks = 1) { page.mouseUp(pointerAt(page, p, clicks)); }
    // Down, up, down, up, double-click: the framework's order.
    void doubleClick(juce::Point<float> p)
    {
        down(p);
        up(p);
        down(p, 2);
        up(p, 2);
        page.mouseDoubleClick(pointerAt(page, p, 2));
    }

    // Draws the page once, as the display would: the figures place the handles.
    void paint() { renderPage(page, 1.0f); }

    int handleIndex(const juce::String& name)
    {
        for (size_t i = 0; i < state().handles.size(); ++i)
            if (state().handles[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    // Where a handle's ring is drawn, in page units.
    juce::Point<float> handlePoint(const juce::String& name)
    {
        const auto v = state().handleOnPage(handleIndex(name));
        return { static_cast<float>(v.x), static_cast<float>(v.y) };
    }

    void setPlain(const juce::String& id, float value)
    {
        auto* p = processor.getParameterTree().getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(value));
    }

    float plain(const juce::String& id)
    {
        auto* p = processor.getParameterTree().getParameter(id);
        return p->convertFrom0to1(p->getValue());
    }

    OrvaneAudioProcessor processor;
    ui::ProcessorPlateHost host { processor };
    ui::PlatePage page { host };
    double milliseconds = 1000.0;
};

inline constexpr int kThisSpecimen = 8;
inline constexpr int kAsRecorded = 9;
inline constexpr int kSing = 10;

} // namespace orvane::test
