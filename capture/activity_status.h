#pragma once
#include <QString>

namespace qb::capture {

// What a camera last did, as its live view tells it: the last save and the last
// upload, each with its local time ("saved 14:02:05 door.jpg", "upload failed
// 14:02:07: cannot log in - 530 Login incorrect."). Never on a saved image.
struct ActivityStatus {
    QString notice; // what the user should know first (passwords that are not kept)
    QString save;
    QString upload;

    // All on one line, the notice first; empty before the camera did anything.
    QString Line() const;
    bool operator==(const ActivityStatus&) const = default;
};

} // namespace qb::capture
