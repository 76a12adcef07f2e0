#pragma once
#include <vector>

#include <gmock/gmock.h>

#include "capture/ftp_uploader.h"

namespace qb::test {

// Every outcome of the uploaders it watches, in the order they ended.
struct UploadOutcomes {
    void Watch(capture::FtpUploader& uploader) {
        QObject::connect(&uploader, &capture::FtpUploader::uploadFinished,
                         [this](const capture::UploadOutcome& outcome) { all.push_back(outcome); });
    }
    std::vector<capture::UploadOutcome> all;
};

inline auto Ended(capture::UploadOutcome::Result result) {
    return ::testing::Field(&capture::UploadOutcome::result, result);
}

} // namespace qb::test
