/*
 * Checks the processor's saved state: what a fresh instance writes, a round trip into another
 * instance, and how the preset name and user flag are read and defaulted. It also checks that
 * parameters missing from a state take their defaults. Non-finite values and overlong exponents
 * fall back to defaults value by value, while malformed, truncated or null input changes nothing.
 * The fixture saves through getStateInformation, edits the XML and restores it through the
 * framework's binary wrapper, so each test runs the whole path a host uses.
 */
#include "ProcessorFixture.h"
#include "Presets.h"
#include "SavedState.h"
#include "StateEnvelope.h"

#include <limits>

// Helpers that save to a block or to XML and restore XML into a chosen processor.
struct SavedStateTest : ProcessorFixture
{
    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor->getStateInformation(block);
        return block;
    }

    std::unique_ptr<juce::XmlElement> saveXml()
    {
        const auto block = save();
        return juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
    }

    void restore(const juce::XmlElement& xml, OrvaneAudioProcessor& target)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary(xml, block);
        target.setStateInformation(block.getData(), (int) block.getSize());
    }

    juce::String presetName() { return processor->getPresetManager()->getCurrentName(); }
    bool presetUser() { return processor->getPresetManager()->isUserPreset(); }
};

TEST_F(SavedStateTest, NewInstanceSavesVersionAndFinch)
{
    auto xml = saveXml();
    ASSERT_NE(xml, nullptr);
    // A new instance writes a PARAMS root with version 1 and the preset Finch, not marked as a
    // user preset.
    EXPECT_EQ(xml->getTagName(), "PARAMS");
    EXPECT_EQ(xml->getStringAttribute("stateVersion"), "1");
    EXPECT_EQ(xml->getStringAttribute("presetName"), "Finch");
    EXPECT_EQ(xml->getStringAttribute("presetUser"), "0");
}

TEST_F(SavedStateTest, RoundTripIntoAFreshInstance)
{
    setPlain("oec.freq_hz", 5123.0f);
    setPlain("perf.order", 2.0f);
    // The top of the seed's range, which the float store holds as 2^31.
    setPlain("engine.seed", 2147483647.0f);
    setPlain("anat.on", 0.0f);
    processor->getPresetManager()->setCurrent(juce::String::fromUTF8("Grünfink · 2"), true);
    const auto block = save();

    // The fresh instance is never prepared, so restoring must work before prepareToPlay.
    auto fresh = std::make_unique<OrvaneAudioProcessor>();
    fresh->setStateInformation(block.getData(), (int) block.getSize());
    for (int k = 0; k < fenwip::kNumParams; ++k)
        EXPECT_EQ(fresh->rawParam(k)->load(), processor->rawParam(k)->load()) << fenwip::kParamTable[(size_t) k].id;
    EXPECT_EQ(fresh->getPresetManager()->getCurrentName(), juce::String::fromUTF8("Grünfink · 2"));
    EXPECT_TRUE(fresh->getPresetManager()->isUserPreset());
    // The seed comes back through the cache as the int maximum, not wrapped.
    EXPECT_EQ(fresh->getParamCache().integer(fenwip::row::kEngineSeed), 2147483647);
}

TEST_F(SavedStateTest, PresetUserFlagParsing)
{
    // Leading spaces and a sign are allowed and trailing text is ignored. Any nonzero number is
    // true, even one too long for an int. Zero in any spelling, an empty string and text without
    // digits are false.
    const std::pair<const char*, bool> cases[] = { { "1", true },   { "2", true },    { "-1", true },  { "  +7x", true },
                                                   { "0", false },  { "abc", false }, { "", false },   { "-0", false },
                                                   { "00", false }, { "99999999999999999999", true } };
    for (const auto& [text, flag] : cases)
        EXPECT_EQ(orvane::state::parsePresetUserFlag(text), flag) << text;
}

TEST_F(SavedStateTest, NameAndFlagFallbacks)
{
    auto xml = saveXml();
    xml->setAttribute("presetName", "Mine");
    xml->setAttribute("presetUser", "2");
    // A newer stateVersion does not stop the restore.
    xml->setAttribute("stateVersion", 7);
    restore(*xml, *processor);
    EXPECT_EQ(presetName(), "Mine");
    EXPECT_TRUE(presetUser());
    // Any nonzero flag is saved back as 1.
    EXPECT_EQ(saveXml()->getStringAttribute("presetUser"), "1");

    xml->removeAttribute("presetUser");
    restore(*xml, *processor);
    // A missing flag means the preset is not a user preset.
    EXPECT_FALSE(presetUser());

    xml->removeAttribute("presetName");
    xml->setAttribute("presetUser", "1");
    restore(*xml, *processor);
    // Without a name the preset becomes Untitled and the flag is dropped, even though the state
    // says 1.
    EXPECT_EQ(presetName(), "Untitled");
    EXPECT_FALSE(presetUser());
}

TEST_F(SavedStateTest, MissingParametersTakeTheirDefaultsAndOtherTagsAreAdopted)
{
    setPlain("perf.snap", 0.75f);
    setPlain("perf.pause_s", 1.5f);
    auto xml = saveXml();
    // The root's tag is not checked on restore.
    xml->setTagName("SOMETHING_ELSE");
    // Drop perf.snap from the state: a state is a whole description.
    for (auto* child = xml->getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (child->getStringAttribute("id") == "perf.snap")
        {
            xml->removeChildElement(child, true);
            break;
        }
    // Changed after saving, so reading 1.5 back proves the state's value was taken.
    setPlain("perf.pause_s", 0.3f);
    restore(*xml, *processor);
    // perf.snap, absent from the state, falls back to its default of 0 rather than keeping 0.75.
    EXPECT_EQ(processor->rawParam(fenwip::row::kPerfSnap)->load(), 0.0f);
    EXPECT_NEAR(processor->rawParam(fenwip::row::kPerfPauseS)->load(), 1.5f, 1.0e-6f);
}

TEST_F(SavedStateTest, NonFiniteValuesAreRestoredAsDefaults)
{
    auto xml = saveXml();
    for (auto* child = xml->getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        const auto id = child->getStringAttribute("id");
        if (id == "out.master_db")
            child->setAttribute("value", "nan");
        if (id == "perf.snap")
            child->setAttribute("value", "inf");
    }
    restore(*xml, *processor);
    // NaN becomes the row's default of -6; for perf.snap only a finite value is required.
    EXPECT_NEAR(processor->rawParam(fenwip::row::kOutMasterDb)->load(), -6.0f, 1.0e-5f);
    EXPECT_TRUE(std::isfinite(processor->rawParam(fenwip::row::kPerfSnap)->load()));

    // The restored state must also render finite samples within ±1.
    processor->prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);
    EXPECT_TRUE(allFiniteWithin(buffer, 1.0f));
}

// The framework's number reader overflows an int on exponents of ten or more
// digits (a wrapped exponent: "7.5e4294967297" would read as 75). Such a
// damaged value is restored as the default, like any value that is not a
// finite number; shorter exponents keep their meaning.
TEST_F(SavedStateTest, OverlongExponentsAreRestoredAsDefaults)
{
    // Leading zeros do not count towards an exponent's length, so -4e-000000000400 still means
    // 10^-400 and reads as zero. The nine-digit 1e-999999999 also keeps its meaning and underflows
    // to 0.
    const std::pair<const char*, float> cases[] = {
        { "7.5e4294967297", -6.0f }, { "1e2557373049", -6.0f },     { " -3E+0000004294967296", -6.0f },
        { "2e-4294967295", -6.0f },  { "-4e-000000000400", -0.0f },
        { "-2.5e0", -2.5f },         { "1e-999999999", 0.0f },
    };
    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE(text);
        // Reset on each pass, so every case starts from a saved -20.
        setPlain("out.master_db", -20.0f);
        auto xml = saveXml();
        for (auto* child = xml->getFirstChildElement(); child != nullptr; child = child->getNextElement())
            if (child->getStringAttribute("id") == "out.master_db")
                child->setAttribute("value", text);
        restore(*xml, *processor);
        EXPECT_NEAR(processor->rawParam(fenwip::row::kOutMasterDb)->load(), expected, 1.0e-5f);
    }
}

// A state we wrote is UTF-8 and well-formed XML. The framework's reader
// accepts texts that are neither, and runs past the end of one with a broken
// UTF-8 sequence: such a state is ignored, as any damaged state is.
TEST_F(SavedStateTest, TextsThatAreNotUtf8OrNotXmlChangeNothing)
{
    setPlain("perf.snap", 0.5f);
    // The state is compared as saved text, which covers values, name and flag at once.
    const auto before = saveXml()->toString();
    const std::string head = R"(<?xml version="1.0" encoding="UTF-8"?><PARAMS presetName=")";
    const std::string body = R"(<PARAM id="perf.snap" value="0.25"/></PARAMS>)";
    // Each text is broken in one way: a Latin-1 byte, a UTF-8 lead byte cut off at the end or
    // before a quote, or a repeated attribute.
    const std::pair<const char*, std::string> cases[] = {
        { "a Latin-1 byte", head + "Gr\xfcnfink\">" + body },
        { "a lead byte at the end, inside quotes", head + "Finch\xe2" },
        { "a lead byte before the closing quote", head + "Fin\xf0\x9f\">" + body },
        { "an attribute twice", head + R"(Finch"><PARAM id="perf.snap" value="0.25" value="0.75"/></PARAMS>)" },
    };
    for (const auto& [what, text] : cases)
    {
        SCOPED_TRACE(what);
        const auto bytes = stateEnvelope(text);
        processor->setStateInformation(bytes.data(), (int) bytes.size());
        // Each broken text must leave the saved state exactly as it was.
        EXPECT_EQ(saveXml()->toString(), before);
    }

    // Well-formed UTF-8 beyond ASCII is a state like any other.
    const auto bytes = stateEnvelope(head + "Gr\xc3\xbcnfink\">" + body);
    processor->setStateInformation(bytes.data(), (int) bytes.size());
    // The UTF-8 name is adopted intact and the value 0.25 is taken.
    EXPECT_EQ(presetName(), juce::String::fromUTF8("Gr\xc3\xbcnfink"));
    EXPECT_EQ(processor->rawParam(fenwip::row::kPerfSnap)->load(), 0.25f);
}

TEST_F(SavedStateTest, EmptyGarbageAndTruncatedBlobsChangeNothing)
{
    setPlain("perf.snap", 0.5f);
    const auto good = save();
    const auto before = saveXml()->toString();
    // A fixed seed keeps the 4096 garbage bytes the same on every run.
    juce::Random random(42);
    std::vector<std::vector<char>> blobs = { {}, { 'x' }, std::vector<char>(100, '\xff') };
    std::vector<char> garbage(4096);
    for (auto& c : garbage)
        c = (char) random.nextInt(256);
    blobs.push_back(garbage);
    const auto* bytes = static_cast<const char*>(good.getData());
    // Truncations at 4 and 8 bytes, at half the block, and one byte short of the whole block.
    for (size_t cut : { (size_t) 4, (size_t) 8, good.getSize() / 2, good.getSize() - 1 })
        blobs.emplace_back(bytes, bytes + cut);
    for (const auto& blob : blobs)
    {
        processor->setStateInformation(blob.data(), (int) blob.size());
        EXPECT_EQ(saveXml()->toString(), before) << blob.size();
    }
    // A null pointer with a nonzero size must also be ignored.
    processor->setStateInformation(nullptr, 100);
    EXPECT_EQ(saveXml()->toString(), before);
}
