// Random damage to saved states, with fixed seeds, at three depths: the XML
// tree, its text, and the bytes of the framework's envelope around it. A
// restore either changes nothing (a damaged state is ignored) or adopts a
// state in which every parameter is finite and in range, which saves and
// restores again unchanged, and with which the processor still sings finite
// samples. scripts/fuzz.sh runs these long under the sanitizers.
#include "Presets.h"
#include "ProcessorFixture.h"
#include "StateEnvelope.h"

#include "ParamTable.h"
#include "dsp/Rng.h"
#include "support/DocumentMutator.h"
#include "support/FuzzBudget.h"
#include "support/FuzzEvidence.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

using fenwip::dsp::Rng;
using namespace fenwip::testing;

namespace
{
// Returns attribute text aimed at the edges of number parsing: empty text, non-finite and
// overflowing numbers, a subnormal, negative zero, hex, padding, a comma decimal, a word,
// non-ASCII text, 5000 digits, XML metacharacters, a small integer, and, for any draw past 17, an
// ordinary decimal with nine places.
juce::String edgeAttributeText(Rng& rng)
{
    switch (rng.below(20))
    {
    case 0: return {};
    case 1: return "nan";
    case 2: return "-inf";
    case 3: return "inf";
    case 4: return "1e39";
    case 5: return "-1e39";
    case 6: return "1e-45";
    case 7: return "3.4028235e38";
    case 8: return "-0";
    case 9: return "0x7f";
    case 10: return "99999999999999999999";
    case 11: return " 5 ";
    case 12: return "1,5";
    case 13: return "true";
    case 14: return juce::String::fromUTF8("Gr\xc3\xbcnfink \xc2\xb7 2");
    case 15: return juce::String::repeatedString("9", 5000);
    // A small integer, which may be negative.
    case 16: return juce::String(rng.below(204) - 3);
    case 17: return "&<>\"'";
    // Scaled to start at -1000 and span 21000.
    default: return juce::String(rng.uniform() * 21000.0 - 1000.0, 9);
    }
}

// Usually a real parameter ID; the two draws past the table give an unknown ID and an empty one.
juce::String someParameterId(Rng& rng)
{
    const int row = rng.below(fenwip::kNumParams + 2);
    if (row >= fenwip::kNumParams)
        return row == fenwip::kNumParams ? "no.such.parameter" : "";
    const auto id = fenwip::kParamTable[(std::size_t) row].id;
    return juce::String(id.data(), id.size());
}

// Gathers the element and all its descendants, each parent before its children, so an element at
// any depth can be picked.
void collect(juce::XmlElement& element, std::vector<juce::XmlElement*>& out)
{
    out.push_back(&element);
    for (auto* child : element.getChildIterator())
        collect(*child, out);
}

// Returns null when the element has no children, which callers must check.
juce::XmlElement* someChild(juce::XmlElement& element, Rng& rng)
{
    const int count = element.getNumChildElements();
    return count > 0 ? element.getChildElement(rng.below(count)) : nullptr;
}

// One to four edits of attributes and elements anywhere in the tree.
void mutateXmlTree(juce::XmlElement& root, Rng& rng)
{
    static const char* const names[] = { "value", "id", "presetName", "presetUser", "stateVersion" };
    static const char* const tags[] = { "PARAM", "PARAMS", "param", "X" };
    const int edits = 1 + rng.below(4);
    for (int e = 0; e < edits; ++e)
    {
        // The list is rebuilt for each edit because an earlier edit may have removed or added
        // elements, leaving old pointers dangling or the list incomplete.
        std::vector<juce::XmlElement*> elements;
        collect(root, elements);
        // The root itself can be picked, so its tag and top-level attributes get damaged too.
        auto& target = *elements[(std::size_t) rng.below((int) elements.size())];
        const int attributes = target.getNumAttributes();
        switch (rng.below(7))
        {
        case 0:
        {
            // Half the time an attribute already present is overwritten. Otherwise one of the
            // names the state uses is set, which may add it.
            const juce::String name = attributes > 0 && rng.below(2) == 0 ? target.getAttributeName(rng.below(attributes))
                                                                          : juce::String(names[rng.below(5)]);
            target.setAttribute(name, edgeAttributeText(rng));
            break;
        }
        case 1:
            if (attributes > 0)
                target.removeAttribute(target.getAttributeName(rng.below(attributes)));
            break;
        case 2:
            if (auto* child = someChild(target, rng))
                target.removeChildElement(child, true);
            break;
        case 3:
            if (auto* child = someChild(target, rng))
                target.addChildElement(new juce::XmlElement(*child));
            break;
        case 4:
            // Includes tags that differ only in case and one with no meaning to the state.
            target.setTagName(tags[rng.below(4)]);
            break;
        case 5:
        {
            // A new entry with a random ID, possibly unknown or empty, and an edge-case value.
            auto* added = target.createNewChildElement("PARAM");
            added->setAttribute("id", someParameterId(rng));
            added->setAttribute("value", edgeAttributeText(rng));
            break;
        }
        default:
            if (auto* child = someChild(target, rng))
                child->setAttribute("id", someParameterId(rng));
            break;
        }
    }
}

// Damage to the envelope itself: the length field, or anything anywhere.
void mutateEnvelope(std::string& bytes, Rng& rng)
{
    // With at least eight bytes, one draw in three overwrites the 32-bit field at offset 4, in
    // host byte order. The new length is zero, negative, too small, nine less than the size, the
    // whole size, double the size, or an int extreme.
    if (bytes.size() >= 8 && rng.below(3) == 0)
    {
        const std::int32_t lengths[] = { 0, -1, 1, 8, (std::int32_t) bytes.size() - 9, (std::int32_t) bytes.size(),
                                         (std::int32_t) bytes.size() * 2, 0x7fffffff, (std::int32_t) 0x80000000u };
        std::memcpy(bytes.data() + 4, &lengths[rng.below(9)], 4);
    }
    else
    {
        // Otherwise the damage can touch bytes anywhere, header included, using kXmlAlphabet.
        mutateText(bytes, rng, kXmlAlphabet);
    }
}

// Fixture that restores damaged states into a prepared processor and checks what each restore
// leaves behind.
struct SavedStateFuzz : ProcessorFixture
{
    // The observable state: every raw parameter value plus the preset's name and user flag.
    struct Snapshot
    {
        std::array<float, fenwip::kNumParams> values {};
        juce::String presetName;
        bool presetUser = false;

        bool operator==(const Snapshot& other) const
        {
            // Bit equality: a NaN would be a fault here anyway.
            return std::memcmp(values.data(), other.values.data(), sizeof(values)) == 0
                   && presetName == other.presetName && presetUser == other.presetUser;
        }
    };

    int adopted = 0, ignored = 0; // ignored: nothing changed

    void SetUp() override
    {
        // Every parameter away from its default, so that adopting shows,
        // a missing value included.
        for (auto* parameter : processor->getParameters())
            parameter->setValueNotifyingHost(parameter->getDefaultValue() < 0.5f ? 0.8f : 0.2f);
        // A non-ASCII user preset name, so a restored name or flag also shows up in a snapshot.
        processor->getPresetManager()->setCurrent(juce::String::fromUTF8("Gr\xc3\xbcnfink"), true);
        // Prepared so that checkSingsFinite can render.
        processor->prepareToPlay(48000.0, 64);
    }

    Snapshot snapshot()
    {
        Snapshot s;
        for (int k = 0; k < fenwip::kNumParams; ++k)
            s.values[(std::size_t) k] = processor->rawParam(k)->load();
        s.presetName = processor->getPresetManager()->getCurrentName();
        s.presetUser = processor->getPresetManager()->isUserPreset();
        return s;
    }

    // For the failure message, lists each row whose bits changed with its old and new values, and
    // the preset if it changed.
    static std::string differences(const Snapshot& a, const Snapshot& b)
    {
        std::string text;
        for (int k = 0; k < fenwip::kNumParams; ++k)
            if (std::memcmp(&a.values[(std::size_t) k], &b.values[(std::size_t) k], sizeof(float)) != 0)
                text += " " + std::string(fenwip::kParamTable[(std::size_t) k].id) + " "
                        + std::to_string(a.values[(std::size_t) k]) + " -> " + std::to_string(b.values[(std::size_t) k]);
        if (a.presetName != b.presetName || a.presetUser != b.presetUser)
            text += " preset " + a.presetName.toStdString() + " -> " + b.presetName.toStdString();
        return text;
    }

    std::unique_ptr<juce::XmlElement> savedXml()
    {
        juce::MemoryBlock block;
        processor->getStateInformation(block);
        return juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
    }

    // Restores one damaged state and checks every promise; fatal on the first
    // broken one. The bytes are not read here first: the framework's reader
    // itself is unsafe on some damaged texts.
    void restoreOne(const std::string& bytes, int caseIndex)
    {
        // A restore that leaves every bit and the preset as they were counts as ignored, even when
        // the state it read matched the current one.
        const Snapshot before = snapshot();
        processor->setStateInformation(bytes.data(), (int) bytes.size());
        const Snapshot after = snapshot();
        if (after == before)
        {
            ++ignored;
            return;
        }
        ++adopted;
        // Every adopted value must be finite and inside its table row's range.
        for (int k = 0; k < fenwip::kNumParams; ++k)
        {
            const auto& row = fenwip::kParamTable[(std::size_t) k];
            const float value = after.values[(std::size_t) k];
            ASSERT_TRUE(std::isfinite(value)) << row.id;
            ASSERT_GE(value, (float) row.min) << row.id;
            ASSERT_LE(value, (float) row.max) << row.id;
        }
        // The round trip runs on every eighth case and rendering on every 32nd, counted by case
        // index rather than by adoptions.
        if (caseIndex % 8 == 0)
            checkSavesAndRestoresUnchanged(after);
        if (caseIndex % 32 == 0)
            checkSingsFinite();
    }

    void checkSavesAndRestoresUnchanged(const Snapshot& adoptedState)
    {
        juce::MemoryBlock block;
        processor->getStateInformation(block);
        ASSERT_GT(block.getSize(), 8u) << "the adopted state does not save";
        processor->setStateInformation(block.getData(), (int) block.getSize());
        const Snapshot again = snapshot();
        // Uses bit equality, so even a zero whose sign flips between save and restore fails.
        ASSERT_TRUE(again == adoptedState) << "saving and restoring the adopted state changed it:"
                                           << differences(adoptedState, again);
    }

    void checkSingsFinite()
    {
        juce::AudioBuffer<float> buffer(2, 64);
        juce::MidiBuffer midi;
        // The note plays only in the first block, since processBlock empties the MIDI buffer.
        midi.addEvent(juce::MidiMessage::noteOn(1, 72, (juce::uint8) 100), 0);
        for (int block = 0; block < 4; ++block)
        {
            processor->processBlock(buffer, midi);
            ASSERT_TRUE(allFiniteWithin(buffer, 1.0f)) << "block " << block;
        }
        // Controller 120, All Sound Off in MIDI, is sent after the checked blocks to stop the
        // note.
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 120, 0), 0);
        processor->processBlock(buffer, midi);
    }

    // Restores fuzzCases damaged states from makeBytes. Damage to the tree
    // mostly still writes as XML, so few of those states are ignored: the
    // least share of each outcome is the caller's.
    template <typename MakeBytes>
    void run(std::uint64_t seed, int leastAdoptedPerCent, int leastIgnoredPerCent, MakeBytes makeBytes)
    {
        Rng rng(fuzzSeed(seed));
        // Each case damages a copy of the state this processor saved after SetUp.
        const auto base = savedXml();
        ASSERT_NE(base, nullptr);
        const int cases = fuzzCases(1500, 3);
        readFuzzCases(
            cases, [&] { return makeBytes(*base, rng); }, [&](int i, const std::string& bytes) { restoreOne(bytes, i); });
        // A failed ASSERT inside restoreOne only returns from that helper, so the run stops here
        // instead.
        if (HasFatalFailure())
            return;
        // The damage must reach the outcomes, or the test proves little.
        EXPECT_GE(adopted * 100, cases * leastAdoptedPerCent);
        EXPECT_GE(ignored * 100, cases * leastIgnoredPerCent);
    }
};

// Tree damage keeps the text well-formed, so at least half the restores must be adopted and none
// need be ignored.
TEST_F(SavedStateFuzz, DamagedTreesAreAdoptedOrIgnored)
{
    run(0x5eed0201u, 50, 0, [](const juce::XmlElement& base, Rng& rng) {
        juce::XmlElement xml(base);
        mutateXmlTree(xml, rng);
        juce::MemoryBlock block;
        // Uses the framework's own wrapper, so only the XML inside is damaged.
        juce::AudioProcessor::copyXmlToBinary(xml, block);
        return std::string(static_cast<const char*>(block.getData()), block.getSize());
    });
}

TEST_F(SavedStateFuzz, DamagedTextIsAdoptedOrIgnored)
{
    // The single-line text is damaged and then wrapped with stateEnvelope. At least half must be
    // ignored and 8 per cent adopted.
    run(0x5eed0202u, 8, 50, [](const juce::XmlElement& base, Rng& rng) {
        std::string text = base.toString(juce::XmlElement::TextFormat().singleLine()).toStdString();
        mutateText(text, rng, kXmlAlphabet);
        return stateEnvelope(text);
    });
}

TEST_F(SavedStateFuzz, DamagedEnvelopesAreAdoptedOrIgnored)
{
    run(0x5eed0203u, 8, 50, [](const juce::XmlElement& base, Rng& rng) {
        // The text is intact here; only the wrapper's bytes are damaged.
        std::string bytes = stateEnvelope(base.toString(juce::XmlElement::TextFormat().singleLine()).toStdString());
        mutateEnvelope(bytes, rng);
        return bytes;
    });
}
} // namespace
