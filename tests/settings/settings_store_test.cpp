/*
 * Checks that camera settings survive saving and loading through the registry-like store, down to
 * the names, types and bytes of the values. The single-program tests write with SaveSettings or
 * put raw values under a camera's key, then compare a loaded record with an expected one that
 * often starts from Opened, so that an unwanted change shows as well as a missing one. The last
 * tests run settings_saver processes against one database, side by side or killed midway. There
 * NumberedSettings derives the stored fields from one number, which tells a whole save from a
 * mixture of two.
 */
#include "settings/settings_store.h"

#include <functional>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "tests/settings/numbered_settings.h"

using namespace qb::settings;
using namespace qb::registry;
using qb::settings::fixtures::NumberedSettings;

namespace {

const QString kUrl = "http://127.0.0.1:8080/axis-cgi/mjpg/video.cgi";

// Lowest byte first, whatever the host's byte order: Dword(0x1FF) is FF 01 00 00.
QByteArray Dword(std::uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(v >> (8 * i));
    return b;
}

// The terminating NUL is part of the stored data, so the text 15 takes three bytes.
QByteArray Sz(const QByteArray& text) {
    return text + QByteArray(1, '\0');
}

class SettingsStoreTest : public ::testing::Test {
protected:
    QString DbPath() const { return dir.filePath("registry.sqlite"); }

    // A record as the action panel has it when it loads: only the URL set.
    static CameraSettings Opened(const QString& url) {
        CameraSettings s;
        s.cameraUrl = url;
        return s;
    }

    // The URL in the record chooses the key, and the load fills in what it finds there. Fields
    // without a usable stored value stay as Opened left them, which is what the comparisons in the
    // tests rely on.
    CameraSettings Load(const QString& url, LoadHooks hooks = {}) {
        CameraSettings s = Opened(url);
        LoadSettings(store, s, hooks);
        return s;
    }

    // Creates the key when it is missing, so a test can place raw values before anything was
    // saved. For the same reason it cannot show whether a key was there already; ProductSubkeys
    // can.
    Key CameraKey(const QString& url) {
        Key key;
        EXPECT_EQ(store.CreateKey(HKEY_CURRENT_USER, kProductKeyPath.toString() + "\\" + url, key),
                  Status::ERROR_SUCCESS);
        return key;
    }

    // Lists the values in the store's own order, which the tests on order and position depend on.
    // The first status other than success ends the list.
    QList<Value> Values(const Key& key) {
        QList<Value> values;
        Value v;
        for (std::uint32_t i = 0; store.EnumValue(key, i, v) == Status::ERROR_SUCCESS; ++i)
            values.append(v);
        return values;
    }

    // Only opens the product key and never creates it. An empty list therefore also stands for a
    // product key that cannot be opened, as when nothing was stored yet.
    QStringList ProductSubkeys() {
        Key product;
        if (store.OpenKey(HKEY_CURRENT_USER, kProductKeyPath.toString(), product) !=
            Status::ERROR_SUCCESS)
            return {};
        QStringList names;
        QString name;
        for (std::uint32_t i = 0; store.EnumKey(product, i, name) == Status::ERROR_SUCCESS; ++i)
            names.append(name);
        return names;
    }

    // Declared before the store, which takes its path from it and is destroyed first, so the
    // directory outlives its user.
    QTemporaryDir dir;
    Store store{DbPath()};
};

TEST_F(SettingsStoreTest, EveryStoredFieldRoundTrips) {
    CameraSettings saved = NumberedSettings(kUrl, 4711);
    // The password and useBox have no stored value. They are set here to something other than
    // their initial state, so that the load shows they were dropped.
    saved.ftp.password = "not kept";
    saved.overlay.useBox = 1;
    SaveSettings(store, saved);

    CameraSettings expected = saved;
    expected.ftp.password.clear();
    expected.overlay.useBox = 0;
    EXPECT_EQ(Load(kUrl), expected);

    // The 33 values, in their order and with their types.
    const char* names[] = {"URL", "AUS", "AVI", "OFS", "FIL", "FIN", "ATI", "AFT", "FTP",
                           "FTO", "FTU", "FTD", "UWM", "UTT", "WTP", "LOR", "LOG", "LOB",
                           "HIR", "HIG", "HIB", "TXX", "TXY", "WXX", "WYY", "WID", "WHI",
                           "UVT", "WTW", "WTH", "UTX", "LFN", "FCO"};
    const QList<Value> values = Values(CameraKey(kUrl));
    ASSERT_EQ(values.size(), 33);
    for (int i = 0; i < 33; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(values[i].name, names[i]);
        // Each name has three letters and the list is separated by spaces, so a match is always a
        // whole name and cannot run across two of them.
        const bool text = QByteArray("URL OFS FIL FIN FTP FTO FTU FTD WTP UTX").contains(names[i]);
        const ValueType type = text                            ? REG_SZ
                               : QByteArray(names[i]) == "LFN" ? REG_BINARY
                                                               : REG_DWORD;
        EXPECT_EQ(values[i].type, type);
        // For text, the size must end right after the first NUL: one terminator and nothing behind
        // it. Text without a NUL would give -1 + 1 = 0 and fail. The font is always 60 bytes and a
        // number 4.
        EXPECT_EQ(values[i].data.size(), text                 ? values[i].data.indexOf('\0') + 1
                                         : type == REG_BINARY ? 60
                                                              : 4);
    }
    EXPECT_EQ(values[0].data, Sz(kUrl.toUtf8()));
    // 4711 is 0x1267, so lowRed is 0x67 and the stored bytes are 67 00 00 00.
    EXPECT_EQ(values[15].data, Dword(saved.overlay.lowRed)); // colour bytes are zero-extended
}

TEST_F(SettingsStoreTest, FirstOpeningLeavesAnEmptyKeyAndTheInitialRecord) {
    int hookCalls = 0;
    LoadHooks hooks;
    hooks.turnOnViewSwitch = [&] { ++hookCalls; };
    hooks.turnOnSaveSwitch = [&] { ++hookCalls; };
    hooks.showError = [&](const QString&) { ++hookCalls; };

    EXPECT_EQ(Load(kUrl, hooks), Opened(kUrl));
    EXPECT_EQ(hookCalls, 0);
    // Must come before the next check, because CameraKey would create the key that this line
    // expects the load to have made.
    EXPECT_EQ(ProductSubkeys(), QStringList{kUrl});
    EXPECT_TRUE(Values(CameraKey(kUrl)).isEmpty());
}

TEST_F(SettingsStoreTest, StoredValuesAreTakenByNameAndType) {
    qb::text::LOGFONTA font;
    font.lfHeight = -21;
    qb::text::SetFaceName(font, "DejaVu Serif");
    const auto fontBytes = qb::text::LogFontToBytes(font);
    const QByteArray lfn(reinterpret_cast<const char*>(fontBytes.data()), 60);
    const QByteArray longCaption(150, 'c');

    struct Case {
        const char* what;
        QString name;
        ValueType type;
        QByteArray data;
        std::function<void(CameraSettings&)> expect; // empty: nothing changes
    };
    // A flag stored as 7 loads as 1, and text ends at its first NUL, so abc, NUL, def gives abc.
    // The font is taken from binary data or from type 11, with bytes after the 60th ignored, but
    // not from text or a number. Names must match in case. A value of an unfitting type or with
    // too few bytes leaves the field at its initial value instead of ending in an error.
    const Case cases[] = {
        {"flag stored as 7", "ATI", REG_DWORD, Dword(7),
         [](CameraSettings& s) { s.appendTime = 1; }},
        {"flag stored as 0", "UWM", REG_DWORD, Dword(0), {}},
        {"colour over 255", "LOR", REG_DWORD, Dword(0x1FF),
         [](CameraSettings& s) { s.overlay.lowRed = 0xFF; }},
        {"negative offset", "TXX", REG_DWORD, Dword(static_cast<std::uint32_t>(-5)),
         [](CameraSettings& s) { s.overlay.textX = -5; }},
        {"caption colour", "FCO", REG_DWORD, Dword(0x00123456),
         [](CameraSettings& s) { s.overlay.captionColor = 0x00123456; }},
        {"150-byte caption arrives whole", "UTX", REG_SZ, Sz(longCaption),
         [&](CameraSettings& s) { s.overlay.captionText = QString::fromLatin1(longCaption); }},
        {"text up to its first NUL", "FIN", REG_SZ, QByteArray("abc\0def\0", 8),
         [](CameraSettings& s) { s.fileName = "abc"; }},
        {"text without a NUL", "FIN", REG_SZ, QByteArray("abc"),
         [](CameraSettings& s) { s.fileName = "abc"; }},
        {"UTF-8 text", "FTU", REG_SZ, Sz(QString::fromUtf8("Jürgen").toUtf8()),
         [](CameraSettings& s) { s.ftp.user = QString::fromUtf8("Jürgen"); }},
        {"stored URL", "URL", REG_SZ, Sz("http://elsewhere"),
         [](CameraSettings& s) { s.cameraUrl = "http://elsewhere"; }},
        {"font as binary", "LFN", REG_BINARY, lfn,
         [&](CameraSettings& s) { s.overlay.captionFont = font; }},
        {"font of another type, longer", "LFN", 11, lfn + "tail",
         [&](CameraSettings& s) { s.overlay.captionFont = font; }},
        {"lower-case name", "ofs", REG_SZ, Sz("15"), {}},
        {"mixed-case name", "Ati", REG_DWORD, Dword(1), {}},
        {"unknown name", "XYZ", REG_DWORD, Dword(1), {}},
        {"text stored as a number", "OFS", REG_DWORD, Dword(15), {}},
        {"flag stored as text", "ATI", REG_SZ, Sz("1"), {}},
        {"number stored as binary", "TXX", REG_BINARY, Dword(5), {}},
        {"font stored as text", "LFN", REG_SZ, lfn, {}},
        {"font stored as a number", "LFN", REG_DWORD, lfn, {}},
        {"font shorter than 60 bytes", "LFN", REG_BINARY, lfn.left(59), {}},
        {"number shorter than 4 bytes", "TXX", REG_DWORD, QByteArray("\5\0", 2), {}},
        {"FTP folder", "FTD", REG_SZ, Sz("/in"), [](CameraSettings& s) { s.ftp.folder = "/in"; }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A key of its own for each case, so no value from an earlier case can affect the load.
        const QString url = kUrl + QString::number(n++);
        ASSERT_EQ(store.SetValue(CameraKey(url), c.name, c.type, c.data), Status::ERROR_SUCCESS);
        CameraSettings expected = Opened(url);
        // Calling an empty std::function would throw, so cases that change nothing are skipped
        // here and expect the record as opened.
        if (c.expect)
            c.expect(expected);
        EXPECT_EQ(Load(url), expected);
    }
}

TEST_F(SettingsStoreTest, StoredSwitchesTurnOnTheLiveViewsSwitches) {
    struct Case {
        std::uint32_t avi;
        std::uint32_t aus;
        int viewCalls;
        int saveCalls;
    };
    const Case cases[] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {0, 9, 0, 1}, {1, 1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "AVI " << c.avi << " AUS " << c.aus);
        // The two numbers make the key differ per case: the suffixes are 00, 10, 09 and 11.
        const QString url = kUrl + QString::number(c.avi) + QString::number(c.aus);
        Key key = CameraKey(url);
        store.SetValue(key, "AVI", REG_DWORD, Dword(c.avi));
        store.SetValue(key, "AUS", REG_DWORD, Dword(c.aus));
        int view = 0;
        int save = 0;
        LoadHooks hooks;
        hooks.turnOnViewSwitch = [&] { ++view; };
        hooks.turnOnSaveSwitch = [&] { ++save; };
        const CameraSettings loaded = Load(url, hooks);
        EXPECT_EQ(view, c.viewCalls);
        EXPECT_EQ(save, c.saveCalls);
        // The expected number of calls doubles as the expected flag. AUS stored as 9 must
        // therefore call its hook once and load as 1, not as 9.
        EXPECT_EQ(loaded.viewAfterSave, c.viewCalls);
        EXPECT_EQ(loaded.autoSave, c.saveCalls);
    }
    // A stored "FTP Auto" loads as a flag and touches nothing else.
    store.SetValue(CameraKey(kUrl), "AFT", REG_DWORD, Dword(1));
    EXPECT_EQ(Load(kUrl, {}).autoFtp, 1);
}

TEST_F(SettingsStoreTest, ThePasswordIsWrittenNowhere) {
    const QByteArray password = "Pw-7731-never-stored";
    CameraSettings s = NumberedSettings(kUrl, 3);
    s.ftp.password = QString::fromLatin1(password);
    auto scan = [&] {
        // SQLite keeps recent writes in the -wal file until a checkpoint, so looking at the main
        // file alone would miss them.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            QFile file(DbPath() + suffix);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            EXPECT_FALSE(bytes.contains(password)) << suffix;
            // Looks for the UTF-16 form too, two bytes per character, since that is how a QString
            // holds the text in memory.
            const QString wide = QString::fromLatin1(password);
            EXPECT_FALSE(bytes.contains(
                QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2)))
                << suffix;
        }
    };
    SaveSettings(store, s);
    // Without this, a missing log would be skipped by the scan and the first pass would prove
    // nothing about it.
    ASSERT_TRUE(QFile::exists(DbPath() + "-wal"));
    scan();
    {
        // A checkpoint moves everything into the main file.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(DbPath().toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    scan();
    EXPECT_EQ(Load(kUrl).ftp.password, "");
}

TEST_F(SettingsStoreTest, AnEditedUrlSavesUnderTheEditedKey) {
    CameraSettings s = Load(kUrl);
    // The key is chosen by the URL the record holds when it is saved, not by the one it was loaded
    // under. The old key keeps no values, so loading it still gives the initial record.
    s.cameraUrl = "http://edited/axis-cgi/mjpg/video.cgi";
    s.fileName = "edited";
    SaveSettings(store, s);
    EXPECT_EQ(Load(kUrl), Opened(kUrl));
    EXPECT_EQ(Load(s.cameraUrl).fileName, "edited");
}

TEST_F(SettingsStoreTest, ASaveRespellsANameStoredInAnotherCase) {
    struct Case {
        const char* stored;
        ValueType type;
        QByteArray data;
        const char* exact;
        std::function<void(CameraSettings&)> change; // what the user sets before the save
    };
    const Case cases[] = {
        {"ofs", REG_SZ, Sz("15"), "OFS", [](CameraSettings& s) { s.saveSeconds = "30"; }},
        {"Fin", REG_SZ, Sz("old"), "FIN", [](CameraSettings& s) { s.fileName = "new"; }},
        {"ati", REG_DWORD, Dword(0), "ATI", [](CameraSettings& s) { s.appendTime = 1; }},
        {"lOr", REG_DWORD, Dword(9), "LOR", [](CameraSettings& s) { s.overlay.lowRed = 200; }},
        {"txx", REG_DWORD, Dword(1), "TXX", [](CameraSettings& s) { s.overlay.textX = -12; }},
        {"fco", REG_DWORD, Dword(1), "FCO",
         [](CameraSettings& s) { s.overlay.captionColor = 0x00102030; }},
        {"lfn", REG_BINARY, QByteArray(60, '\0'), "LFN",
         [](CameraSettings& s) { qb::text::SetFaceName(s.overlay.captionFont, "DejaVu Sans"); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const QString url = kUrl + QString::number(n++);
        const Key key = CameraKey(url);
        // Stored first so that it takes index 0 and the misspelt value index 1. The checks below
        // then show both that a save leaves an unknown value alone and that the respelled one
        // keeps its place.
        ASSERT_EQ(store.SetValue(key, "XYZ", REG_SZ, Sz("before")), Status::ERROR_SUCCESS);
        ASSERT_EQ(store.SetValue(key, c.stored, c.type, c.data), Status::ERROR_SUCCESS);
        CameraSettings opened = Load(url);
        EXPECT_EQ(opened, Opened(url)) << "another spelling is not taken on load";
        c.change(opened);
        SaveSettings(store, opened);
        EXPECT_EQ(Load(url), opened) << "what was saved comes back";

        const QList<Value> values = Values(key);
        // Had the save put the exact name next to the old spelling, there would be 35.
        ASSERT_EQ(values.size(), 34); // the unknown value and the 33 of the table
        EXPECT_EQ(values[0].name, "XYZ");
        EXPECT_EQ(values[1].name, c.exact) << "respelled where it stood";
        // QString compares by case, so ofs and OFS count as different here.
        for (const Value& v : values)
            EXPECT_NE(v.name, QString::fromLatin1(c.stored));
    }
}

TEST_F(SettingsStoreTest, TheRecordSavedLastWins) {
    // Both records are loaded before either is saved, like two panels open on one camera. A save
    // writes its own record without merging, so the result follows the order of the saves and not
    // that of the loads.
    CameraSettings first = Load(kUrl);
    CameraSettings second = Load(kUrl);
    first.overlay.captionText = "first";
    second.overlay.captionText = "second";
    SaveSettings(store, second);
    SaveSettings(store, first);
    EXPECT_EQ(Load(kUrl).overlay.captionText, "first");
    SaveSettings(store, second);
    EXPECT_EQ(Load(kUrl).overlay.captionText, "second");
}

TEST_F(SettingsStoreTest, BackslashesInTheUrlMakeNestedKeys) {
    const QString url = "http://cam\\front/axis-cgi/mjpg/video.cgi";
    SaveSettings(store, NumberedSettings(url, 5));
    EXPECT_EQ(ProductSubkeys(), QStringList{"http://cam"});
    Key nested;
    EXPECT_EQ(
        store.OpenKey(HKEY_CURRENT_USER,
                      kProductKeyPath.toString() + "\\http://cam\\front/axis-cgi/mjpg/video.cgi",
                      nested),
        Status::ERROR_SUCCESS);
    EXPECT_EQ(Load(url), NumberedSettings(url, 5));
}

TEST_F(SettingsStoreTest, AUrlThatCannotNameAKeyLoadsAndSavesNothing) {
    // A doubled, trailing or leading backslash leaves an empty key name, the 300 letters exceed
    // the registry's limit of 255 characters for one name, and the last URL is empty altogether.
    const QString cases[] = {
        "http://cam\\\\double/video.cgi",
        "http://cam/video.cgi\\",
        "\\http://cam/video.cgi",
        "http://" + QString(300, 'x') + "/axis-cgi/mjpg/video.cgi",
        "",
    };
    for (const QString& url : cases) {
        SCOPED_TRACE(url.left(40).toStdString());
        bool shown = false;
        LoadHooks hooks;
        hooks.showError = [&](const QString&) { shown = true; };
        EXPECT_EQ(Load(url, hooks), Opened(url));
        EXPECT_FALSE(shown);
        SaveSettings(store, NumberedSettings(url, 9));
        // Covers the load as well as the save, since loading a usable URL creates its key. The
        // cases share one store, so a key left by one would fail the later ones too.
        EXPECT_TRUE(ProductSubkeys().isEmpty());
    }
}

TEST_F(SettingsStoreTest, AFailedReadIsShownAndEndsTheLoad) {
    SaveSettings(store, NumberedSettings(kUrl, 1));
    // Another program damages the layout under the running one.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE vals", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    QStringList shown;
    LoadHooks hooks;
    hooks.showError = [&](const QString& text) { shown.append(text); };
    // A full set was saved before the damage, yet the record must stay as opened, with no field
    // half filled.
    EXPECT_EQ(Load(kUrl, hooks), Opened(kUrl));
    // Comparing the whole list also checks that the error is shown once and not again for each
    // value.
    EXPECT_EQ(shown, QStringList{StatusText(Status::ERROR_BADDB)});
}

// --- Several programs --------------------------------------------------------

QProcess* StartSaver(QObject* parent, const QString& db, const QString& mode, const QString& url,
                     int count) {
    // The parent owns the process, so it is deleted when the parent goes, even if a failed
    // assertion leaves the test early.
    auto* process = new QProcess(parent);
    // Error output goes straight to the test's own, while standard output stays readable here: the
    // numbers the saver prints come through it.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QB_SETTINGS_SAVER, {db, mode, url, QString::number(count)});
    return process;
}

TEST_F(SettingsStoreTest, TwoProgramsSavingAtOnceLoseNothing) {
    constexpr int kSaves = 80;
    QObject owner;
    // Both start on a database that does not exist yet.
    QTemporaryDir fresh;
    const QString db = fresh.filePath("shared/registry.sqlite");
    QProcess* a = StartSaver(&owner, db, "distinct", "http://a", kSaves);
    QProcess* b = StartSaver(&owner, db, "distinct", "http://b", kSaves);
    for (QProcess* p : {a, b}) {
        ASSERT_TRUE(p->waitForFinished(90000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }

    // A program that took the other's new file for a foreign one would have
    // moved it aside, with what was saved into it.
    EXPECT_EQ(QDir(fresh.filePath("shared")).entryList({"*.corrupt-*"}, QDir::Files),
              QStringList());
    // Opened after both programs have ended, so it sees only what they left in the database: 80
    // records under each prefix, each compared whole with its own number.
    Store shared(db);
    for (const char* prefix : {"http://a/", "http://b/"}) {
        for (int n = 0; n < kSaves; ++n) {
            const QString url = prefix + QString::number(n);
            CameraSettings loaded = Opened(url);
            LoadSettings(shared, loaded, {});
            EXPECT_EQ(loaded, NumberedSettings(url, n)) << url.toStdString();
        }
    }
}

TEST_F(SettingsStoreTest, AProgramKilledWhileSavingLeavesAWholeSet) {
    QObject owner;
    // Killed at various points of the saves that follow the fifth.
    for (int delayMs : {0, 2, 5, 9, 14, 20, 27}) {
        SCOPED_TRACE(delayMs);
        constexpr int killAfter = 5;
        // The count is far more than can be saved before the kill, so the saver is still at work
        // when it comes. The rounds share one database, so each also starts on what the previous
        // kill left behind.
        QProcess* saver = StartSaver(&owner, DbPath(), "same", kUrl, 1000000);
        int last = -1;
        for (int waits = 0; last < killAfter && waits < 200; ++waits) {
            // Lines may already be buffered, and waiting for new data is needed only when none is.
            // A saver that stays silent for ten seconds ends the loop, and the assertion after it
            // reports that.
            if (!saver->canReadLine() && !saver->waitForReadyRead(10000))
                break;
            while (saver->canReadLine())
                last = saver->readLine().trimmed().toInt();
        }
        ASSERT_GE(last, killAfter);
        QThread::msleep(delayMs);
        saver->kill(); // SIGKILL
        ASSERT_TRUE(saver->waitForFinished(10000));

        // Opens the database as the next run of the program would. An empty MovedAsidePath shows
        // that the file was not set aside as damaged.
        Store after(DbPath());
        ASSERT_EQ(after.OpenStatus(), Status::ERROR_SUCCESS);
        EXPECT_TRUE(after.MovedAsidePath().isEmpty());
        CameraSettings loaded = Opened(kUrl);
        LoadSettings(after, loaded, {});
        // watermarkX holds the number of the stored set. The saver prints a number after its save
        // has returned, so that save must not be lost, but later ones may have landed unread: with
        // 5 read last, the database may hold 8.
        EXPECT_GE(loaded.overlay.watermarkX, last);
        // Builds the full record for that number. If the kill had left values from two saves, some
        // field would belong to another number and differ.
        EXPECT_EQ(loaded, NumberedSettings(kUrl, loaded.overlay.watermarkX));
    }
}

} // namespace
