/*
 * Checks that kParamTable agrees with its named row constants and with the paramRow id lookup.
 */
#include "ParamTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using fenwip::kParamTable;

TEST(ParamTable, RowsAreIndexedInOrderWithUniqueIdsAndSaneRanges)
{
    std::set<std::string_view> ids;
    for (size_t k = 0; k < kParamTable.size(); ++k)
    {
        const auto& row = kParamTable[k];
        SCOPED_TRACE(std::string(row.id));
        // A row's index field must equal its position, since paramRow and the row constants
        // address the table by position.
        EXPECT_EQ(row.index, (std::int64_t) k);
        // insert reports false for an id already seen, which catches duplicates.
        EXPECT_TRUE(ids.insert(row.id).second);
        EXPECT_LE(row.min, row.max);
        EXPECT_GE(row.defaultValue, row.min);
        EXPECT_LE(row.defaultValue, row.max);
        EXPECT_GT(row.skew, 0.0);
        EXPECT_EQ(fenwip::paramRow(row.id), (int) k);
    }
}

TEST(ParamTable, NamedRowsMatchTheirIds)
{
    struct Case { int row; const char* id; };
    const Case cases[] = {
        { fenwip::row::kRespPressure, "resp.pressure" },
        { fenwip::row::kSrcLBeta, "src.L.beta" },
        { fenwip::row::kOutMasterDb, "out.master_db" },
        { fenwip::row::kPerfPolyphony, "perf.polyphony" },
        { fenwip::row::kEngineSeed, "engine.seed" },
        { fenwip::row::kVoiceType, "voice.type" },
        { fenwip::row::kAnatOn, "anat.on" },
        { fenwip::row::kAnatBreath, "anat.breath" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(kParamTable[(size_t) c.row].id, c.id);
    // An unknown id yields -1.
    EXPECT_EQ(fenwip::paramRow("no.such"), -1);
    // paramRow is usable at compile time, so a row position can be checked in a static_assert.
    static_assert(fenwip::paramRow("anat.breath") == 78);
}

TEST(ParamTable, SharedNameAndSkewedRows)
{
    // Rows 51 and 68 share a display name even though their ids differ.
    EXPECT_EQ(kParamTable[51].name, "Body size");
    EXPECT_EQ(kParamTable[68].name, "Body size");
    for (int k : { 18, 32, 51, 54 })
        EXPECT_EQ(kParamTable[(size_t) k].skew, 0.5) << kParamTable[(size_t) k].id;
    // The maximum is exactly the largest 32-bit signed integer.
    EXPECT_EQ(kParamTable[53].max, 2147483647.0);
}
