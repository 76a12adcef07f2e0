// The caption font as stored (LFN, the 60 bytes of a LOGFONTA) on any bytes:
// read back, turned into the dialog's sample font and into the font captions
// are drawn with. Fonts need a QGuiApplication (offscreen).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <QFont>
#include <QGuiApplication>

#include "fuzz/fuzz_support.h"
#include "platform/imaging/caption_font.h"
#include "platform/text/logfont.h"

using namespace qb::text;
using qb::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_logfont";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The settings loader skips shorter data and reads the first 60 bytes of longer.
    if (size < static_cast<std::size_t>(kLogFontSize))
        return 0;
    const LOGFONTA font = LogFontFromBytes(data);
    const auto bytes = LogFontToBytes(font);
    Check(std::equal(bytes.begin(), bytes.end(), data), "the font changed on its way back");
    Check(FaceName(font).size() <= 32, "a face name longer than its field");

    const QFont sample = QFontFromLogFont(font);
    Check(sample.pixelSize() != 0, "a sample font without a size");
    if (const auto caption = qb::imaging::CaptionFont(font)) {
        Check(caption->pointSizeF() > 0 && caption->pointSizeF() <= qb::imaging::kMaxCaptionPoints,
              "a caption size out of bounds");
    }
    return 0;
}
