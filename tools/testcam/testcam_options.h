#pragma once
#include <optional>
#include <string>

#include <QStringList>

#include "tools/testcam/http_auth.h"

namespace qb::testcam {

struct TestcamOptions {
    bool help = false; // --help: the usage text is in `error`, nothing more to do
    std::string bind = "127.0.0.1";
    int port = 8080; // 0 picks a free port
    int width = 640;
    int height = 480;
    int fps = 15;
    std::string user;
    std::string password;
    AuthScheme auth = AuthScheme::None;
    // Faults for tests.
    bool noContentLength = false;
    bool junkBetweenParts = false;
    int dropAfter = 0;       // frames, then the connection closes
    int stallAfter = 0;      // frames, then nothing more on an open connection
    int badJpegEvery = 0;    // every Nth part is no JPEG
    bool answerHtml = false; // every picture address answers a web page (text/html)
};

// Parses the command line (arguments[0] is the program). On a mistake: nullopt
// and the message in `error`.
std::optional<TestcamOptions> ParseTestcamOptions(const QStringList& arguments, std::string& error);

} // namespace qb::testcam
