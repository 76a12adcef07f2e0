/*
 * Turns the command line into a TestcamOptions value, or into a message saying what is wrong. Qt's
 * parser splits the arguments, then each value is checked in turn and the first mistake ends the
 * work. The error string has two uses: it holds the message when nullopt is returned, and the
 * usage text when the result has help set. Nothing is printed here, and the exit code is left to
 * the caller.
 */
#include "tools/testcam/testcam_options.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace qb::testcam {

namespace {

// Both limits are inclusive. Text that is no number or overflows an int fails like one out of
// range, and out is written only on success, so a failed call leaves the old value in place.
bool ToInt(const QString& text, int low, int high, int& out) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return false;
    out = value;
    return true;
}

} // namespace

std::optional<TestcamOptions> ParseTestcamOptions(const QStringList& arguments,
                                                  std::string& error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A simulated network camera: motion JPEG over HTTP at "
                       "/axis-cgi/mjpg/video.cgi and /mjpg/video.mjpg, one JPEG picture at "
                       "/axis-cgi/jpg/image.cgi, /snapshot.jpg and /cgi-bin/snapshot.cgi."));
    parser.addHelpOption();
    // The defaults given to the parser are the ones that count for bind, port, size and fps:
    // value() returns them when an option is absent, and they overwrite the initialisers in
    // TestcamOptions. Change both together.
    const QCommandLineOption bind(QStringLiteral("bind"), QStringLiteral("Address to listen on."),
                                  QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port to listen on; 0 picks a free one."),
                                  QStringLiteral("port"), QStringLiteral("8080"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Frame size."),
                                  QStringLiteral("WxH"), QStringLiteral("640x480"));
    const QCommandLineOption fps(QStringLiteral("fps"), QStringLiteral("Frames per second."),
                                 QStringLiteral("n"), QStringLiteral("15"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Require this user."),
                                  QStringLiteral("name"));
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("The user's password."),
                                      QStringLiteral("password"));
    const QCommandLineOption auth(QStringLiteral("auth"),
                                  QStringLiteral("Login scheme: basic or digest."),
                                  QStringLiteral("scheme"), QStringLiteral("basic"));
    const QCommandLineOption noLength(QStringLiteral("no-content-length"),
                                      QStringLiteral("Send parts without Content-Length."));
    const QCommandLineOption junk(QStringLiteral("junk-between-parts"),
                                  QStringLiteral("Send junk lines between parts."));
    const QCommandLineOption dropAfter(QStringLiteral("drop-after"),
                                       QStringLiteral("Close a connection after N frames."),
                                       QStringLiteral("N"));
    const QCommandLineOption stallAfter(
        QStringLiteral("stall-after"),
        QStringLiteral("Stop sending after N frames, keeping the connection open."),
        QStringLiteral("N"));
    const QCommandLineOption badEvery(QStringLiteral("bad-jpeg-every"),
                                      QStringLiteral("Make every Nth part no JPEG."),
                                      QStringLiteral("N"));
    const QCommandLineOption answerHtml(
        QStringLiteral("answer-html"),
        QStringLiteral("Answer every picture address with a web page (text/html), as a "
                       "camera's web interface does."));
    parser.addOptions({bind, port, size, fps, user, password, auth, noLength, junk, dropAfter,
                       stallAfter, badEvery, answerHtml});
    // Unlike process(), parse() neither prints nor exits on a mistake, so the caller keeps
    // control.
    if (!parser.parse(arguments)) {
        error = parser.errorText().toStdString();
        return std::nullopt;
    }
    // Help is handled before any value is checked, so "--help --fps 0" still shows the usage text.
    // An unknown option has already failed in parse().
    if (parser.isSet(QStringLiteral("help"))) {
        error = parser.helpText().toStdString();
        TestcamOptions help;
        help.help = true;
        return help;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = "unexpected argument: " + parser.positionalArguments().first().toStdString();
        return std::nullopt;
    }

    TestcamOptions o;
    o.bind = parser.value(bind).toStdString();
    if (!ToInt(parser.value(port), 0, 65535, o.port)) {
        error = "--port wants a number from 0 to 65535";
        return std::nullopt;
    }
    // The anchors reject anything around the two numbers, and the x must be lower case. "640x480"
    // yields 640 and 480; "8x480" matches but fails the lower limit of 16. A digit string too long
    // for an int passes the pattern and is caught by ToInt.
    const auto match =
        QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(parser.value(size));
    if (!match.hasMatch() || !ToInt(match.captured(1), 16, 8192, o.width) ||
        !ToInt(match.captured(2), 16, 8192, o.height)) {
        error = "--size wants WxH, each from 16 to 8192";
        return std::nullopt;
    }
    if (!ToInt(parser.value(fps), 1, 240, o.fps)) {
        error = "--fps wants a number from 1 to 240";
        return std::nullopt;
    }
    o.user = parser.value(user).toStdString();
    o.password = parser.value(password).toStdString();
    // The test is whether the options were given, not what they hold, because --auth has the
    // default "basic". Without --user the scheme stays None, and a password or scheme given alone
    // is refused instead of being silently ignored.
    if (parser.isSet(user)) {
        const QString scheme = parser.value(auth).toLower();
        if (scheme == QLatin1String("basic")) {
            o.auth = AuthScheme::Basic;
        } else if (scheme == QLatin1String("digest")) {
            o.auth = AuthScheme::Digest;
        } else {
            error = "--auth wants basic or digest";
            return std::nullopt;
        }
    } else if (parser.isSet(password) || parser.isSet(auth)) {
        error = "--password and --auth need --user";
        return std::nullopt;
    }
    o.noContentLength = parser.isSet(noLength);
    o.junkBetweenParts = parser.isSet(junk);
    o.answerHtml = parser.isSet(answerHtml);
    // Pairs each frame-count option with the field it fills, so one loop checks them all. A new
    // count needs an entry here as well as in addOptions above.
    const std::pair<const QCommandLineOption*, int*> counts[] = {
        {&dropAfter, &o.dropAfter}, {&stallAfter, &o.stallAfter}, {&badEvery, &o.badJpegEvery}};
    for (const auto& [option, target] : counts) {
        // These options have no default, so an absent one would read as empty text and fail;
        // skipping it leaves the field at 0, which means off. An explicit 0 is an error, since the
        // range starts at 1.
        if (parser.isSet(*option) && !ToInt(parser.value(*option), 1, 1 << 30, *target)) {
            error = "--" + option->names().first().toStdString() + " wants a positive number";
            return std::nullopt;
        }
    }
    return o;
}

} // namespace qb::testcam
