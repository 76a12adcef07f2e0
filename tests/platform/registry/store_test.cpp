#include "platform/registry/store.h"

#include <cstring>
#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "platform/registry/registry_path.h"
#include "tests/support/store_locker.h"

using namespace qb::registry;

namespace {

class StoreTest : public testing::Test {
protected:
    QString DbPath() const { return dir.filePath("registry.sqlite"); }

    // Every value of a key, in enumeration order, read whole.
    static QList<Value> Values(Store& store, const Key& key) {
        QList<Value> values;
        Value value;
        std::uint32_t index = 0;
        while (store.EnumValue(key, index++, value) == Status::ERROR_SUCCESS)
            values.append(value);
        return values;
    }

    QTemporaryDir dir;
};

TEST_F(StoreTest, KeyNamesIgnoreCaseAndKeepTheFirstSpelling) {
    Store store(DbPath());
    ASSERT_EQ(store.OpenStatus(), Status::ERROR_SUCCESS);

    struct Case {
        QString created;
        QString reopened;
    };
    const Case cases[] = {
        {"Software\\MixedCase", "SOFTWARE\\mixedcase"},
        {QString::fromUtf8("Äpfel"), QString::fromUtf8("äPFEL")},
        {QString::fromUtf8("ΣΟΦΙΑ"), QString::fromUtf8("σοφια")},
        {QString::fromUtf8("Straße"), QString::fromUtf8("STRAßE")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.created.toStdString());
        Key created;
        ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, c.created, created), Status::ERROR_SUCCESS);
        ASSERT_EQ(store.SetValue(created, "Marker", REG_SZ, c.created.toUtf8()),
                  Status::ERROR_SUCCESS);
        Key reopened;
        ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, c.reopened, reopened), Status::ERROR_SUCCESS);
        Value marker;
        ASSERT_EQ(store.QueryValue(reopened, "MARKER", marker), Status::ERROR_SUCCESS);
        EXPECT_EQ(marker.name, "Marker");
        EXPECT_EQ(marker.data, c.created.toUtf8());
    }

    // One key each, named as first created.
    QStringList top;
    QString name;
    for (std::uint32_t i = 0; store.EnumKey(HKEY_CURRENT_USER, i, name) == Status::ERROR_SUCCESS;
         ++i)
        top.append(name);
    EXPECT_EQ(top, (QStringList{"Software", QString::fromUtf8("Äpfel"), QString::fromUtf8("ΣΟΦΙΑ"),
                                QString::fromUtf8("Straße")}));
}

TEST_F(StoreTest, ASetValueKeepsOrRespellsTheStoredName) {
    Store store(DbPath());
    struct Case {
        NameSpelling spelling;
        const char* written;
        const char* named;
    } cases[] = {
        {NameSpelling::Kept, "ofs", "Ofs"},    {NameSpelling::Kept, "OFS", "Ofs"},
        {NameSpelling::AsGiven, "OFS", "OFS"}, {NameSpelling::AsGiven, "ofs", "ofs"},
        {NameSpelling::AsGiven, "Ofs", "Ofs"}, {NameSpelling::Kept, "oFS", "Ofs"},
    };
    Key key;
    ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, "Spelling", key), Status::ERROR_SUCCESS);
    ASSERT_EQ(store.SetValue(key, "First", REG_SZ, QByteArray("1")), Status::ERROR_SUCCESS);
    ASSERT_EQ(store.SetValue(key, "Ofs", REG_SZ, QByteArray("2")), Status::ERROR_SUCCESS);
    ASSERT_EQ(store.SetValue(key, "Last", REG_SZ, QByteArray("3")), Status::ERROR_SUCCESS);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const QByteArray data = QByteArray::number(n++);
        ASSERT_EQ(store.SetValue(key, c.written, REG_DWORD, data, c.spelling),
                  Status::ERROR_SUCCESS);
        const QList<Value> values = Values(store, key);
        ASSERT_EQ(values.size(), 3) << "one value under every spelling";
        EXPECT_EQ(values[1].name, c.named) << "in its place";
        EXPECT_EQ(values[1].type, REG_DWORD);
        EXPECT_EQ(values[1].data, data);
    }
}

TEST_F(StoreTest, DeletingAKeyRemovesItsSubkeysAndValuesOnly) {
    Store store(DbPath());
    for (const char* path : {"A\\Camera\\Deep\\Deeper", "A\\Camera\\Side", "A\\Other", "B"}) {
        Key key;
        ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, path, key), Status::ERROR_SUCCESS);
        ASSERT_EQ(store.SetValue(key, "V", REG_SZ, QByteArray(path)), Status::ERROR_SUCCESS);
    }
    Key camera;
    ASSERT_EQ(store.OpenKey(HKEY_CURRENT_USER, "A\\Camera", camera), Status::ERROR_SUCCESS);
    ASSERT_EQ(store.SetValue(camera, "Own", REG_SZ, QByteArray("x")), Status::ERROR_SUCCESS);

    EXPECT_EQ(store.DeleteKey(HKEY_CURRENT_USER, "a\\CAMERA"), Status::ERROR_SUCCESS);
    Key gone;
    for (const char* path : {"A\\Camera", "A\\Camera\\Side", "A\\Camera\\Deep\\Deeper"})
        EXPECT_EQ(store.OpenKey(HKEY_CURRENT_USER, path, gone), Status::ERROR_FILE_NOT_FOUND)
            << path;
    for (const char* path : {"A", "A\\Other", "B"}) {
        Key kept;
        ASSERT_EQ(store.OpenKey(HKEY_CURRENT_USER, path, kept), Status::ERROR_SUCCESS) << path;
    }
    Key other;
    ASSERT_EQ(store.OpenKey(HKEY_CURRENT_USER, "A\\Other", other), Status::ERROR_SUCCESS);
    ASSERT_EQ(Values(store, other).size(), 1);

    EXPECT_EQ(store.DeleteKey(HKEY_CURRENT_USER, "A\\Camera"), Status::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store.DeleteKey(HKEY_CURRENT_USER, ""), Status::ERROR_INVALID_PARAMETER)
        << "the root is never deleted";

    // Created again, the key starts empty.
    Key again;
    ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, "A\\Camera", again), Status::ERROR_SUCCESS);
    EXPECT_TRUE(Values(store, again).isEmpty());
    QString child;
    EXPECT_EQ(store.EnumKey(again, 0, child), Status::ERROR_NO_MORE_ITEMS);
}

TEST_F(StoreTest, PathsCreateNestedKeysAndRejectBadParts) {
    Store store(DbPath());
    const QString longest(kMaxKeyNameLength, 'k');
    const QString tooLong(kMaxKeyNameLength + 1, 'k');
    QString astral; // characters outside the 16-bit range count once
    for (int i = 0; i < kMaxKeyNameLength; ++i)
        astral += QString::fromUcs4(U"\U0001F4F7");

    struct Case {
        const char* what;
        QString path;
        Status expected;
    };
    const Case cases[] = {
        {"nested", "New\\Nested\\Deep", Status::ERROR_SUCCESS},
        {"forward slashes are plain characters", "http://host:80/a/b.cgi", Status::ERROR_SUCCESS},
        {"255 characters", "Limit\\" + longest, Status::ERROR_SUCCESS},
        {"255 astral characters", "Astral\\" + astral, Status::ERROR_SUCCESS},
        {"256 characters", "Over\\" + tooLong, Status::ERROR_INVALID_PARAMETER},
        {"empty path", "", Status::ERROR_INVALID_PARAMETER},
        {"empty middle part", "Gap\\\\Part", Status::ERROR_INVALID_PARAMETER},
        {"leading backslash", "\\Lead", Status::ERROR_INVALID_PARAMETER},
        {"trailing backslash", "Trail\\", Status::ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Key key;
        EXPECT_EQ(store.CreateKey(HKEY_CURRENT_USER, c.path, key), c.expected);
        EXPECT_EQ(key.IsOpen(), c.expected == Status::ERROR_SUCCESS);
    }

    // Each part of a created path is its own key.
    Key parent;
    ASSERT_EQ(store.OpenKey(HKEY_CURRENT_USER, "new\\NESTED", parent), Status::ERROR_SUCCESS);
    QString child;
    EXPECT_EQ(store.EnumKey(parent, 0, child), Status::ERROR_SUCCESS);
    EXPECT_EQ(child, "Deep");
    EXPECT_EQ(store.EnumKey(parent, 1, child), Status::ERROR_NO_MORE_ITEMS);

    // A rejected path creates none of its parts.
    Key none;
    EXPECT_EQ(store.OpenKey(HKEY_CURRENT_USER, "Over", none), Status::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store.OpenKey(HKEY_CURRENT_USER, "Gap", none), Status::ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(none.IsOpen());
}

TEST_F(StoreTest, OpenKeyFindsButNeverCreates) {
    Store store(DbPath());
    Key key;
    EXPECT_EQ(store.OpenKey(HKEY_CURRENT_USER, "Missing\\Child", key),
              Status::ERROR_FILE_NOT_FOUND);
    QString name;
    EXPECT_EQ(store.EnumKey(HKEY_CURRENT_USER, 0, name), Status::ERROR_NO_MORE_ITEMS);
}

TEST_F(StoreTest, EnumerationFollowsCreationAndReplacingKeepsThePlace) {
    Store store(DbPath());
    Key key;
    ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, "Order", key), Status::ERROR_SUCCESS);
    ASSERT_EQ(store.SetValue(key, "Zulu", REG_SZ, QByteArray("z\0", 2)), Status::ERROR_SUCCESS);
    ASSERT_EQ(store.SetValue(key, "alpha", REG_DWORD, QByteArray("\1\0\0\0", 4)),
              Status::ERROR_SUCCESS);
    ASSERT_EQ(store.SetValue(key, "", REG_SZ, QByteArray("default\0", 8)), Status::ERROR_SUCCESS);
    ASSERT_EQ(store.SetValue(key, "Mike", REG_BINARY, QByteArray("\xff\x00", 2)),
              Status::ERROR_SUCCESS);
    // Replaced under another spelling and another type.
    ASSERT_EQ(store.SetValue(key, "ALPHA", REG_BINARY, QByteArray("new")), Status::ERROR_SUCCESS);

    const QList<Value> values = Values(store, key);
    ASSERT_EQ(values.size(), 4);
    EXPECT_EQ(values[0].name, "Zulu");
    EXPECT_EQ(values[1].name, "alpha");
    EXPECT_EQ(values[1].type, REG_BINARY);
    EXPECT_EQ(values[1].data, QByteArray("new"));
    EXPECT_EQ(values[2].name, "");
    EXPECT_EQ(values[3].name, "Mike");
    EXPECT_EQ(values[3].data, QByteArray("\xff\x00", 2));

    Value past;
    EXPECT_EQ(store.EnumValue(key, 4, past), Status::ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(store.EnumValue(key, 0xFFFFFFFFu, past), Status::ERROR_NO_MORE_ITEMS);

    // The same order after the database is opened again.
    Store reopened(DbPath());
    Key again;
    ASSERT_EQ(reopened.OpenKey(HKEY_CURRENT_USER, "order", again), Status::ERROR_SUCCESS);
    QStringList names;
    for (const Value& v : Values(reopened, again))
        names.append(v.name);
    EXPECT_EQ(names, (QStringList{"Zulu", "alpha", "", "Mike"}));
}

TEST_F(StoreTest, TypesAndDataAreKeptAsGiven) {
    Store store(DbPath());
    Key key;
    ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, "Types", key), Status::ERROR_SUCCESS);
    const ValueType types[] = {REG_NONE,     REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD,
                               REG_MULTI_SZ, 11,     0x7FFFFFFFu,   0xFFFFFFFFu};
    for (ValueType type : types) {
        const QByteArray data = type == REG_NONE ? QByteArray() : QByteArray("\0a\0b", 4);
        ASSERT_EQ(store.SetValue(key, QString::number(type), type, data), Status::ERROR_SUCCESS);
    }
    for (ValueType type : types) {
        Value v;
        ASSERT_EQ(store.QueryValue(key, QString::number(type), v), Status::ERROR_SUCCESS);
        EXPECT_EQ(v.type, type);
        EXPECT_EQ(v.data.size(), type == REG_NONE ? 0 : 4);
    }
    Value missing;
    EXPECT_EQ(store.QueryValue(key, "nothing", missing), Status::ERROR_FILE_NOT_FOUND);
}

TEST_F(StoreTest, BufferEnumerationAnswersMoreDataWithoutCutting) {
    Store store(DbPath());
    Key key;
    ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, "Buffers", key), Status::ERROR_SUCCESS);
    ASSERT_EQ(store.SetValue(key, "Name5", REG_BINARY, QByteArray("0123456789")),
              Status::ERROR_SUCCESS);

    struct Case {
        const char* what;
        std::uint32_t nameCapacity;
        std::uint32_t dataCapacity;
        Status expected;
        bool nameFilled;
        bool dataFilled;
    };
    const Case cases[] = {
        {"both fit exactly", 6, 10, Status::ERROR_SUCCESS, true, true},
        {"both roomy", 100, 100, Status::ERROR_SUCCESS, true, true},
        {"no room for the name's NUL", 5, 100, Status::ERROR_MORE_DATA, false, true},
        {"data one byte short", 100, 9, Status::ERROR_MORE_DATA, true, false},
        {"both short", 1, 1, Status::ERROR_MORE_DATA, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char name[128];
        std::uint8_t data[128];
        std::memset(name, '#', sizeof name);
        std::memset(data, '#', sizeof data);
        std::uint32_t nameSize = c.nameCapacity;
        std::uint32_t dataSize = c.dataCapacity;
        ValueType type = 0;
        EXPECT_EQ(store.EnumValue(key, 0, name, nameSize, &type, data, &dataSize), c.expected);
        EXPECT_EQ(type, REG_BINARY);
        EXPECT_EQ(nameSize, 5u);  // the whole name's length, without the NUL
        EXPECT_EQ(dataSize, 10u); // the whole data's length
        EXPECT_EQ(std::string(name, c.nameFilled ? 6 : 1),
                  c.nameFilled ? std::string("Name5\0", 6) : std::string("#"));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), c.dataFilled ? 10 : 1),
                  c.dataFilled ? std::string("0123456789") : std::string("#"));
    }

    // Without a data buffer only the length is told.
    char name[16];
    std::uint32_t nameSize = sizeof name;
    std::uint32_t dataSize = 0;
    EXPECT_EQ(store.EnumValue(key, 0, name, nameSize, nullptr, nullptr, &dataSize),
              Status::ERROR_SUCCESS);
    EXPECT_EQ(dataSize, 10u);
    EXPECT_EQ(store.EnumValue(key, 1, name, nameSize, nullptr, nullptr, &dataSize),
              Status::ERROR_NO_MORE_ITEMS);
}

TEST_F(StoreTest, HandlesAreCheckedAndClosed) {
    Store store(DbPath());
    QTemporaryDir otherDir;
    Store other(otherDir.filePath("other.sqlite"));
    Key foreign;
    ASSERT_EQ(other.CreateKey(HKEY_CURRENT_USER, "Foreign", foreign), Status::ERROR_SUCCESS);
    EXPECT_EQ(store.SetValue(foreign, "x", REG_SZ, QByteArray("x")), Status::ERROR_INVALID_HANDLE);

    Key key;
    ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, "Closed", key), Status::ERROR_SUCCESS);
    Key moved = std::move(key);
    EXPECT_FALSE(key.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    moved.Close();
    Value v;
    EXPECT_EQ(store.EnumValue(moved, 0, v), Status::ERROR_INVALID_HANDLE);
    EXPECT_EQ(store.SetValue(key, "x", REG_SZ, QByteArray("x")), Status::ERROR_INVALID_HANDLE);
}

TEST_F(StoreTest, LongValueNamesAreRefused) {
    Store store(DbPath());
    Key key;
    ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, "Names", key), Status::ERROR_SUCCESS);
    EXPECT_EQ(store.SetValue(key, QString(kMaxValueNameLength, 'v'), REG_SZ, QByteArray("\0", 1)),
              Status::ERROR_SUCCESS);
    EXPECT_EQ(
        store.SetValue(key, QString(kMaxValueNameLength + 1, 'v'), REG_SZ, QByteArray("\0", 1)),
        Status::ERROR_INVALID_PARAMETER);
}

TEST_F(StoreTest, GroupedWritesLandTogetherOrNotAtAll) {
    Store writer(DbPath());
    Store reader(DbPath());
    Key key;
    ASSERT_EQ(writer.CreateKey(HKEY_CURRENT_USER, "Batch", key), Status::ERROR_SUCCESS);
    Key seen;
    ASSERT_EQ(reader.OpenKey(HKEY_CURRENT_USER, "Batch", seen), Status::ERROR_SUCCESS);

    {
        WriteTransaction transaction = writer.BeginWrite();
        ASSERT_EQ(transaction.BeginStatus(), Status::ERROR_SUCCESS);
        EXPECT_EQ(writer.BeginWrite().BeginStatus(), Status::ERROR_INVALID_FUNCTION);
        ASSERT_EQ(writer.SetValue(key, "one", REG_SZ, QByteArray("1")), Status::ERROR_SUCCESS);
        ASSERT_EQ(writer.SetValue(key, "two", REG_SZ, QByteArray("2")), Status::ERROR_SUCCESS);
        Value v;
        EXPECT_EQ(reader.EnumValue(seen, 0, v), Status::ERROR_NO_MORE_ITEMS);
        EXPECT_EQ(transaction.Commit(), Status::ERROR_SUCCESS);
    }
    EXPECT_EQ(Values(reader, seen).size(), 2);

    {
        WriteTransaction abandoned = writer.BeginWrite();
        ASSERT_EQ(writer.SetValue(key, "three", REG_SZ, QByteArray("3")), Status::ERROR_SUCCESS);
        Key created;
        ASSERT_EQ(writer.CreateKey(key, "Child", created), Status::ERROR_SUCCESS);
    } // rolled back here
    EXPECT_EQ(Values(reader, seen).size(), 2);
    Key child;
    EXPECT_EQ(reader.OpenKey(seen, "Child", child), Status::ERROR_FILE_NOT_FOUND);
    // The writer goes on as before.
    EXPECT_EQ(writer.SetValue(key, "four", REG_SZ, QByteArray("4")), Status::ERROR_SUCCESS);
    EXPECT_EQ(Values(reader, seen).size(), 3);
}

// --- Opening damaged and unusable files ---------------------------------------

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Builds a small SQLite database by hand, as another program would.
void MakeDatabase(const QString& path, const char* sqlText) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sqlText, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST_F(StoreTest, DamagedFilesAreMovedAsideAndANewStoreWorks) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const QString& p) { WriteAll(p, QByteArray(5000, '\x5a') + "not a database"); }},
        {"layout of a later version",
         [](const QString& p) {
             { Store created(p); }
             MakeDatabase(p, "PRAGMA user_version = 7");
         }},
        {"an index entry that disagrees with its table",
         [](const QString& p) {
             // Found by fuzzing: the index entry of a key named HKEY_CURRENT_USER
             // below the root points at the root's own row, so every walk down
             // the keys finds the root again.
             ASSERT_TRUE(QFile::copy(QB_TEST_DATA_DIR
                                     "/fuzz/registry_file/"
                                     "regression_child_index_entry_points_at_root.sqlite",
                                     p));
             QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner);
         }},
        {"another program's database",
         [](const QString& p) { MakeDatabase(p, "CREATE TABLE t(x); INSERT INTO t VALUES(1);"); }},
        {"damaged pages",
         [](const QString& p) {
             {
                 Store store(p);
                 Key key;
                 store.CreateKey(HKEY_CURRENT_USER, "Fill", key);
                 for (int i = 0; i < 200; ++i)
                     store.SetValue(key, QString::number(i), REG_BINARY, QByteArray(300, 'x'));
             }
             MakeDatabase(p, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE");
             QFile file(p);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(4096 * 2);
             file.write(QByteArray(4096 * 3, '\xA5'));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir caseDir;
        const QString path = caseDir.filePath("registry.sqlite");
        c.make(path);
        const QByteArray original = ReadAll(path);

        Store store(path);
        ASSERT_EQ(store.OpenStatus(), Status::ERROR_SUCCESS)
            << store.LastErrorMessage().toStdString();
        ASSERT_FALSE(store.MovedAsidePath().isEmpty());
        EXPECT_TRUE(
            QFileInfo(store.MovedAsidePath())
                .fileName()
                .contains(QRegularExpression(R"(^registry\.sqlite\.corrupt-\d{8}-\d{6}$)")));
        EXPECT_EQ(ReadAll(store.MovedAsidePath()), original);

        Key key;
        ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, "Software\\After", key),
                  Status::ERROR_SUCCESS);
        ASSERT_EQ(store.SetValue(key, "ok", REG_DWORD, QByteArray("\1\0\0\0", 4)),
                  Status::ERROR_SUCCESS);
        Store again(path);
        EXPECT_TRUE(again.MovedAsidePath().isEmpty());
        Key reopened;
        EXPECT_EQ(again.OpenKey(HKEY_CURRENT_USER, "Software\\After", reopened),
                  Status::ERROR_SUCCESS);
    }
}

TEST_F(StoreTest, ASecondDamagedFileGetsItsOwnName) {
    WriteAll(DbPath(), "first garbage, long enough to be looked at as a header.........");
    WriteAll(DbPath() + "-wal", "stale journal");
    QString first;
    {
        Store store(DbPath());
        first = store.MovedAsidePath();
        EXPECT_EQ(ReadAll(first + "-wal"), QByteArray("stale journal"));
    }
    WriteAll(DbPath(), "second garbage, long enough to be looked at as a header........");
    Store store(DbPath());
    ASSERT_EQ(store.OpenStatus(), Status::ERROR_SUCCESS);
    EXPECT_NE(store.MovedAsidePath(), first);
    EXPECT_EQ(ReadAll(first).left(5), QByteArray("first"));
    EXPECT_EQ(ReadAll(store.MovedAsidePath()).left(6), QByteArray("second"));
}

TEST_F(StoreTest, AnUnusableLocationFailsEveryOperationQuietly) {
    WriteAll(dir.filePath("plainfile"), "x");
    Store store(dir.filePath("plainfile/registry.sqlite"));
    EXPECT_NE(store.OpenStatus(), Status::ERROR_SUCCESS);
    Key key;
    EXPECT_EQ(store.CreateKey(HKEY_CURRENT_USER, "A", key), store.OpenStatus());
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(store.SetValue(key, "v", REG_SZ, QByteArray("v")), store.OpenStatus());
    EXPECT_EQ(store.BeginWrite().BeginStatus(), store.OpenStatus());
    EXPECT_FALSE(QFileInfo(dir.filePath("plainfile")).isDir());
}

TEST_F(StoreTest, OpeningCreatesTheFolderPrivateToTheUser) {
    const QString path = dir.filePath("config/quillbeam/registry.sqlite");
    Store store(path);
    ASSERT_EQ(store.OpenStatus(), Status::ERROR_SUCCESS);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadOther | QFile::ReadGroup), 0);
    EXPECT_EQ(QFile::permissions(dir.filePath("config/quillbeam")) &
                  (QFile::ReadOther | QFile::ReadGroup),
              0);
}

// The settings name servers and accounts: no file of the store may be
// readable by others, whatever the process's umask lets through.
TEST_F(StoreTest, EveryFileTheStoreMakesIsPrivateToTheUser) {
    const mode_t savedMask = ::umask(022);
    {
        Store store(DbPath());
        ASSERT_EQ(store.OpenStatus(), Status::ERROR_SUCCESS);
        Key key;
        ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, "Software\\Private", key),
                  Status::ERROR_SUCCESS);
        ASSERT_EQ(store.SetValue(key, "FTU", REG_SZ, QByteArray("camera")), Status::ERROR_SUCCESS);
        // While it is open, the journal files exist beside it.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            SCOPED_TRACE(suffix);
            const QString path = DbPath() + QLatin1String(suffix);
            ASSERT_TRUE(QFile::exists(path));
            EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::WriteGroup |
                                                  QFile::ReadOther | QFile::WriteOther),
                      0);
        }
    }
    ::umask(savedMask);
}

// A link at the store's path may lead anywhere: to an empty file, into a
// shared temporary folder, to someone else's database. It is moved aside like
// a damaged file and never followed.
TEST_F(StoreTest, ASymbolicLinkAtThePathIsMovedAsideAndNeverFollowed) {
    const struct {
        const char* what;
        std::function<void(const QString&)> makeTarget;
    } cases[] = {
        {"to an empty file", [](const QString& t) { WriteAll(t, {}); }},
        {"dangling into a shared folder", [](const QString&) {}},
        {"to another store",
         [](const QString& t) {
             Store other(t);
             Key key;
             other.CreateKey(HKEY_CURRENT_USER, "Other", key);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir shared;
        QTemporaryDir caseDir;
        const QString target = shared.filePath("target.sqlite");
        c.makeTarget(target);
        const QStringList sharedBefore = QDir(shared.path()).entryList(QDir::Files);
        const QByteArray targetBefore = ReadAll(target);
        const QString path = caseDir.filePath("registry.sqlite");
        ASSERT_TRUE(QFile::link(target, path));

        Store store(path);
        ASSERT_EQ(store.OpenStatus(), Status::ERROR_SUCCESS)
            << store.LastErrorMessage().toStdString();
        Key key;
        ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, "Software\\After", key),
                  Status::ERROR_SUCCESS);
        ASSERT_EQ(store.SetValue(key, "ok", REG_DWORD, QByteArray("\1\0\0\0", 4)),
                  Status::ERROR_SUCCESS);

        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_TRUE(QFileInfo(path).isFile());
        EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), 0);
        ASSERT_FALSE(store.MovedAsidePath().isEmpty());
        EXPECT_TRUE(QFileInfo(store.MovedAsidePath()).isSymLink());
        EXPECT_EQ(QFileInfo(store.MovedAsidePath()).symLinkTarget(), target);
        // Nothing was made or changed where the link pointed.
        EXPECT_EQ(QDir(shared.path()).entryList(QDir::Files), sharedBefore);
        EXPECT_EQ(ReadAll(target), targetBefore);
    }
}

// Another program holds the file's write lock: a write gives up after the
// store's short wait with ERROR_BUSY (not the 8 s it once waited), reads and
// opening go on, and writes work again once the lock is gone.
TEST_F(StoreTest, WhileAnotherProgramHoldsTheLockWritesFailAfterTheShortWaitAndReadsGoOn) {
    {
        Store first(DbPath());
        Key key;
        ASSERT_EQ(first.CreateKey(HKEY_CURRENT_USER, "Software\\cam", key), Status::ERROR_SUCCESS);
        ASSERT_EQ(first.SetValue(key, "OFS", REG_SZ, QByteArray("5\0", 2)), Status::ERROR_SUCCESS);
    }
    // Let go after 3 s by itself: a write that waited for it would go through.
    qb::test::StoreLocker locker;
    ASSERT_EQ(locker.Lock(DbPath(), std::chrono::seconds(3)), QString());

    Store store(DbPath());
    ASSERT_EQ(store.OpenStatus(), Status::ERROR_SUCCESS) << store.LastErrorMessage().toStdString();
    EXPECT_FALSE(store.ReadOnly());
    EXPECT_EQ(store.LockWait(), kShortLockWait);
    Key key;
    ASSERT_EQ(store.OpenKey(HKEY_CURRENT_USER, "Software\\cam", key), Status::ERROR_SUCCESS);
    Value value;
    EXPECT_EQ(store.QueryValue(key, "OFS", value), Status::ERROR_SUCCESS);
    EXPECT_EQ(value.data, QByteArray("5\0", 2));
    EXPECT_EQ(store.SetValue(key, "OFS", REG_SZ, QByteArray("7\0", 2)), Status::ERROR_BUSY);
    Key made;
    EXPECT_EQ(store.CreateKey(HKEY_CURRENT_USER, "Software\\other", made), Status::ERROR_BUSY);
    EXPECT_EQ(store.BeginWrite().BeginStatus(), Status::ERROR_BUSY);

    locker.Release();
    EXPECT_EQ(store.SetValue(key, "OFS", REG_SZ, QByteArray("7\0", 2)), Status::ERROR_SUCCESS);
    EXPECT_EQ(store.QueryValue(key, "OFS", value), Status::ERROR_SUCCESS);
    EXPECT_EQ(value.data, QByteArray("7\0", 2));
}

TEST(RegistryPath, FollowsXdgConfigHome) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");

    qputenv("XDG_CONFIG_HOME", "/tmp/xdg-here");
    EXPECT_EQ(DefaultRegistryPath(), "/tmp/xdg-here/quillbeam/registry.sqlite");
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(DefaultRegistryPath(), QDir::homePath() + "/.config/quillbeam/registry.sqlite");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultRegistryPath(), QDir::homePath() + "/.config/quillbeam/registry.sqlite");

    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
}

} // namespace
