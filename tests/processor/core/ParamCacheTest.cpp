/*
 * Checks the processor's parameter cache. Every table row has a raw value pointer, and non-finite
 * stored values read back as each row's default. Integer and choice reads clamp and round, and the
 * anatomy parameters reflect their defaults and live changes. The tests write the raw atomics
 * directly to reach values no host could send, and they read back through getParamCache() or
 * anatomyParams(). The last test runs prepareToPlay on a second thread while this thread keeps
 * reading, to show that the table the editor reads stays whole across preparation.
 */
#include "ProcessorFixture.h"

#include <atomic>
#include <limits>
#include <thread>

using ParamCacheTest = ProcessorFixture;
namespace row = fenwip::row;

TEST_F(ParamCacheTest, EveryRowHasAPointer)
{
    for (int k = 0; k < fenwip::kNumParams; ++k)
        EXPECT_NE(processor->rawParam(k), nullptr) << k;
}

TEST_F(ParamCacheTest, NonFiniteValuesReadAsTheDefault)
{
    const auto& cache = processor->getParamCache();
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        processor->rawParam(row::kOutMasterDb)->store(bad);
        // -6, 4 and on are the expected defaults of these three rows, and the cache gives them in
        // place of NaN or infinity.
        EXPECT_EQ(cache.value(row::kOutMasterDb), -6.0f);
        processor->rawParam(row::kPerfPolyphony)->store(bad);
        EXPECT_EQ(cache.integer(row::kPerfPolyphony), 4);
        processor->rawParam(row::kAnatOn)->store(bad);
        EXPECT_TRUE(cache.isOn(row::kAnatOn));
    }
}

TEST_F(ParamCacheTest, SeedAtTheTopOfItsRangeReadsPositive)
{
    setPlain("engine.seed", 2147483647.0f);
    EXPECT_EQ(processor->rawParam(row::kEngineSeed)->load(), 2147483648.0f); // the float store rounds up
    EXPECT_EQ(param("engine.seed").getCurrentValueAsText(), "2147483647");
    EXPECT_EQ(param("engine.seed").getValue(), 1.0f);
    setPlain("engine.seed", 123456789.0f);
    // Floats between 2^26 and 2^27 are spaced 8 apart, so 123456789 is held only to within 8, and
    // the tolerance allows for that.
    EXPECT_NEAR((double) processor->getParamCache().integer(row::kEngineSeed), 123456789.0, 8.0);
    setPlain("engine.seed", 2147483647.0f);
    // The stored float is 2147483648, one past the int range, so integer() must clamp to
    // 2147483647 rather than convert it directly.
    EXPECT_EQ(processor->getParamCache().integer(row::kEngineSeed), 2147483647);
}

TEST_F(ParamCacheTest, ChoiceIndicesAndOversamplingFactors)
{
    const auto& cache = processor->getParamCache();
    const std::pair<float, int> factors[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 4, 8 } };
    for (const auto& [index, factor] : factors)
    {
        setPlain("engine.oversampling", index);
        EXPECT_EQ(cache.oversamplingFactor(), factor) << index;
    }
    // Raw indices outside 0 to count-1 clamp to the nearest end: with three choices, 7 gives 2 and
    // -3 gives 0.
    processor->rawParam(row::kPerfOrder)->store(7.0f);
    EXPECT_EQ(cache.choiceIndex(row::kPerfOrder, 3), 2);
    processor->rawParam(row::kPerfOrder)->store(-3.0f);
    EXPECT_EQ(cache.choiceIndex(row::kPerfOrder, 3), 0);
    processor->rawParam(row::kPerfOrder)->store(0.5f); // ties to even
    EXPECT_EQ(cache.choiceIndex(row::kPerfOrder, 3), 0);
    processor->rawParam(row::kPerfOrder)->store(1.5f);
    EXPECT_EQ(cache.choiceIndex(row::kPerfOrder, 3), 2);
    // An index past the five listed choices yields factor 0, the same as index 0.
    processor->rawParam(row::kEngineOversampling)->store(6.0f);
    EXPECT_EQ(cache.oversamplingFactor(), 0);
}

TEST_F(ParamCacheTest, AnatomyParamsDefaultsAndLiveValues)
{
    auto p = processor->anatomyParams();
    // Expected defaults, in the same order as the actual array below.
    const double expected[] = { 1, 33, 1, 8, 0.5, 0, 1, 0, 0, 0, 0 };
    const double actual[] = { p.size, p.trachea_mm, p.pouch, p.beak_mm, p.gape, p.lips,
                              p.tuning, p.twin_st, p.buzz, p.tremor, p.breath };
    for (int i = 0; i < 11; ++i)
        EXPECT_DOUBLE_EQ(actual[i], expected[i]) << i;
    setPlain("anat.beak_mm", 12.0f);
    EXPECT_NEAR(processor->anatomyParams().beak_mm, 12.0, 1.0e-5);
}

TEST_F(ParamCacheTest, APreparationLeavesTheTableThatTheEditorReads)
{
    // A host may prepare on a thread of its own while the editor's tick reads
    // the anatomy through the table on the message thread.
    setPlain("anat.beak_mm", 12.0f);
    std::atomic<bool> prepared { false };
    std::thread host([this, &prepared] {
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
            processor->prepareToPlay(rate, 512);
        prepared = true;
    });
    long reads = 0, wrong = 0;
    while (!prepared)
    {
        // Any read that differs from the 12 set above counts as wrong, so a preparation must never
        // expose a rebuilt or default table.
        wrong += std::abs(processor->anatomyParams().beak_mm - 12.0) < 1.0e-5 ? 0 : 1;
        ++reads;
    }
    host.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(wrong, 0);
    // After preparing, each cached pointer must still be the one the parameter tree hands out for
    // that row's ID, so that host writes keep reaching the cache.
    for (int k = 0; k < fenwip::kNumParams; ++k)
        EXPECT_EQ(processor->rawParam(k), processor->getParameterTree().getRawParameterValue(
                                              juce::String(std::string(fenwip::kParamTable[(size_t) k].id))))
            << k;
    processor->releaseResources();
}
