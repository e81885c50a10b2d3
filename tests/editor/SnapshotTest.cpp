// The still picture of the song: the feed entry it is posed from, and the
// pose that entry gives the page.
#include "FakePlateHost.h"
#include "PlateState.h"
#include "Snapshot.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvane::ui;
using orvane::test::FakePlateHost;

namespace
{
// Entries of 256 samples at 48 kHz: 0.1 s is 19 of them.
constexpr int kTenth = 19;
} // namespace

// Checks that songToPose picks the feed entry a still picture is posed from, and that
// poseSingingFromFeed applies it to a PlatePage. Each case fills a FakePlateHost feed oldest
// first. The expected pose is the loudest in-range entry of about the last half second (some 95
// entries), else the newest sung entry, else nothing.
TEST(SnapshotPose, TheLoudestSongOfTheLastHalfSecondElseTheNewest)
{
    struct Case
    {
        const char* what;
        std::function<void(FakePlateHost&)> sing; // oldest first
        bool posed;
        float hz, amp;
    };
    const Case cases[] = {
        { "a loud phrase, then its quiet tail",
          [](FakePlateHost& h) {
              h.sing(4000.0f, 0.4f, 256, 3 * kTenth);
              h.sing(3000.0f, 0.01f, 256, kTenth);
          },
          true, 4000.0f, 0.4f },
        { "the loudest entry among quieter ones on both sides",
          [](FakePlateHost& h) {
              h.sing(2500.0f, 0.1f, 256, kTenth);
              h.sing(5000.0f, 0.3f, 256, 1);
              h.sing(2500.0f, 0.1f, 256, kTenth);
          },
          true, 5000.0f, 0.3f },
        { "a louder phrase before the half second does not count",
          [](FakePlateHost& h) {
              // The last 95 entries are all 57 at 3000 Hz and the newest 38 at 3500 Hz. The 0.5
              // phrase ends 114 entries back, outside the window, so 3500 Hz at 0.05 wins.
              h.sing(4000.0f, 0.5f, 256, 3 * kTenth);
              h.sing(3500.0f, 0.05f, 256, 3 * kTenth);
              h.sing(3000.0f, 0.02f, 256, 3 * kTenth);
          },
          true, 3500.0f, 0.05f },
        { "loud sounds off the pen's scale are no song",
          [](FakePlateHost& h) {
              h.sing(3000.0f, 0.05f, 256, kTenth);
              // Both 0.6 entries are louder but lie outside the accepted pitch range, so the quiet
              // 3000 Hz entry is the only candidate.
              h.sing(15000.0f, 0.6f, 256, kTenth);
              h.sing(500.0f, 0.6f, 256, kTenth);
          },
          true, 3000.0f, 0.05f },
        { "song that ended before the half second: its newest entry",
          [](FakePlateHost& h) {
              h.sing(4000.0f, 0.4f, 256, kTenth);
              h.sing(3000.0f, 0.1f, 256, kTenth);
              // The 190 silent entries fill the whole window, so the newest sung entry, 3000 Hz at
              // 0.1, is posed instead.
              h.sing(0.0f, 0.0f, 256, 10 * kTenth);
          },
          true, 3000.0f, 0.1f },
        { "no song at all", [](FakePlateHost& h) { h.sing(0.0f, 0.0f, 256, 10); }, false, 0.0f, 0.0f },
        { "an empty feed", [](FakePlateHost&) {}, false, 0.0f, 0.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakePlateHost host;
        c.sing(host);
        const auto song = songToPose(host.feed);
        // A presence mismatch ends the test here, before an empty optional could be dereferenced.
        ASSERT_EQ(song.has_value(), c.posed);
        if (!c.posed)
            continue;
        EXPECT_EQ(song->hz, c.hz);
        EXPECT_EQ(song->amp, c.amp);
    }
}

TEST(SnapshotPose, ThePlateSingsWithThePhraseNotItsTail)
{
    FakePlateHost host;
    host.sing(4000.0f, 0.4f, 256, 3 * kTenth);
    host.sing(3000.0f, 0.01f, 256, kTenth);
    PlatePage page(host);
    ASSERT_TRUE(poseSingingFromFeed(page));
    const auto& s = page.state();
    EXPECT_EQ(s.ringHz, 4000.0);
    // Loudness is expected to be 1.7 times the posed amplitude, so a pose taken from the 0.01 tail
    // would fail here.
    EXPECT_NEAR(s.loudness, 1.7 * 0.4, 1e-6);
    EXPECT_EQ(s.singEnv, 1.0);
}
