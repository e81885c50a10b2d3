/*
 * Test fixture that creates a processor inside an initialised framework, looks parameters up by
 * ID, sets them by plain value and checks rendered buffers for finite, bounded samples.
 */
#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

// A processor with the framework initialised, as a host would create it.
struct ProcessorFixture : ::testing::Test
{
    // Declared before processor, so the framework is set up before the processor is built and torn
    // down after it is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<OrvaneAudioProcessor> processor = std::make_unique<OrvaneAudioProcessor>();

    juce::RangedAudioParameter& param(const char* id)
    {
        auto* p = processor->getParameterTree().getParameter(id);
        // Throws, so a mistyped ID fails the test instead of dereferencing null.
        if (p == nullptr)
            throw std::runtime_error(std::string("no parameter ") + id);
        return *p;
    }

    void setPlain(const char* id, float value)
    {
        auto& p = param(id);
        p.setValueNotifyingHost(p.convertTo0to1(value));
    }

    // Returns false on the first NaN, infinity or sample beyond the limit; a buffer with no
    // channels or no samples passes.
    static bool allFiniteWithin(const juce::AudioBuffer<float>& b, float limit)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                if (!std::isfinite(b.getSample(c, i)) || std::fabs(b.getSample(c, i)) > limit)
                    return false;
        return true;
    }
};
