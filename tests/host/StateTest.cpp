// Saved state through the VST3 wrapper: what the plug-in writes, what comes
// back in a fresh instance, and what it does with blobs it never wrote.
#include "ExpectedParameters.h"
#include "HostFixture.h"

#include <cmath>

namespace orvane::hosttest
{
namespace
{

// Loads the plug-in through the host fixture, changes or rewrites its saved state, and checks what
// comes back after a restore. Helpers unwrap a host blob into the plug-in's XML, find a
// parameter's element by id, read the display texts of the first kOwnParameters parameters, and
// push each of them to a non-default position. The tests then compare texts, normalised values and
// XML values from before and after. Several tests run a table of cases on one instance, so each
// case has to leave behind the state the next case expects. kOwnParameters is the count read and
// moved by index, position by position with expectedParameters().
constexpr int kOwnParameters = 79;

// Saves through the host wrapper and unwraps the plug-in's own XML from the blob. A null result
// means the blob did not carry XML in the expected envelope, and every caller checks for it.
std::unique_ptr<juce::XmlElement> savedXml (juce::AudioProcessor& instance)
{
    return host::pluginXmlFromHostState (host::saveState (instance));
}

// Scans only the root's direct children, in order, and returns the first whose id attribute
// matches. It returns nullptr when none matches, so a removed element reads as absent.
juce::XmlElement* paramElement (juce::XmlElement& root, const juce::String& id)
{
    for (auto* child : root.getChildIterator())
        if (child->getStringAttribute ("id") == id)
            return child;

    return nullptr;
}

// Reads display texts rather than normalised values, so comparisons cover what a host shows. Index
// i here lines up with expectedParameters()[i] in every test.
juce::StringArray ownTexts (juce::AudioProcessor& instance)
{
    juce::StringArray texts;

    for (int i = 0; i < kOwnParameters; ++i)
        texts.add (instance.getParameters()[i]->getCurrentValueAsText());

    return texts;
}

// A normalised position away from the default for every own parameter, on a
// step for the discrete ones so that it survives exactly.
float awayFromDefault (int index, const ExpectedParameter& e)
{
    // Each branch returns a normalised value in [0, 1]. The index varies the choice and real
    // picks, so neighbouring parameters do not all land on the same position.
    switch (e.kind)
    {
        // Flips the default: a default of 1 gives 0, and a default of 0 gives 1.
        case Kind::boolean: return e.def >= 0.5 ? 0.0f : 1.0f;
        case Kind::choice:
        {
            const auto n = static_cast<int> (e.choices.size());
            // The offset from the default is 1 + index % (n - 1), which lies between 1 and n - 1,
            // so modulo n it never lands back on the default; this needs at least two choices.
            // Example: n = 4, def = 1, index = 5 gives 1 + 1 + 2 = 4, which wraps to 0.
            const int next = (static_cast<int> (e.def) + 1 + index % (n - 1)) % n;
            // Choice k of n sits at k / (n - 1) on the normalised range, so the example above
            // returns 0 / 3 = 0.
            return static_cast<float> (next) / static_cast<float> (n - 1);
        }
        case Kind::integer:
        {
            // Ranges reaching above 1e6 get one fixed large value. Others take floor((min + max) /
            // 3) + 1, a whole number that survives as an exact step. Example: min 1, max 16 gives
            // floor(17 / 3) + 1 = 6, normalised (6 - 1) / 15 = 0.333.
            const double value = e.max > 1.0e6 ? 1073741824.0 : std::floor ((e.min + e.max) / 3.0) + 1.0;
            return static_cast<float> ((value - e.min) / (e.max - e.min));
        }
        case Kind::real:
        {
            // Maps the default onto the normalised scale using the parameter's skew, so it can be
            // compared with the position below.
            const double normalisedDefault = std::pow ((e.def - e.min) / (e.max - e.min), e.skew);
            // Steps by a fixed fraction per index, wrapped into [0, 1): index 0 gives 0.137 and
            // index 1 gives 0.755.
            double position = std::fmod (0.137 + 0.618034 * index, 1.0);

            // A position too close to the default moves half the range away. With a normalised
            // default of 0.2, index 0's 0.137 is only 0.063 off, so it becomes 0.637.
            if (std::abs (position - normalisedDefault) < 0.1)
                position = std::fmod (position + 0.5, 1.0);

            return static_cast<float> (position);
        }
    }
    // Reached only for a kind outside the four cases above.
    return 0.0f;
}

void moveEveryParameter (juce::AudioProcessor& instance)
{
    // Moves parameter i to awayFromDefault(i, ...) with listeners notified, the same call the
    // switch tests use for single parameters.
    for (int i = 0; i < kOwnParameters; ++i)
        instance.getParameters()[i]->setValueNotifyingHost (awayFromDefault (i, expectedParameters()[static_cast<size_t> (i)]));
}

// A state like this instance's own, with the preset fields replaced.
juce::MemoryBlock withPreset (juce::AudioProcessor& instance, const juce::String& name, const juce::String& user)
{
    // Starts from the instance's current save, so every parameter element is present. Only the two
    // preset attributes are overwritten, and the result is wrapped back into a host blob; the
    // instance itself is left untouched.
    auto xml = savedXml (instance);
    jassert (xml != nullptr);
    xml->setAttribute ("presetName", name);
    xml->setAttribute ("presetUser", user);
    return host::hostStateFromPluginXml (*xml);
}

juce::AudioBuffer<float> play (juce::AudioPluginInstance& instance, const host::Phrase& phrase, double seconds)
{
    host::RenderSettings settings;
    juce::AudioBuffer<float> out;
    juce::String error;
    // Renders seconds * sampleRate samples. EXPECT_TRUE records a failed render without stopping,
    // so the buffer is still returned to the caller for measuring.
    EXPECT_TRUE (host::renderPhrase (instance, phrase, static_cast<juce::int64> (seconds * settings.sampleRate),
                                     settings, out, error)) << error;
    return out;
}

// A fresh instance's save must be a PARAMS root with stateVersion 1, the factory preset name with
// user flag 0, and one element per expected parameter holding its plain default.
TEST (SavedState, NewInstanceWritesEveryParameterAtItsDefaultAndTheFactoryPreset)
{
    auto instance = loadOrvane();
    ASSERT_NE (instance, nullptr);
    auto xml = savedXml (*instance);
    ASSERT_NE (xml, nullptr) << "the component state is not XML in the framework's envelope";

    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getStringAttribute ("stateVersion"), "1");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Finch");
    EXPECT_EQ (xml->getStringAttribute ("presetUser"), "0");

    for (const auto& e : expectedParameters())
    {
        SCOPED_TRACE (e.id);
        auto* element = paramElement (*xml, e.id);
        ASSERT_NE (element, nullptr);
        const double value = element->getDoubleAttribute ("value");

        // Choice and boolean values are exact steps and are compared exactly. Others allow a
        // relative tolerance of 1e-6 times max(1, |default|), so a default of 2000 may be off by
        // 0.002.
        if (e.kind == Kind::choice || e.kind == Kind::boolean)
            EXPECT_EQ (value, e.def);
        else
            EXPECT_NEAR (value, e.def, 1.0e-6 * std::max (1.0, std::abs (e.def)));
    }
}

// Round trip: the preset is set through a crafted state, every parameter is moved, and the state
// is saved and loaded into a separate instance. That instance's texts, normalised values, preset
// fields and re-saved XML must all match the source.
TEST (SavedState, EveryParameterAndThePresetComeBackInAFreshInstance)
{
    auto source = loadOrvane();
    ASSERT_NE (source, nullptr);
    // The escaped UTF-8 bytes, XML special characters and double quotes check that the name is
    // escaped on save and read back unchanged.
    const juce::String presetName = juce::CharPointer_UTF8 ("Dawn chorus \xc3\xbc <&> \"quoted\"");
    // Restoring a crafted state sets the preset fields before the parameters move. The later
    // checks show that moving them does not clear those fields.
    host::restoreState (*source, withPreset (*source, presetName, "1"));
    moveEveryParameter (*source);

    const auto saved = host::saveState (*source);
    const auto sourceTexts = ownTexts (*source);
    auto sourceXml = host::pluginXmlFromHostState (saved);
    ASSERT_NE (sourceXml, nullptr);
    EXPECT_EQ (sourceXml->getStringAttribute ("presetName"), presetName);
    EXPECT_EQ (sourceXml->getStringAttribute ("presetUser"), "1");

    auto fresh = loadOrvane();
    ASSERT_NE (fresh, nullptr);
    host::restoreState (*fresh, saved);

    const auto freshTexts = ownTexts (*fresh);

    for (int i = 0; i < kOwnParameters; ++i)
    {
        const auto& e = expectedParameters()[static_cast<size_t> (i)];
        SCOPED_TRACE (e.id);
        // Guards the test itself: if a parameter had not moved, a matching fresh instance would
        // prove nothing.
        EXPECT_NE (sourceTexts[i], juce::String (e.defaultText)) << "the source did not move off its default";
        EXPECT_EQ (freshTexts[i], sourceTexts[i]);
        // The normalised value must match the requested position within 1e-5. Discrete parameters
        // can pass only because awayFromDefault already chose an exact step for them.
        EXPECT_NEAR (fresh->getParameters()[i]->getValue(), awayFromDefault (i, e), 1.0e-5);
    }

    auto freshXml = savedXml (*fresh);
    ASSERT_NE (freshXml, nullptr);
    EXPECT_EQ (freshXml->getStringAttribute ("presetName"), presetName);
    EXPECT_EQ (freshXml->getStringAttribute ("presetUser"), "1");

    // Compares the XML value written by the fresh instance with the source's, using the same
    // relative tolerance as the defaults test.
    for (const auto& e : expectedParameters())
    {
        auto* before = paramElement (*sourceXml, e.id);
        auto* after = paramElement (*freshXml, e.id);
        ASSERT_TRUE (before != nullptr && after != nullptr) << e.id;
        const double a = before->getDoubleAttribute ("value");
        const double b = after->getDoubleAttribute ("value");
        EXPECT_NEAR (b, a, 1.0e-6 * std::max (1.0, std::abs (a))) << e.id;
    }
}

// Expected results, case by case: user strings 1, 2, -1 and ' 7x' come back as 1, while 0, abc and
// empty come back as 0. An empty name is kept as empty. A missing name becomes Untitled and forces
// the user flag to 0, even though 1 was written.
TEST (SavedState, PresetUserFlagReadsLeadingDigitsAndMissingNameMeansUntitled)
{
    struct Case { const char* name; const char* user; bool hasName; const char* expectName; const char* expectUser; };
    const Case cases[] = {
        { "Mine",  "1",    true,  "Mine",     "1" },
        { "Mine",  "2",    true,  "Mine",     "1" },
        { "Mine",  "-1",   true,  "Mine",     "1" },
        { "Mine",  " 7x",  true,  "Mine",     "1" },
        { "Mine",  "0",    true,  "Mine",     "0" },
        { "Mine",  "abc",  true,  "Mine",     "0" },
        { "Mine",  "",     true,  "Mine",     "0" },
        { "",      "1",    true,  "",         "1" },
        { nullptr, "1",    false, "Untitled", "0" },
    };

    auto instance = loadOrvane();
    ASSERT_NE (instance, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("name ") + (c.hasName ? c.name : "(none)") + ", user \"" + c.user + "\"");
        // One instance serves every case. Each case starts from its current save, always removes
        // presetName, and adds it back only when the case has one, so no name from an earlier case
        // carries over.
        auto xml = savedXml (*instance);
        ASSERT_NE (xml, nullptr);
        xml->removeAttribute ("presetName");
        xml->setAttribute ("presetUser", c.user);

        if (c.hasName)
            xml->setAttribute ("presetName", c.name);

        host::restoreState (*instance, host::hostStateFromPluginXml (*xml));
        auto after = savedXml (*instance);
        ASSERT_NE (after, nullptr);
        EXPECT_EQ (after->getStringAttribute ("presetName"), c.expectName);
        EXPECT_EQ (after->getStringAttribute ("presetUser"), c.expectUser);
    }
}

// A state is a whole description of the sound: a parameter it does not
// mention takes its default rather than keeping the value it had.
TEST (SavedState, ParametersMissingFromAStateTakeTheirDefaults)
{
    auto instance = loadOrvane();
    ASSERT_NE (instance, nullptr);
    moveEveryParameter (*instance);
    const auto moved = ownTexts (*instance);

    auto xml = savedXml (*instance);
    ASSERT_NE (xml, nullptr);
    juce::StringArray dropped;

    // Drops every third parameter, indices 0, 3, ..., 78: 27 elements in all.
    for (int i = 0; i < kOwnParameters; i += 3)
    {
        const juce::String id = expectedParameters()[static_cast<size_t> (i)].id;
        auto* element = paramElement (*xml, id);
        ASSERT_NE (element, nullptr) << id;
        xml->removeChildElement (element, true);
        dropped.add (id);
    }

    // After the restore, the dropped parameters must show their default text and the rest must
    // keep their moved values.
    host::restoreState (*instance, host::hostStateFromPluginXml (*xml));
    const auto restored = ownTexts (*instance);

    for (int i = 0; i < kOwnParameters; ++i)
    {
        const auto& e = expectedParameters()[static_cast<size_t> (i)];
        SCOPED_TRACE (e.id);

        if (dropped.contains (e.id))
            EXPECT_EQ (restored[i], juce::String (e.defaultText));
        else
            EXPECT_EQ (restored[i], moved[i]);
    }
}

// Blobs a host may hand over that the plug-in never wrote: each is ignored
// (parameters and preset as before) and the instance still plays.
TEST (SavedState, EmptyGarbageAndTruncatedBlobsChangeNothing)
{
    auto instance = loadOrvane();
    ASSERT_NE (instance, nullptr);
    host::restoreState (*instance, withPreset (*instance, "Kept", "1"));
    moveEveryParameter (*instance);

    // Takes a valid save apart at two levels, so truncations can be made of the host blob, of the
    // component stream inside it, and of the plug-in's own bytes.
    const auto good = host::saveState (*instance);
    const auto componentStream = host::componentStreamFromHostState (good);
    const auto pluginState = host::pluginStateFromComponentStream (componentStream);
    // More than 64 bytes guarantees that the cuts to 1, 8, half and size - 12 bytes are all
    // strictly shorter than the real state.
    ASSERT_GT (pluginState.getSize(), 64u);
    const auto textsBefore = ownTexts (*instance);

    // The fixed seed makes the 1000 noise bytes the same on every run.
    juce::Random random (2024);
    juce::MemoryBlock noise (1000);

    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = static_cast<char> (random.nextInt (256));

    // The framework's XML-state magic number followed by a length far beyond the data.
    juce::MemoryOutputStream lyingHeader;
    lyingHeader.writeInt (0x21324356);
    // Claims the largest positive 32-bit length while only a few bytes of data follow.
    lyingHeader.writeInt (0x7fffffff);
    lyingHeader.writeString ("<PARAMS>");

    juce::MemoryOutputStream notXml;
    const juce::String text = "this is not xml at all";
    notXml.writeInt (0x21324356);
    // Here the length is honest: the text length plus one for the terminator that writeString
    // adds. Only the XML parsing can reject this blob.
    notXml.writeInt (text.length() + 1);
    notXml.writeString (text);

    // raw wraps plug-in bytes into a host blob; cut keeps the first size bytes of a block.
    auto raw = [] (const juce::MemoryBlock& bytes) { return host::hostStateFromRawPluginBytes (bytes.getData(), bytes.getSize()); };
    auto cut = [] (const juce::MemoryBlock& bytes, size_t size) { return juce::MemoryBlock (bytes.getData(), size); };

    // A well-formed outer XML whose IComponent element holds text that cannot be decoded as
    // base64, stored in the framework's binary XML form.
    juce::XmlElement badBase64 ("VST3PluginState");
    badBase64.createNewChildElement ("IComponent")->addTextElement ("!!!! not base64 ????");
    juce::MemoryBlock badBase64Blob;
    juce::AudioProcessor::copyXmlToBinary (badBase64, badBase64Blob);

    const struct { const char* what; juce::MemoryBlock blob; } cases[] = {
        { "empty host blob",                    {} },
        { "host blob of noise",                 noise },
        { "host blob cut in half",              cut (good, good.getSize() / 2) },
        { "component stream not base64",       badBase64Blob },
        { "empty plug-in state",                raw ({}) },
        { "one byte",                           raw (cut (pluginState, 1)) },
        { "noise",                              raw (noise) },
        { "magic and a length beyond the data", raw (lyingHeader.getMemoryBlock()) },
        { "magic and text that is not XML",     raw (notXml.getMemoryBlock()) },
        { "plug-in state cut to its header",    raw (cut (pluginState, 8)) },
        { "plug-in state cut in half",          raw (cut (pluginState, pluginState.getSize() / 2)) },
        { "plug-in state without its end",      raw (cut (pluginState, pluginState.getSize() - 12)) },
        { "component stream cut in half",       raw (cut (componentStream, componentStream.getSize() / 2)) },
    };

    // All cases run in order on one instance. Each blob must leave the parameters and preset
    // exactly as before, or every later case fails as well.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        host::restoreState (*instance, c.blob);
        EXPECT_EQ (ownTexts (*instance), textsBefore);
        auto xml = savedXml (*instance);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("presetName"), "Kept");
        EXPECT_EQ (xml->getStringAttribute ("presetUser"), "1");
    }

    // Finally, note 72 held for 0.1 s and rendered for 0.2 s must give only finite samples after
    // all the rejected blobs.
    const auto out = play (*instance, host::makeHeldNote (72, 0.0, 0.1), 0.2);
    EXPECT_EQ (host::measure (out).nonFinite, 0);
}

// A host may send a switch any normalised value (0.96 reads as on). After a
// restore the switch must report what the state holds, even when the value
// sent in between (0.66) has the same on/off meaning as the saved one.
TEST (SavedState, SwitchesComeBackExactlyAsSaved)
{
    // A sent value of 0.96 must be saved as exactly 1.0, and 0.494 as exactly 0.0.
    const struct { float sent; float saved; const char* text; } cases[] = {
        { 0.96f,  1.0f, "On" },
        { 0.494f, 0.0f, "Off" },
    };

    auto instance = loadOrvane();
    ASSERT_NE (instance, nullptr);

    for (auto id : { "voice.harmonics", "perf.first_on_note", "out.room", "anat.on" })
    {
        auto* p = parameter (*instance, id);
        ASSERT_NE (p, nullptr);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (id) + " sent " + juce::String (c.sent));
            p->setValueNotifyingHost (c.sent);
            const auto saved = host::saveState (*instance);
            auto xml = host::pluginXmlFromHostState (saved);
            ASSERT_NE (xml, nullptr);
            ASSERT_NE (paramElement (*xml, id), nullptr);
            EXPECT_EQ (paramElement (*xml, id)->getDoubleAttribute ("value"), c.saved);

            // 0.66 reads as on. In the first case it agrees with the saved 1.0, so the restore has
            // to rewrite the stored value itself, not just its on/off meaning.
            p->setValueNotifyingHost (0.66f);
            host::restoreState (*instance, saved);
            // Exact equality: the restored normalised value must be the saved step, not the 0.66
            // written just before.
            EXPECT_EQ (p->getValue(), c.saved);
            EXPECT_EQ (p->getCurrentValueAsText(), c.text);
        }
    }
}

// engine.seed's top value, 2147483647, has no exact float: it must neither
// wrap negative on the way out nor on the way back in.
TEST (SavedState, TopEngineSeedStaysAtTheTop)
{
    const juce::String top = "2147483647";
    auto source = loadOrvane();
    ASSERT_NE (source, nullptr);
    auto* seed = parameter (*source, "engine.seed");
    ASSERT_NE (seed, nullptr);
    // Normalised 1.0 is the top of the range, and its text must be the exact integer.
    seed->setValueNotifyingHost (1.0f);
    EXPECT_EQ (seed->getCurrentValueAsText(), top);

    const auto saved = host::saveState (*source);
    auto xml = host::pluginXmlFromHostState (saved);
    ASSERT_NE (xml, nullptr);
    auto* element = paramElement (*xml, "engine.seed");
    ASSERT_NE (element, nullptr);
    // The written value must not fall below the top, whether by turning negative or by rounding
    // down.
    EXPECT_GE (element->getDoubleAttribute ("value"), 2147483647.0) << element->getStringAttribute ("value");

    // Restored from the plug-in's own save, and from a state holding the exact integer.
    auto crafted = host::pluginXmlFromHostState (saved);
    // A second source: the same state with the seed's value replaced by the exact integer string.
    paramElement (*crafted, "engine.seed")->setAttribute ("value", top);

    // Each blob goes into its own fresh instance, so nothing carried over from the source or the
    // previous blob can make the test pass.
    for (const auto& blob : { saved, host::hostStateFromPluginXml (*crafted) })
    {
        auto fresh = loadOrvane();
        ASSERT_NE (fresh, nullptr);
        host::restoreState (*fresh, blob);
        auto* restored = parameter (*fresh, "engine.seed");
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (restored->getCurrentValueAsText(), top);
        EXPECT_FLOAT_EQ (restored->getValue(), 1.0f);

        auto again = savedXml (*fresh);
        ASSERT_NE (again, nullptr);
        EXPECT_GE (paramElement (*again, "engine.seed")->getDoubleAttribute ("value"), 2147483647.0);

        // Preparation seeds the engines from it.
        const auto out = play (*fresh, host::makeHeldNote (72, 0.0, 0.1), 0.2);
        EXPECT_EQ (host::measure (out).nonFinite, 0);
    }
}

} // namespace
} // namespace orvane::hosttest
