#pragma once
#include <cstdint>

#include <QString>

#include "platform/ftp/target.h"

namespace qb::capture {

// What a live view asks of its camera's action panel.
class ActionPanel {
public:
    virtual ~ActionPanel() = default;
    // Seconds between scheduled saves and uploads, from the panel's fields as last read.
    virtual std::int32_t GetSaveInterval() const = 0;
    virtual std::int32_t GetFtpInterval() const = 0;
    // Reads the panel's controls, then the full path of the next image; the bare
    // file name goes into `bareName` (left alone when no name is made).
    virtual QString MakeOutputFileName(QString& bareName) = 0;
    virtual ftp::Target GetFtpTarget() const = 0;
    // The live view is going: forget it.
    virtual void ClearLiveView() = 0;
    // The panel's Cancel command: store the settings and close.
    virtual void CloseFromLiveView() = 0;
};

} // namespace qb::capture
