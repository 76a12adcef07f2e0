#pragma once
#include <cstdint>

namespace qb::core {

// Wall-clock seconds since 1970 (the C library's time), behind a seam so that
// the scheduler and file naming can be tested with a set clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t Now() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t Now() const override;
};

// A clock that tests set and advance by hand.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t start = 0) : seconds_(start) {}
    std::int64_t Now() const override { return seconds_; }
    void Set(std::int64_t value) { seconds_ = value; }
    void Advance(std::int64_t delta) { seconds_ += delta; }

private:
    std::int64_t seconds_;
};

} // namespace qb::core
