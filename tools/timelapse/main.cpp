// quillbeam-timelapse: makes an H.264 film (MP4) from JPEG stills, by hand.
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <unistd.h>

#include "platform/video/make_film.h"
#include "settings/retention_settings.h"

namespace {

// A script can tell a mistake on the command line (2) from a run that found no stills or made no
// film (1).
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "Usage: quillbeam-timelapse [--fps N] -o OUT.mp4 PATH...\n"
    "\n"
    "Makes an H.264 film in MP4 of the JPEG stills, one frame each, in the order\n"
    "given; a folder stands for its .jpg files in name order. The first still sets\n"
    "the film's size and stills of another size are scaled to it; a still that\n"
    "cannot be read is skipped and counted.\n"
    "\n"
    "--fps N   frames a second (1 to 120, default 25)\n"
    "-o FILE   the film to write (replaced when it exists)\n";

void PrintError(const QString& message) {
    std::fprintf(stderr, "quillbeam-timelapse: %s\n", message.toLocal8Bit().constData());
}

// Returns the exit code so that main can report a problem and leave in one statement.
int Usage(const QString& problem) {
    PrintError(problem);
    std::fputs(kUsageText, stderr);
    return kUsage;
}

// Applied only to names found in a folder; a file named on the command line is taken whatever its
// ending.
bool IsStillName(const QString& name) {
    return name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
}

} // namespace

// Reads all arguments first, then expands folders into one list of stills, then makes the film, so
// a usage mistake is reported before any folder is read.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();

    qb::video::FilmFormat format;
    QString out;
    QStringList paths;
    // Options and paths may be mixed, and a later -o or --fps replaces an earlier one. Arguments
    // count in order: "--fps 0 --help" stops at the bad rate and never reaches the help.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kUsageText, stdout);
            return kOk;
        }
        if (arg == QLatin1String("--fps") || arg == QLatin1String("-o")) {
            if (i + 1 >= args.size())
                return Usage(QStringLiteral("%1 needs a value").arg(arg));
            // Moving i on here keeps the value from being read as an argument of its own, so a
            // value may start with a dash.
            const QString value = args[++i];
            if (arg == QLatin1String("-o")) {
                out = value;
                continue;
            }
            bool number = false;
            format.fps = value.toInt(&number);
            if (!number || format.fps < 1 ||
                format.fps > qb::settings::RetentionSettings::kMaxTimeLapseFps)
                return Usage(QStringLiteral("--fps takes a whole number from 1 to 120"));
        } else if (arg.startsWith(u'-') && arg != QLatin1String("-")) {
            // A lone "-" does not come here; it is kept as a path.
            return Usage(QStringLiteral("unknown option %1").arg(arg));
        } else {
            paths.append(arg);
        }
    }
    if (out.isEmpty())
        return Usage(QStringLiteral("no film named (-o OUT.mp4)"));
    if (paths.isEmpty())
        return Usage(QStringLiteral("no stills named"));

    std::vector<QString> stills;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // A path that does not exist is kept as well, and reading it is left to MakeFilm.
        if (!info.isDir()) {
            stills.push_back(path);
            continue;
        }
        const QDir folder(path);
        // Subfolders are not entered. The order is by character, not by number: "img10.jpg" comes
        // before "img2.jpg", so numbered stills need leading zeros.
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
            if (IsStillName(name))
                stills.push_back(folder.filePath(name));
        }
    }
    if (stills.empty()) {
        PrintError(QStringLiteral("no .jpg files in %1").arg(paths.join(QStringLiteral(", "))));
        return kFailed;
    }

    // With stderr sent to a file or pipe the progress line is left out, but skipped stills are
    // still reported.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    int skippedSoFar = 0;
    const auto progress = [&](int done, int total) {
        // One line, written over: a few hundred updates, not one per still.
        if (terminal && (done == total || done % 25 == 0)) {
            std::fprintf(stderr, "\rstill %d of %d, %d skipped", done, total, skippedSoFar);
            std::fflush(stderr);
        }
    };
    const auto skipped = [&](const QString& path, const QString& why) {
        // Shared by reference with the progress callback, which shows the running count; the
        // summary takes its count from the result.
        ++skippedSoFar;
        // Leaves the progress line first, so that the message does not run on from it.
        if (terminal)
            std::fputs("\n", stderr);
        PrintError(QStringLiteral("skipped %1: %2").arg(path, why));
    };
    const qb::video::FilmResult result =
        qb::video::MakeFilm(stills, out, format, progress, skipped);
    if (terminal)
        std::fputs("\n", stderr);
    if (!result.Ok()) {
        PrintError(QStringLiteral("%1 was not made: %2").arg(out, *result.failure));
        return kFailed;
    }
    std::printf("%s: %d frames at %d fps, %dx%d; %d skipped\n", QFile::encodeName(out).constData(),
                result.frames, format.fps, result.size.width, result.size.height, result.skipped);
    return kOk;
}
