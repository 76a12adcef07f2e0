#pragma once
#include "platform/media/jpeg_decoder.h"
#include "platform/media/libav_handles.h"

namespace qb::media {

// Turns decoded video pictures into the planes the rest of the program takes:
// full-range (JFIF) YCbCr at 4:2:0, a luma plane of the picture's size rounded
// up to even sides and two chroma planes of half that size, one buffer kept
// from picture to picture. 8-bit 4:2:0 pictures, what cameras send, are copied
// (limited range stretched on the way); any other layout goes through
// libswscale. One converter per thread.
class FramePlanes {
public:
    // False for a picture of no size or one the scaler cannot take.
    bool Convert(const AVFrame& frame, YcbcrPlanes& planes);

private:
    struct ScalerInput {
        int width = 0;
        int height = 0;
        int format = -1;
        bool fullRange = false;
        bool operator==(const ScalerInput&) const = default;
    };
    bool PrepareScaler(const AVFrame& frame);

    libav::Scaler scaler_;
    ScalerInput scalerInput_;
};

} // namespace qb::media
