/*
 * Presents the pictures an RtspWorker decodes as a frame source's frames, and chooses between the
 * RTSP and the motion JPEG receiver by the address. The Frame shares the worker's planes and
 * copies no pixels.
 */
#include "platform/media/rtsp_receiver.h"

#include <QString>

#include "platform/media/frame_source.h"

namespace qb::media {

RtspReceiver::RtspReceiver(StreamConfig config, StreamCallbacks callbacks)
    : worker_(std::move(config), std::move(callbacks), DecodeMode::EveryPicture) {}

std::shared_ptr<const Frame> RtspReceiver::NewestFrame() const {
    const std::shared_ptr<const PlanarFrame> picture = worker_.NewestFrame();
    if (!picture)
        return nullptr;
    std::lock_guard lock(mutex_);
    std::shared_ptr<const Frame> made = made_.lock();
    // Callers asking for the same picture share one Frame while somebody holds it. A new sequence,
    // or a Frame already released, makes a new one.
    if (!made || made->sequence != picture->sequence) {
        auto frame = std::make_shared<Frame>();
        frame->decoded = picture;
        frame->size = picture->planes.size;
        frame->sequence = picture->sequence;
        made = std::move(frame);
        made_ = made;
    }
    return made;
}

void RtspReceiver::SetPictureSeen(bool seen) {
    seen_ = seen;
    // The worker starts in EveryPicture, which matches seen_ starting as true.
    worker_.SetDecodeMode(seen ? DecodeMode::EveryPicture : DecodeMode::OnRequest);
}

std::unique_ptr<StreamReceiver> MakeCameraReceiver(StreamConfig config, StreamCallbacks callbacks) {
    if (QString::fromStdString(config.url)
            .startsWith(QLatin1String("rtsp://"), Qt::CaseInsensitive))
        return std::make_unique<RtspReceiver>(std::move(config), std::move(callbacks));
    return MakeMjpegReceiver(std::move(config), std::move(callbacks));
}

} // namespace qb::media
