// The time of a save in captions and file names: a fixed zone and the C
// language, so the names of days and months are known.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "capture/camera.h"
#include "capture/output_name.h"
#include "capture/time_conversions.h"
#include "platform/core/clock.h"
#include "platform/registry/store.h"
#include "settings/camera_settings.h"
#include "tests/support/camera_scene.h"
#include "tests/support/still_frames.h"

namespace qb::capture {
namespace {

// 2001-09-09 01:46:40 UTC, a Saturday evening in the zone below.
constexpr std::int64_t kMoment = 1000000000;

// The process's zone and time language for one test, put back after it.
class LocalTimeAs {
public:
    explicit LocalTimeAs(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            zone_ = old;
        locale_ = std::setlocale(LC_TIME, nullptr);
        ::setenv("TZ", zone, 1);
        ::tzset();
        std::setlocale(LC_TIME, "C");
    }
    ~LocalTimeAs() {
        if (zone_)
            ::setenv("TZ", zone_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        std::setlocale(LC_TIME, locale_.c_str());
    }
    LocalTimeAs(const LocalTimeAs&) = delete;
    LocalTimeAs& operator=(const LocalTimeAs&) = delete;

private:
    std::optional<std::string> zone_;
    std::string locale_;
};

TEST(TimeConversions, EachConversionBecomesTheLocalTimeAndAnythingElseStaysAsTyped) {
    const LocalTimeAs zone("EST5");
    const struct {
        const char* typed;
        const char* expanded;
    } cases[] = {
        {"%Y-%m-%d %H:%M:%S", "2001-09-08 20:46:40"},
        {"%y %j", "01 251"},
        {"%a %b / %A %B", "Sat Sep / Saturday September"},
        {"%I %p %Z", "08 PM EST"},
        {"100% sure", "100% sure"},
        {"100%", "100%"},
        {"%", "%"},
        {"%%", "%"},
        {"%%Y", "%Y"},
        {"%%%Y", "%2001"},
        {"%D %s %e %x %q", "%D %s %e %x %q"},
        {"%\u00e9 %\u5e74", "%\u00e9 %\u5e74"},
        {"no conversions", "no conversions"},
        {"", ""},
        {"%Y%Y", "20012001"},
        {"line one\r\n%H:%M", "line one\r\n20:46"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(ExpandTimeConversions(QString::fromUtf8(c.typed), kMoment),
                  QString::fromUtf8(c.expanded));
    }
}

TEST(TimeConversions, FileNamesCarryTheTimeAndStayInTheirFolder) {
    const core::ManualClock clock(kMoment);
    const struct {
        const char* zone;
        const char* stem;
        bool appendTime;
        const char* bare;
    } cases[] = {
        {"EST5", "door-%Y%m%d-%H%M%S", false, "door-20010908-204640.jpg"},
        {"EST5", "door-%H", true, "door-201000000000.jpg"},
        {"EST5", "", true, "image1000000000.jpg"},
        {"EST5", "100% sure", false, "100% sure.jpg"},
        {"EST5", "%d/%m/%Y", false, "08-09-2001.jpg"},
        {"EST5", "../../%Y", false, "..-..-2001.jpg"},
        {"EST5", "/etc/passwd", false, "-etc-passwd.jpg"},
        {"EST5", "..", false, "...jpg"},
        // A name that comes out empty is named as an empty one: this zone's %Z writes nothing.
        {"<>5", "%Z", false, "image.jpg"},
        {"<>5", "%Z%Z", true, "image1000000000.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        const LocalTimeAs zone(c.zone);
        settings::CameraSettings record;
        record.saveFolder = QStringLiteral("/pics");
        record.fileName = QString::fromUtf8(c.stem);
        record.appendTime = c.appendTime ? 1 : 0;
        const std::optional<OutputName> name = MakeOutputName(record, clock);
        ASSERT_TRUE(name);
        EXPECT_EQ(name->bareName, QString::fromUtf8(c.bare));
        EXPECT_EQ(name->path, QStringLiteral("/pics/") + name->bareName);
    }
}

// A camera that saves a fixed frame into a temporary folder at a set time.
class TimedSaves : public ::testing::Test {
protected:
    TimedSaves() {
        const auto frame = test::FrameOf(test::CameraJpeg(test::CameraScene(320, 240)), {320, 240});
        services.makeReceiver = test::StillFramesFrom([frame] { return frame; });
        camera = std::make_unique<Camera>(services);
        camera->Open(QStringLiteral("camera.example"), text::LOGFONTA{});
        camera->StartStream();
        test::EditSettings(*camera, [&](settings::CameraSettings& record) {
            record.saveFolder = folder.filePath("pics");
        });
        QDir().mkpath(camera->Settings().saveFolder);
    }
    // Saves with the caption and stem given; the file's bytes.
    QByteArray SaveWith(const QString& caption, const QString& stem) {
        settings::OverlaySettings overlay;
        overlay.captionText = caption;
        overlay.captionFont = text::LogFontFromQFont(QFont(QStringLiteral("DejaVu Sans"), 20));
        overlay.textX = 10;
        overlay.textY = 10;
        camera->ApplyOverlay(overlay);
        test::EditSettings(*camera,
                           [&](settings::CameraSettings& record) { record.fileName = stem; });
        camera->SaveCurrentImage();
        QFile file(camera->LastSavedPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    const LocalTimeAs zone{"EST5"};
    QTemporaryDir folder;
    QTemporaryDir storeFolder;
    core::ManualClock clock{kMoment};
    registry::Store store{storeFolder.filePath("registry.sqlite")};
    CameraServices services{clock, store};
    std::unique_ptr<Camera> camera;
};

TEST_F(TimedSaves, TheCaptionShowsTheTimeOfTheSave) {
    const QByteArray expanded = SaveWith(QStringLiteral("%d.%m.%Y %H:%M:%S"), "expanded");
    const QByteArray literal = SaveWith(QStringLiteral("08.09.2001 20:46:40"), "literal");
    const QByteArray other = SaveWith(QStringLiteral("09.09.2001 20:46:40"), "other");
    ASSERT_FALSE(expanded.isEmpty());
    EXPECT_EQ(expanded, literal);
    EXPECT_NE(literal, other) << "the caption is drawn";

    clock.Advance(3600);
    EXPECT_EQ(SaveWith(QStringLiteral("%d.%m.%Y %H:%M:%S"), "later"),
              SaveWith(QStringLiteral("08.09.2001 21:46:40"), "literal"))
        << "each save reads the clock again";
}

TEST_F(TimedSaves, AStemWithSlashesSavesInsideTheFolder) {
    ASSERT_FALSE(SaveWith({}, QStringLiteral("../../%Y/%m")).isEmpty());
    EXPECT_EQ(camera->LastSavedName(), QStringLiteral("..-..-2001-09.jpg"));
    QStringList written;
    for (QDirIterator it(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        written << QDir(folder.path()).relativeFilePath(it.next());
    EXPECT_EQ(written, QStringList{QStringLiteral("pics/..-..-2001-09.jpg")});
}

} // namespace
} // namespace qb::capture
