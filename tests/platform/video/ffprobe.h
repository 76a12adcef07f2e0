/*
 * Runs the external ffprobe program on a film and turns its JSON report into a struct that tests
 * can compare field by field.
 */
#pragma once
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace qb::test {

// What ffprobe reads in a film's first video stream, frames counted by decoding.
struct FilmProbe {
    QString codec;
    QString frameRate; // "25/1"
    int width = 0;
    int height = 0;
    int frames = 0;
    // Set only when ffprobe did not finish in time with exit code 0, and then the fields above
    // keep their defaults.
    QString error;
};

inline FilmProbe ProbeFilm(const QString& path) {
    QProcess ffprobe;
    ffprobe.start("ffprobe",
                  {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                   "stream=codec_name,width,height,r_frame_rate,nb_read_frames", "-of", "json",
                   path});
    FilmProbe probe;
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0) {
        // A program that could not be started has written nothing to stderr, so the process's own
        // error text is added.
        probe.error = "ffprobe failed: " + QString::fromLocal8Bit(ffprobe.readAllStandardError()) +
                      ffprobe.errorString();
        return probe;
    }
    const QJsonObject stream =
        QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object()["streams"][0].toObject();
    probe.codec = stream["codec_name"].toString();
    probe.frameRate = stream["r_frame_rate"].toString();
    probe.width = stream["width"].toInt();
    probe.height = stream["height"].toInt();
    // ffprobe writes this count as a JSON string, and toInt() directly on a string value would
    // give 0.
    probe.frames = stream["nb_read_frames"].toString().toInt();
    return probe;
}

} // namespace qb::test
