#pragma once

// Records what a host hears from the real processor's parameters: change
// gestures and host-notified values, by parameter id, in order.
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <string>
#include <vector>

namespace orvane::test
{

class GestureLog final : private juce::AudioProcessorListener
{
public:
    enum class Kind
    {
        Begin,
        End,
        Value
    };

    struct Event
    {
        Kind kind;
        juce::String id;
        float normalised; // as the host receives it (values only)
        float plain;      // the same, mapped by the parameter's range
    };

    explicit GestureLog(juce::AudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~GestureLog() override { processor.removeListener(this); }

    // Every break of the host's rules: a begin inside an open gesture, an end
    // outside one, a value written outside one, a gesture still open.
    std::vector<std::string> faults() const
    {
        std::vector<std::string> found;
        std::map<juce::String, bool> open;
        for (size_t i = 0; i < events.size(); ++i)
        {
            const Event& e = events[i];
            const std::string where = " (" + e.id.toStdString() + ", event " + std::to_string(i) + ")";
            bool& isOpen = open[e.id];
            if (e.kind == Kind::Begin && isOpen)
                found.push_back("begin inside an open gesture" + where);
            if (e.kind == Kind::End && !isOpen)
                found.push_back("end without a begin" + where);
            if (e.kind == Kind::Value && !isOpen)
                found.push_back("value outside a gesture" + where);
            if (e.kind != Kind::Value)
                isOpen = e.kind == Kind::Begin;
        }
        for (const auto& [id, isOpen] : open)
            if (isOpen)
                found.push_back("gesture left open (" + id.toStdString() + ")");
        return found;
    }

    // The faults one to a line; empty when the host's rules all held.
    std::string report() const
    {
        std::string out;
        for (const auto& line : faults())
            out += line + "\n";
        return out;
    }

    int count(Kind kind, const juce::String& id) const
    {
        int n = 0;
        for (const Event& e : events)
            n += e.kind == kind && e.id == id ? 1 : 0;
        return n;
    }

    std::vector<float> values(const juce::String& id) const { return written(id, &Event::plain); }
    std::vector<float> normalisedValues(const juce::String& id) const { return written(id, &Event::normalised); }

    std::vector<Event> events;

private:
    std::vector<float> written(const juce::String& id, float Event::*which) const
    {
        std::vector<float> out;
        for (const Event& e : events)
            if (e.kind == Kind::Value && e.id == id)
                out.push_back(e.*which);
        return out;
    }

    juce::RangedAudioParameter* parameterAt(int index) const
    {
        return dynamic_cast<juce::RangedAudioParameter*>(processor.getParameters()[index]);
    }

    juce::String idOf(int index) const
    {
        auto* p = parameterAt(index);
        return p != nullptr ? p->getParameterID() : juce::String("#") + juce::String(index);
    }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float normalised) override
    {
        auto* p = parameterAt(index);
        events.push_back({ Kind::Value, idOf(index), normalised, p != nullptr ? p->convertFrom0to1(normalised) : normalised });
    }
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        events.push_back({ Kind::Begin, idOf(index), 0.0f, 0.0f });
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        events.push_back({ Kind::End, idOf(index), 0.0f, 0.0f });
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
};

} // namespace orvane::test
