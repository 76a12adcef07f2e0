#pragma once
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "platform/video/film_writer.h"

namespace qb::video {

struct FilmResult {
    int frames = 0;
    int skipped = 0;                // stills that could not be read or decoded
    media::PixelSize size;          // of the film
    std::optional<QString> failure; // the film was not made, and why
    bool Ok() const { return !failure.has_value(); }
};

// After each still: how many were taken so far (encoded or skipped) of how many.
using FilmProgress = std::function<void(int done, int total)>;
// A skipped still: its path and why.
using SkippedStill = std::function<void(const QString& path, const QString& why)>;

// Makes the film at `out` from the stills in the order given, reading one at
// a time. It is written under a temporary name beside `out` and renamed into
// place only when whole, so a film cut short never stands under its name. A
// still that cannot be read is skipped; with no still readable, no film is
// made. `cancel` (may be null) ends the work at the next still.
FilmResult MakeFilm(const std::vector<QString>& stills, const QString& out,
                    const FilmFormat& format, const FilmProgress& progress = {},
                    const SkippedStill& skipped = {}, const std::atomic<bool>* cancel = nullptr);

} // namespace qb::video
