#include <gtest/gtest.h>

#include "tools/soak/growth_rule.h"

namespace qb::soak {
namespace {

// Readings at minutes 0..n-1, every one as given by `at`.
template <class F> std::vector<ResourceSample> Readings(int n, F at) {
    std::vector<ResourceSample> samples;
    for (int m = 0; m < n; ++m)
        samples.push_back(at(m));
    return samples;
}

ResourceSample Flat(int m) {
    return {double(m), 100.0, 20, 10};
}

TEST(GrowthRule, WarmUpReadingsAndTooShortRunsAreNotJudged) {
    // Minutes 0 and 1 fall in the warm-up, however large they are.
    auto samples = Readings(4, [](int m) {
        ResourceSample s = Flat(m);
        if (m < 2)
            s.rssMiB = 5.0;
        return s;
    });
    EXPECT_FALSE(JudgeGrowth(samples).judged) << "two readings after the warm-up";
    samples.push_back(Flat(4));
    const GrowthVerdict verdict = JudgeGrowth(samples);
    EXPECT_TRUE(verdict.judged);
    EXPECT_TRUE(verdict.Ok());
    EXPECT_EQ(verdict.details.size(), 3);
}

TEST(GrowthRule, LastThirdAgainstFirstThirdWithEachTolerance) {
    struct Case {
        const char* name;
        double rss; // last third's reading; the first third holds 100 MiB, 20 fds, 10 threads
        int fds;
        int threads;
        QString exceeded; // the resource that grew too much, or empty
    } cases[] = {
        {"steady", 100.0, 20, 10, ""},
        {"rss within 10 %", 110.0, 20, 10, ""},
        {"rss past 10 %", 110.2, 20, 10, "RSS"},
        {"four more fds", 100.0, 24, 10, ""},
        {"five more fds", 100.0, 25, 10, "fds"},
        {"two more threads", 100.0, 20, 12, ""},
        {"three more threads", 100.0, 20, 13, "threads"},
        {"shrinking", 80.0, 15, 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Minutes 2..31 after the warm-up: thirds of ten readings.
        const auto samples = Readings(32, [&](int m) {
            return m < 22 ? Flat(m) : ResourceSample{double(m), c.rss, c.fds, c.threads};
        });
        const GrowthVerdict verdict = JudgeGrowth(samples);
        ASSERT_TRUE(verdict.judged);
        if (c.exceeded.isEmpty()) {
            EXPECT_TRUE(verdict.Ok()) << verdict.exceeded.join("; ").toStdString();
        } else {
            ASSERT_EQ(verdict.exceeded.size(), 1);
            EXPECT_TRUE(verdict.exceeded[0].startsWith(c.exceeded))
                << verdict.exceeded[0].toStdString();
        }
    }
}

TEST(GrowthRule, ThePeaksOfEachThirdAreCompared) {
    // A brief peak early covers a later plateau below it; a peak late is growth.
    auto early = Readings(32, Flat);
    early[3].rssMiB = 130.0;
    for (int m = 22; m < 32; ++m)
        early[m].rssMiB = 125.0;
    EXPECT_TRUE(JudgeGrowth(early).Ok());

    auto late = Readings(32, Flat);
    late[31].fds = 30;
    EXPECT_FALSE(JudgeGrowth(late).Ok());

    // The middle third is neither: a hump that went away is no growth.
    auto hump = Readings(32, Flat);
    for (int m = 13; m < 20; ++m)
        hump[m].threads = 40;
    EXPECT_TRUE(JudgeGrowth(hump).Ok());
}

} // namespace
} // namespace qb::soak
