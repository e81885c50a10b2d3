/*
 * Checks the embedded factory presets at three levels: the resource table itself (names, file
 * names, byte sizes, first and last byte), the exact layout of each JSON document, and what the
 * preset manager loads from them. The manager is checked both when built on a test processor and
 * inside the full plug-in processor. One table, expectedPresets, drives all of these, with its
 * rows in file-name order, so adding, renaming or editing a factory preset file means updating its
 * row here. The manager tests also require that loading logged nothing about presets.
 */
#include "BinaryData.h"
#include "ParameterLayout.h"
#include "PluginProcessor.h"
#include "PresetTestProcessor.h"
#include "Presets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// One row per factory preset file: the resource and file names the embedded table must carry, the
// file's exact size, the texts the manager must read from it, and the parameter values it must
// load.
struct ExpectedPreset
{
    const char* resourceName;
    const char* fileName;
    // Exact byte count of the file; any edit to the file, even to whitespace, changes it and fails
    // the size check.
    int bytes;
    const char* name;
    const char* category;
    const char* description;
    std::vector<std::pair<const char*, float>> values; // in byte order of the ids
};

const std::vector<ExpectedPreset>& expectedPresets()
{
    // Rows are in file-name order, which is both the resource order after the banks and the order
    // the manager loads them in. An empty values list means the manager loads no parameter values
    // for that preset.
    static const std::vector<ExpectedPreset> presets {
        { "_01_finch_preset_json", "01_finch.preset.json", 299, "Finch", "Finch",
          "The default. The first syllable lands on your note, then the bird keeps its own melody around it.", {} },
        { "_02_finch_natural_preset_json", "02_finch_natural.preset.json", 370, "Finch, natural", "Finch",
          "The bird's own melody around your key, even for the first syllable: the closest to the real recording.",
          { { "perf.first_on_note", 0.0f }, { "perf.snap", 0.0f } } },
        { "_03_finch_on_the_note_preset_json", "03_finch_on_the_note.preset.json", 335, "Finch, on the note", "Finch",
          "Every syllable lands on your key's note: the most tonal setting.",
          { { "perf.first_on_note", 1.0f }, { "perf.snap", 1.0f } } },
        { "_04_finch_follow_preset_json", "04_finch_follow.preset.json", 363, "Finch, follow the keyboard", "Finch",
          "The bird sings three octaves above your key, so tunes keep their shape. Best between C4 and C6.",
          { { "perf.mapping", 1.0f } } },
        { "_05_finch_melody_preset_json", "05_finch_melody.preset.json", 490, "Finch, melody", "Finch",
          "For tunes: the bird sings three octaves above your keys and every syllable lands on your note; one bird, "
          "each new key takes over from the last. Hold the keys: the tune stays clear (WP-R5).",
          { { "perf.mapping", 1.0f }, { "perf.polyphony", 1.0f }, { "perf.snap", 1.0f } } },
        { "_06_solo_bird_preset_json", "06_solo_bird.preset.json", 339, "Solo bird", "Flock",
          "One bird in the middle: each new key takes over from the last. For melodies.",
          { { "out.stereo_spread", 0.0f }, { "perf.polyphony", 1.0f } } },
        { "_07_small_flock_preset_json", "07_small_flock.preset.json", 337, "Small flock", "Flock",
          "Hold several keys: up to six birds, each in its own place left to right.",
          { { "out.stereo_spread", 0.6f }, { "perf.polyphony", 6.0f } } },
        { "_08_sparse_preset_json", "08_sparse.preset.json", 307, "Sparse", "Character",
          "An occasional singer: long silences between phrases while you hold a key.", { { "perf.pause_s", 2.0f } } },
        { "_09_chatty_preset_json", "09_chatty.preset.json", 331, "Chatty", "Character",
          "A busy bird: hardly any pause, and the syllables in shuffled order.",
          { { "perf.order", 2.0f }, { "perf.pause_s", 0.1f } } },
        { "_10_big_bird_preset_json", "10_big_bird.preset.json", 295, "Big bird", "Character",
          "The same finch a fifth lower, as if it were a bigger bird.", { { "perf.size_st", -7.0f } } },
        { "_11_dry_preset_json", "11_dry.preset.json", 273, "Dry", "Studio",
          "No room: the bare whistle, for your own reverb.", { { "out.room", 0.0f } } },
    };
    return presets;
}

TEST(EmbeddedResources, PresetResourcesHaveTheirNamesAndSizes)
{
    const auto& presets = expectedPresets();
    // Thirteen resources: the two banks ahead of the eleven presets listed below, hence the offset
    // of 2 in the index.
    ASSERT_EQ(BinaryData::namedResourceListSize, 13);
    for (std::size_t i = 0; i < presets.size(); ++i)
    {
        const auto& p = presets[i];
        SCOPED_TRACE(p.fileName);
        // The banks come first, then the presets in file order.
        EXPECT_STREQ(BinaryData::namedResourceList[i + 2], p.resourceName);
        EXPECT_STREQ(BinaryData::originalFilenames[i + 2], p.fileName);
        EXPECT_STREQ(BinaryData::getNamedResourceOriginalFilename(p.resourceName), p.fileName);

        int size = -1;
        // The size starts at -1, so a lookup that leaves it untouched cannot match any expected
        // byte count.
        const char* bytes = BinaryData::getNamedResource(p.resourceName, size);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(size, p.bytes);
        EXPECT_EQ(bytes[0], '{');
        // The document opens with a brace and ends with a newline, which the layout test also
        // requires.
        EXPECT_EQ(bytes[size - 1], '\n');
    }
}

// Keys in their fixed order, two-space indent, a final newline: the document
// is exactly what the ordered JSON writer makes of it.
TEST(EmbeddedResources, PresetDocumentsAreInTheirCanonicalLayout)
{
    const char* keys[] = { "format", "version", "name", "category", "author", "description", "voice_bank", "parameters" };
    for (const auto& p : expectedPresets())
    {
        SCOPED_TRACE(p.fileName);
        int size = 0;
        const char* bytes = BinaryData::getNamedResource(p.resourceName, size);
        ASSERT_NE(bytes, nullptr);
        const std::string text(bytes, static_cast<std::size_t>(size));
        // ordered_json keeps keys in their file order, so dumping with a two-space indent plus a
        // newline reproduces the text byte for byte only if the file was written in exactly that
        // form.
        const auto document = nlohmann::ordered_json::parse(text);
        EXPECT_EQ(document.dump(2) + "\n", text);
        // Every preset carries all eight keys in exactly this order, the optional ones included.
        ASSERT_EQ(document.size(), std::size(keys));
        std::size_t k = 0;
        for (const auto& item : document.items())
            EXPECT_EQ(item.key(), keys[k++]);
    }
}

TEST(EmbeddedResources, ElevenOfThirteenFilesArePresets)
{
    int presets = 0;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (juce::String(BinaryData::originalFilenames[i]).endsWith(".preset.json"))
            ++presets;
    EXPECT_EQ(presets, 11);
}

TEST(EmbeddedResources, UnknownNamesFindNothing)
{
    // The size starts non-zero to show that a failed lookup resets it to zero.
    int size = 123;
    EXPECT_EQ(BinaryData::getNamedResource("no_such_preset_json", size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename("no_such_preset_json"), nullptr);
}

TEST(FactoryPresets, AllElevenLoadInFileOrderWithTheirValues)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const CapturingLogger log;
    PresetTestProcessor processor(createParameterLayout());
    // The manager is given only the tree, and the comparison below against expectedPresets
    // requires it to read exactly the embedded presets.
    const PresetManager manager(processor.tree);

    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.joinIntoString("\n");
    const auto& loaded = manager.getFactoryPresets();
    const auto& expected = expectedPresets();
    ASSERT_EQ(loaded.size(), expected.size());
    for (std::size_t i = 0; i < loaded.size(); ++i)
    {
        const auto& got = loaded[i];
        const auto& want = expected[i];
        SCOPED_TRACE(want.fileName);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.category, want.category);
        EXPECT_EQ(got.author, "Fenwip Instruments");
        EXPECT_EQ(got.description, want.description);
        EXPECT_EQ(got.voiceBank, "hf_22938+hf_22937");
        // Values compare as an ordered list, so both the order of the ids and the exact floats
        // must match the row.
        ASSERT_EQ(got.values.size(), want.values.size());
        for (std::size_t v = 0; v < got.values.size(); ++v)
        {
            EXPECT_EQ(got.values[v].id, want.values[v].first);
            EXPECT_EQ(got.values[v].value, want.values[v].second);
        }
    }
    // Before any preset is chosen, the current name is Finch and it is not a user preset.
    EXPECT_EQ(manager.getCurrentName(), "Finch");
    EXPECT_FALSE(manager.isUserPreset());
}
// The plug-in's own construction reads the same eleven presets without a word.
TEST(FactoryPresets, TheProcessorsManagerHoldsAllEleven)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const CapturingLogger log;
    OrvaneAudioProcessor processor;

    ASSERT_NE(processor.getPresetManager(), nullptr);
    const auto& loaded = processor.getPresetManager()->getFactoryPresets();
    ASSERT_EQ(loaded.size(), expectedPresets().size());
    for (std::size_t i = 0; i < loaded.size(); ++i)
        EXPECT_EQ(loaded[i].name, expectedPresets()[i].name);
    // Other log lines are allowed; only a line mentioning presets counts as a loading failure.
    for (const auto& line : log.lines)
        EXPECT_FALSE(line.contains("preset")) << line;
}
} // namespace
