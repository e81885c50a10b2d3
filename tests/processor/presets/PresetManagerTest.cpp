/*
 * Drives the preset manager through a small four-parameter layout and a fake resource table, so
 * each test controls exactly which resources exist, their list order and their bytes. The tests
 * cover how the factory list is filtered and ordered, how failing documents are logged and
 * dropped, how document values map onto the processor's parameters, and the current-name state
 * with its lock. The fixture sets up the JUCE environment, the processor and the log capture, and
 * each test builds its own manager.
 */
#include "PresetTestProcessor.h"
#include "Presets.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

namespace
{
// One parameter of each kind the manager may meet: float, choice, boolean and integer.
juce::AudioProcessorValueTreeState::ParameterLayout smallLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID { "perf.snap", 3 }, "Snap",
                                                           juce::NormalisableRange<float>(0.0f, 1.0f), 0.0f));
    layout.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID { "perf.order", 8 }, "Order",
                                                            juce::StringArray { "Random start", "Phrase start", "Shuffled" }, 0));
    layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID { "out.room", 8 }, "Room", true));
    layout.add(std::make_unique<juce::AudioParameterInt>(juce::ParameterID { "perf.polyphony", 3 }, "Polyphony", 1, 16, 4));
    return layout;
}

// Builds a minimal accepted document. extra is pasted right after the name and must start with a
// comma, and parameters must be the text of a JSON object.
std::string presetText(const std::string& name, const std::string& parameters = "{}", const std::string& extra = "")
{
    return R"({"format": "fenwip.preset", "version": 1, "name": ")" + name + "\"" + extra
           + R"(, "parameters": )" + parameters + "}";
}

// A stand-in resource table: entries in list order, bytes by resource name.
struct FakeResources
{
    // Entries in the order the manager sees them, which the tests can make differ from the
    // file-name order.
    std::vector<PresetResources::Entry> list;
    std::map<std::string, std::string> bytes;

    void add(const std::string& resourceName, const std::string& fileName, const std::string& text)
    {
        list.push_back({ resourceName, fileName });
        bytes[resourceName] = text;
    }

    // The fetch function captures this object, so the FakeResources must outlive every manager
    // built from the returned table. A name with no bytes gives null and a size of zero.
    PresetResources table() const
    {
        PresetResources resources;
        resources.list = list;
        resources.fetch = [this](const char* name, int& size) -> const char* {
            const auto it = bytes.find(name);
            size = it == bytes.end() ? 0 : static_cast<int>(it->second.size());
            return it == bytes.end() ? nullptr : it->second.data();
        };
        return resources;
    }
};

std::vector<juce::String> namesOf(const PresetManager& manager)
{
    std::vector<juce::String> names;
    for (const auto& preset : manager.getFactoryPresets())
        names.push_back(preset.name);
    return names;
}

class PresetManagerTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInit;
    PresetTestProcessor processor { smallLayout() };
    CapturingLogger log;
};

// File names compare byte by byte: digits come before capitals, and capitals before lower case.
// 10_c comes after 02_b because the leading zero is compared as a character. bank.json is not a
// preset file, so its non-JSON text is never read and nothing is logged.
TEST_F(PresetManagerTest, FactoryListIsSortedByFileNameWhateverTheResourceOrder)
{
    FakeResources resources;
    resources.add("_10_c_preset_json", "10_c.preset.json", presetText("Ten"));
    resources.add("_02_b_preset_json", "02_b.preset.json", presetText("Two"));
    resources.add("bank_json", "bank.json", "not a preset at all");
    resources.add("_01_a_preset_json", "01_a.preset.json", presetText("One"));
    resources.add("_B_preset_json", "B.preset.json", presetText("Upper B"));
    resources.add("_a_preset_json", "a.preset.json", presetText("Lower a"));

    const PresetManager manager(processor.tree, resources.table());

    EXPECT_EQ(namesOf(manager), (std::vector<juce::String> { "One", "Two", "Ten", "Upper B", "Lower a" }));
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.joinIntoString("\n");
}

TEST_F(PresetManagerTest, FailingPresetsAreLoggedAndLeftOutWithoutStoppingTheRest)
{
    FakeResources resources;
    resources.add("_01_ok_preset_json", "01_ok.preset.json", presetText("Fine", R"({"perf.order": "shuffled"})"));
    resources.add("_02_bad_preset_json", "02_bad.preset.json", presetText("Bad", R"({"perf.order": "sideways"})"));
    resources.add("_03_author_preset_json", "03_author.preset.json", presetText("Author", "{}", R"(, "author": 7)"));
    resources.add("_04_broken_preset_json", "04_broken.preset.json", "{\"format\": \"fenwip.preset\", \xff");
    resources.add("_05_late_preset_json", "05_late.preset.json", presetText("Late", R"({"out.room": false})"));

    const PresetManager manager(processor.tree, resources.table());

    EXPECT_EQ(namesOf(manager), (std::vector<juce::String> { "Fine", "Late" }));
    // One line per failing file, in file order, each naming the file and the reader's error; the
    // preset after the broken one still loads.
    ASSERT_EQ(log.lines.size(), 3);
    EXPECT_EQ(log.lines[0], R"(Orvane: factory preset 02_bad.preset.json did not load: "perf.order": unknown value "sideways")");
    EXPECT_EQ(log.lines[1], R"(Orvane: factory preset 03_author.preset.json did not load: "author": the value must be a string)");
    EXPECT_TRUE(log.lines[2].startsWith("Orvane: factory preset 04_broken.preset.json did not load: not valid JSON: "))
        << log.lines[2];

    // The surviving Fine preset's choice name, shuffled, is the third entry of the choice list, so
    // it loads as index 2.
    const auto& fine = manager.getFactoryPresets()[0].values;
    ASSERT_EQ(fine.size(), 1u);
    EXPECT_EQ(fine[0].id, "perf.order");
    EXPECT_EQ(fine[0].value, 2.0f);
}

TEST_F(PresetManagerTest, MissingResourcesAndOtherFilesAreSkippedSilently)
{
    FakeResources resources;
    resources.add("_01_a_preset_json", "01_a.preset.json", presetText("Here"));
    // A listed resource whose fetch finds nothing is dropped without a log line, unlike a document
    // that fails to read.
    resources.list.push_back({ "_02_gone_preset_json", "02_gone.preset.json" }); // listed, no bytes
    resources.add("notes_txt", "notes.preset.json.txt", "garbage");
    // The suffix must match exactly, so a longer name and an upper-case suffix are both left out.
    resources.add("upper_json", "X.PRESET.JSON", "garbage");

    const PresetManager manager(processor.tree, resources.table());

    EXPECT_EQ(namesOf(manager), (std::vector<juce::String> { "Here" }));
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.joinIntoString("\n");

    // A table that has entries but no fetch function loads nothing.
    PresetResources noFetch;
    noFetch.list = resources.list;
    const PresetManager empty(processor.tree, noFetch);
    EXPECT_TRUE(empty.getFactoryPresets().empty());
}

TEST_F(PresetManagerTest, ValuesUseTheProcessorsParametersAndChoices)
{
    FakeResources resources;
    // 40 lies outside the integer range 1 to 16 but is kept unchanged. true gives 1. PHRASE START
    // matches the second choice regardless of case and gives 1. anat.size is not in the layout and
    // is dropped. The four values that remain come back ordered by id.
    resources.add("_p_preset_json", "p.preset.json",
                  presetText("P", R"({"perf.polyphony": 40, "out.room": true, "perf.snap": 0.25,
                                      "perf.order": "PHRASE START", "anat.size": "anything"})",
                             R"(, "category": "Cat", "author": "Me", "description": "Words \u00e9", "voice_bank": "vb")"));

    const PresetManager manager(processor.tree, resources.table());

    ASSERT_EQ(manager.getFactoryPresets().size(), 1u);
    const auto& preset = manager.getFactoryPresets()[0];
    EXPECT_EQ(preset.category, "Cat");
    EXPECT_EQ(preset.author, "Me");
    // The JSON escape reaches the manager as UTF-8 bytes, so the expected string is built from
    // UTF-8.
    EXPECT_EQ(preset.description, juce::String::fromUTF8("Words \xc3\xa9"));
    EXPECT_EQ(preset.voiceBank, "vb");
    ASSERT_EQ(preset.values.size(), 4u);
    const std::pair<const char*, float> expected[] = {
        { "out.room", 1.0f }, { "perf.order", 1.0f }, { "perf.polyphony", 40.0f }, { "perf.snap", 0.25f }
    };
    for (std::size_t i = 0; i < preset.values.size(); ++i)
    {
        EXPECT_EQ(preset.values[i].id, expected[i].first);
        EXPECT_EQ(preset.values[i].value, expected[i].second);
    }
}

TEST_F(PresetManagerTest, CurrentNameAndUserFlag)
{
    PresetManager manager(processor.tree, PresetResources {});
    EXPECT_EQ(manager.getCurrentName(), "Finch");
    EXPECT_FALSE(manager.isUserPreset());

    manager.setCurrent("Mine", true);
    EXPECT_EQ(manager.getCurrentName(), "Mine");
    EXPECT_TRUE(manager.isUserPreset());

    // The state functions hold the lock around the getters and the setter.
    {
        // The lock is a recursive mutex, so the thread holding it can still call the setter and
        // getters.
        const std::lock_guard<std::recursive_mutex> guard(manager.getLock());
        manager.setCurrent("", false);
        EXPECT_EQ(manager.getCurrentName(), "");
        EXPECT_FALSE(manager.isUserPreset());
    }

    // Another thread never sees a name with the other name's flag.
    manager.setCurrent("A", false);
    // The writer flips between B as a user preset and A as not, each pair under the lock. The
    // reader, also under the lock, must always see B with the flag set and A without it.
    std::thread writer([&manager] {
        for (int i = 0; i < 20000; ++i)
        {
            const std::lock_guard<std::recursive_mutex> guard(manager.getLock());
            manager.setCurrent(i % 2 == 0 ? "B" : "A", i % 2 == 0);
        }
    });
    bool consistent = true;
    for (int i = 0; i < 20000; ++i)
    {
        const std::lock_guard<std::recursive_mutex> guard(manager.getLock());
        consistent = consistent && ((manager.getCurrentName() == "B") == manager.isUserPreset());
    }
    writer.join();
    EXPECT_TRUE(consistent);
}
} // namespace
