#pragma once
#include <atomic>

#include "capture/upload.h"
#include "retention/remote_deletes.h"

namespace qb::capture {

// Deletes the job's names from its server ("Delete uploaded images after N
// days"), logged in as an upload would be and bounded as one is (the
// session's time-outs). Each name deleted, or found gone already, is one log
// line and comes back in `gone`; what the server refuses stays for a later
// try and is counted, with the first reason. Never a box: the caller logs the
// failure once per server (retention::CameraRetention::OnRemoteDeletes).
// Blocks: run it in the upload worker, after or between uploads.
retention::RemoteDeleteOutcome RunRemoteDeletes(const retention::RemoteDeleteJob& job,
                                                const SessionOpener& openSession,
                                                const std::atomic<bool>* cancel);

} // namespace qb::capture
