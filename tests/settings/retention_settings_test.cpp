/*
 * Tests how the retention part of a camera's settings is stored and read back. Each test has its
 * own temporary database and looks at the result through a loaded record or through the raw values
 * under the camera's key. NumberedSettings fills the other fields but leaves retention at its
 * initial values, so the tests can tell a camera that never set them from one that did.
 */
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "settings/settings_store.h"
#include "tests/settings/numbered_settings.h"

using namespace qb::settings;
using namespace qb::registry;

namespace {

const QString kUrl = "http://127.0.0.1:8080/video.mjpg";

// Lowest byte first, whatever the host's byte order: Dword(12) is 0C 00 00 00.
QByteArray Dword(std::uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(v >> (8 * i));
    return b;
}

class RetentionSettingsTest : public ::testing::Test {
protected:
    Key CameraKey() {
        Key key;
        EXPECT_EQ(store.CreateKey(HKEY_CURRENT_USER, kProductKeyPath.toString() + "\\" + kUrl, key),
                  Status::ERROR_SUCCESS);
        return key;
    }
    QStringList Names() {
        QStringList names;
        const Key key = CameraKey();
        Value v;
        for (std::uint32_t i = 0; store.EnumValue(key, i, v) == Status::ERROR_SUCCESS; ++i)
            names.append(v.name);
        return names;
    }
    CameraSettings Load() {
        CameraSettings s;
        s.cameraUrl = kUrl;
        LoadSettings(store, s, {});
        return s;
    }

    // Declared before the store, which takes its path from it and is destroyed first, so the
    // directory outlives its user.
    QTemporaryDir dir;
    Store store{dir.filePath("registry.sqlite")};
};

TEST_F(RetentionSettingsTest, ACameraThatNeverSetThemKeepsItsThirtyThreeValues) {
    SaveSettings(store, fixtures::NumberedSettings(kUrl, 7));
    EXPECT_EQ(Names().size(), 33);
    EXPECT_FALSE(Names().contains("KeepDays"));
    const RetentionSettings loaded = Load().retention;
    EXPECT_EQ(loaded, RetentionSettings{});
    // Pins the number itself, because the comparison above would hold for whatever initial value
    // the type has.
    EXPECT_EQ(loaded.timeLapseFps, 25);
}

TEST_F(RetentionSettingsTest, SetValuesRoundTripAsDwordsAndABackToDefaultIsKept) {
    CameraSettings saved = fixtures::NumberedSettings(kUrl, 7);
    saved.retention = {.keepDays = 14,
                       .keepMegabytes = 2048,
                       .keepRemoteDays = 30,
                       .timeLapse = 1,
                       .timeLapseFps = 12};
    SaveSettings(store, saved);
    EXPECT_EQ(Load().retention, saved.retention);
    // The first 33 names are the set each camera gets, so what follows them is what retention
    // added, in this order.
    EXPECT_EQ(Names().mid(33), (QStringList{"KeepDays", "KeepMegabytes", "KeepRemoteDays",
                                            "TimeLapse", "TimeLapseFps"}));
    Value fps;
    ASSERT_EQ(store.QueryValue(CameraKey(), "TimeLapseFps", fps), Status::ERROR_SUCCESS);
    EXPECT_EQ(fps.type, REG_DWORD);
    EXPECT_EQ(fps.data, Dword(12));

    // Back to "keep all": the stored 14 must not come back at the next load.
    saved.retention.keepDays = 0;
    SaveSettings(store, saved);
    EXPECT_EQ(Load().retention.keepDays, 0);
}

// No store is involved: the field keeps the number as given and FilmFps() picks the rate. 1 and
// 120 are used as they are, while 0, -3 and 500 give 25.
TEST_F(RetentionSettingsTest, FilmRateFallsBackToTheDefaultWhenOutOfRange) {
    for (const auto& [stored, used] : std::initializer_list<std::pair<int, int>>{
             {0, 25}, {-3, 25}, {1, 1}, {120, 120}, {500, 25}}) {
        RetentionSettings r;
        r.timeLapseFps = stored;
        EXPECT_EQ(r.FilmFps(), used) << stored;
    }
}

} // namespace
