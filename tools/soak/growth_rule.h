#pragma once
#include <vector>

#include <QStringList>

namespace qb::soak {

// One reading of the process's resources during a run.
struct ResourceSample {
    double minute = 0; // since the cameras were opened
    double rssMiB = 0;
    int fds = 0;
    int threads = 0;
};

// How much may grow. Readings before the warm-up are left out; of the rest, the
// largest reading of the last third may exceed the largest of the first third
// by at most these.
struct GrowthLimits {
    double warmupMinutes = 2;
    double rssFraction = 0.10;
    int fds = 4;
    int threads = 2;
};

struct GrowthVerdict {
    bool judged = false;  // false: fewer than three readings after the warm-up
    QStringList details;  // one line per resource: first third, last third, limit
    QStringList exceeded; // the lines of the resources that grew past their limit
    bool Ok() const { return exceeded.isEmpty(); }
};

GrowthVerdict JudgeGrowth(const std::vector<ResourceSample>& samples,
                          const GrowthLimits& limits = {});

} // namespace qb::soak
