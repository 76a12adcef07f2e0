#pragma once
#include <cstdint>

namespace qb::settings {

// How long a camera keeps its images, and whether its days become films.
// The defaults keep everything and make no film, as a camera stored before
// these values existed always did.
struct RetentionSettings {
    std::int32_t keepDays = 0;       // 0: no limit of age
    std::int32_t keepMegabytes = 0;  // 0: no limit of size
    std::int32_t keepRemoteDays = 0; // 0: uploaded images stay on the server
    std::int32_t timeLapse = 0;      // 1: each day's stills become a film after midnight
    std::int32_t timeLapseFps = kDefaultTimeLapseFps;

    static constexpr std::int32_t kDefaultTimeLapseFps = 25;
    static constexpr std::int32_t kMaxTimeLapseFps = 120;

    // The frame rate a film is made at: the stored one where it makes sense.
    std::int32_t FilmFps() const {
        return timeLapseFps >= 1 && timeLapseFps <= kMaxTimeLapseFps ? timeLapseFps
                                                                     : kDefaultTimeLapseFps;
    }

    bool operator==(const RetentionSettings&) const = default;
};

} // namespace qb::settings
