#pragma once
#include <cstdint>

namespace qb::capture {

// When a camera saves and uploads. There are no timers: every frame event is a
// chance, and a save is due once more seconds than its interval have passed
// since the last scheduled save; an upload follows a save once its own interval
// has passed since the last scheduled upload. A clock set back waits until it
// passes the last time again.
struct CaptureSchedule {
    std::int64_t lastSaveTime = 0; // clock reading of the last scheduled save
    std::int64_t lastFtpTime = 0;  // and of the last scheduled upload

    bool SaveDue(std::int64_t now, std::int32_t interval) const {
        return interval > 0 && now - lastSaveTime > interval;
    }
    bool UploadDue(std::int64_t now, std::int32_t interval) const {
        return interval > 0 && now - lastFtpTime > interval;
    }
};

} // namespace qb::capture
