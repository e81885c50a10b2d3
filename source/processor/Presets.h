#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <mutex>
#include <vector>

// A factory preset as read from its document. Values are plain parameter
// values (choice index, 0/1 for booleans), not clamped to any range.
struct Preset
{
    struct Value
    {
        juce::String id;
        float value = 0.0f;
    };

    juce::String name;
    juce::String category;
    juce::String author;
    juce::String description;
    juce::String voiceBank;
    std::vector<Value> values; // ascending byte order of the ids
};

// Where factory presets come from: the embedded resources, or a stand-in table
// in tests.
struct PresetResources
{
    struct Entry
    {
        juce::String resourceName;
        juce::String fileName;
    };

    std::vector<Entry> list; // in the order of the resource list
    // Bytes of a resource by name, null with size 0 when there is none.
    std::function<const char*(const char* resourceName, int& sizeInBytes)> fetch;

    static PresetResources embedded();
};

// The default sound's name: the preset a new instance carries and the name of
// its one program.
inline constexpr const char* kDefaultSoundName = "Finch";

// Reads and checks the factory presets once, and holds the current preset's
// name and user flag that the saved state carries. Applies nothing to the
// parameters and touches no files.
class PresetManager
{
public:
    // Message thread, at the end of the processor's construction.
    explicit PresetManager(juce::AudioProcessorValueTreeState& tree);
    PresetManager(juce::AudioProcessorValueTreeState& tree, const PresetResources& resources);

    PresetManager(const PresetManager&) = delete;
    PresetManager& operator=(const PresetManager&) = delete;

    // Guards the current name and user flag; the state functions hold it
    // around reading or writing both together.
    std::recursive_mutex& getLock() noexcept { return lock; }

    juce::String getCurrentName() const;
    bool isUserPreset() const;
    void setCurrent(const juce::String& name, bool user);

    // The valid factory presets, sorted by their resource's file name.
    const std::vector<Preset>& getFactoryPresets() const noexcept { return factoryPresets; }

private:
    void loadFactory(const PresetResources& resources);

    juce::AudioProcessorValueTreeState& parameterTree;
    std::vector<juce::RangedAudioParameter*> parameters;
    std::vector<Preset> factoryPresets;
    mutable std::recursive_mutex lock;
    juce::String currentName { kDefaultSoundName };
    bool userFlag = false;
};
