/*
 * Compares the peaks at the start and end of a run, so that a passing swing in between does not
 * count as growth. Readings from the warm-up are dropped, the rest are split into thirds by count,
 * and the last third's peak is held against a limit derived from the first's. The samples must
 * already be in time order, since nothing sorts them.
 */
#include "tools/soak/growth_rule.h"

#include <algorithm>
#include <functional>

namespace qb::soak {
namespace {

using Reading = std::function<double(const ResourceSample&)>;

// Covers from up to but not including to. The first element is read unconditionally, so the range
// must not be empty.
double MaxOf(const std::vector<ResourceSample>& samples, std::size_t from, std::size_t to,
             const Reading& reading) {
    double most = reading(samples[from]);
    for (std::size_t i = from + 1; i < to; ++i)
        most = std::max(most, reading(samples[i]));
    return most;
}

} // namespace

GrowthVerdict JudgeGrowth(const std::vector<ResourceSample>& samples, const GrowthLimits& limits) {
    GrowthVerdict verdict;
    std::vector<ResourceSample> settled;
    for (const ResourceSample& s : samples)
        if (s.minute >= limits.warmupMinutes)
            settled.push_back(s);
    // With fewer than three, a third would be zero readings and MaxOf would get an empty range.
    // The verdict then has judged false while ok() is true, so a caller has to look at both.
    if (settled.size() < 3)
        return verdict;
    verdict.judged = true;
    // The remainder falls to the middle: eight readings give third = 2 and lastFrom = 6, so
    // readings 0 and 1 are compared with 6 and 7.
    const std::size_t third = settled.size() / 3;
    const std::size_t lastFrom = settled.size() - third;

    struct Resource {
        const char* name;
        const char* unit;
        Reading reading;
        std::function<double(double)> limit;
        int decimals;
    };
    // Memory may grow by a fraction, the counts by a fixed number: with the default limits 200 MiB
    // allows about 220, and 12 descriptors allow 16.
    const Resource resources[] = {
        {"RSS", " MiB", [](const ResourceSample& s) { return s.rssMiB; },
         [&](double first) { return first * (1 + limits.rssFraction); }, 1},
        {"fds", "", [](const ResourceSample& s) { return double(s.fds); },
         [&](double first) { return first + limits.fds; }, 0},
        {"threads", "", [](const ResourceSample& s) { return double(s.threads); },
         [&](double first) { return first + limits.threads; }, 0},
    };
    for (const Resource& r : resources) {
        const double first = MaxOf(settled, 0, third, r.reading);
        const double last = MaxOf(settled, lastFrom, settled.size(), r.reading);
        const double limit = r.limit(first);
        const QString line =
            QStringLiteral("%1: first third max %2%5, last third max %3%5, limit %4%5")
                .arg(QLatin1String(r.name))
                .arg(first, 0, 'f', r.decimals)
                .arg(last, 0, 'f', r.decimals)
                .arg(limit, 0, 'f', r.decimals)
                .arg(QLatin1String(r.unit));
        verdict.details << line;
        // Reaching the limit exactly still passes. Unrounded values are compared, so a line listed
        // here can show two equal figures.
        if (last > limit)
            verdict.exceeded << line;
    }
    return verdict;
}

} // namespace qb::soak
