#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

#include "platform/media/jpeg_decoder.h"

namespace qb::video {

// How a film is encoded: H.264 (libx264) in MP4, the encoder's default
// quality (CRF 23) at the given preset, full-range 4:2:0 as JPEG stills are.
struct FilmFormat {
    int fps = 25;
    const char* preset = "veryfast";
};

// Writes an H.264 film in MP4 from JPEG stills, one at a time, so its memory
// does not grow with the number of stills. The first still that decodes sets
// the film's size (rounded down to even numbers, as 4:2:0 needs); a still of
// another size is scaled to it. Not shared between threads.
class FilmWriter {
public:
    FilmWriter();
    ~FilmWriter();
    FilmWriter(const FilmWriter&) = delete;
    FilmWriter& operator=(const FilmWriter&) = delete;

    // Where the film goes; nothing is written before the first still.
    void Begin(const QString& path, const FilmFormat& format);
    // Adds one still (the bytes of a JPEG file). Why it was skipped when it
    // does not decode; the film's own failures end it (see Failure()).
    std::optional<QString> AddJpeg(const std::uint8_t* jpeg, std::size_t size);
    // Drains the encoder and completes the file; why not, if it failed.
    std::optional<QString> Finish();

    int Frames() const { return frames_; }
    media::PixelSize Size() const { return size_; }
    // The first failure of the film itself (the encoder, the file); empty while it goes well.
    const QString& Failure() const { return failure_; }

private:
    struct Av;
    bool Open(media::PixelSize size);
    bool Encode(bool flush);
    bool Fail(const QString& what, int averror);
    std::optional<QString> Ended(const QString& what, int averror);

    std::unique_ptr<Av> av_;
    // Made anew after a still that fails: a TurboJPEG handle that met a
    // header cut short refuses every later picture.
    std::unique_ptr<media::JpegDecoder> decoder_;
    media::YcbcrPlanes planes_;
    QString path_;
    FilmFormat format_;
    media::PixelSize size_;
    int frames_ = 0;
    QString failure_;
};

} // namespace qb::video
