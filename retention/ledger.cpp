/*
 * Keeps the record of saved files and uploaded names in one SQLite database. The constructor opens
 * the file, checks or creates its tables, and, when it finds the file damaged or foreign, moves it
 * aside and tries once more. After that the open handle is the only sign that the ledger works:
 * the query and record methods test it first and answer empty, zero or false without it. Their
 * failed statements go through Failed, which drops the handle on damage. Values reach the SQL as
 * bound parameters, numbered from 1, while result columns are read from 0.
 */
#include "retention/ledger.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <sys/stat.h>

#include "platform/core/private_folder.h"
#include "platform/registry/damaged_file.h"
#include "retention/retention_log.h"

namespace qb::retention {
namespace {

using registry::sql::Statement;

// Must equal the user_version that ends kCreateLayout. A file with another nonzero number is
// treated as damaged and moved aside, so raising it starts a new ledger unless an upgrade step is
// added.
constexpr int kLayoutVersion = 1;
constexpr int kBusyTimeoutMs = 8000;

// Run in this order inside one transaction. AUTOINCREMENT never gives an id out twice, even after
// the newest row is deleted, which the save order and the paging by id rely on. A path is unique
// across all cameras, not per camera. The first index also holds size, so a camera's total can be
// read from the index alone.
constexpr const char* kCreateLayout[] = {
    "CREATE TABLE saved_files("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " camera TEXT NOT NULL,"
    " path TEXT NOT NULL UNIQUE,"
    " size INTEGER NOT NULL,"
    " mtime_ns INTEGER NOT NULL,"
    " saved INTEGER NOT NULL,"
    " film INTEGER NOT NULL)",
    "CREATE INDEX saved_files_in_order ON saved_files(camera, id, size)",
    "CREATE INDEX saved_files_by_time ON saved_files(camera, saved, id)",
    "CREATE INDEX saved_files_by_film ON saved_files(camera, film, saved)",
    "CREATE TABLE uploaded_names("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " camera TEXT NOT NULL,"
    " server TEXT NOT NULL,"
    " folder TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " uploaded INTEGER NOT NULL,"
    " UNIQUE(camera, server, folder, name))",
    "CREATE INDEX uploaded_names_by_time ON uploaded_names(camera, server, uploaded)",
    "PRAGMA user_version = 1",
};

// Files reads these columns by position, so the order here and there must change together. The
// space at the end lets a WHERE clause follow.
constexpr char kFileColumns[] = "SELECT id, path, size, mtime_ns, saved, film FROM saved_files ";

// SQLite keeps the primary code in the low eight bits of an extended one: 267, a kind of
// corruption, gives 11, SQLITE_CORRUPT.
bool IsDamage(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

QString OneLine(QString text) {
    return text.replace(u'\n', QStringLiteral("; "));
}

// BEGIN IMMEDIATE takes the write lock at once, so a busy database fails at the start and not
// between two writes. SQLite leaves autocommit mode while a transaction is open, so the destructor
// rolls back after an early return or a failed commit and does nothing after a good one.
class Transaction {
public:
    explicit Transaction(sqlite3* db)
        : db_(db), begin_(registry::sql::Execute(db, "BEGIN IMMEDIATE")) {}
    ~Transaction() {
        if (!sqlite3_get_autocommit(db_))
            registry::sql::Execute(db_, "ROLLBACK");
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    int BeginResult() const { return begin_; }
    int Commit() { return registry::sql::Execute(db_, "COMMIT"); }

private:
    sqlite3* db_;
    int begin_;
};

} // namespace

std::optional<FileStamp> StampOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // Widened before the multiplication: 3 s and 5 ns make 3000000005, which no longer fits in 32
    // signed bits.
    return FileStamp{static_cast<std::int64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                         info.st_mtim.tv_nsec};
}

QString DefaultLedgerPath() {
    return core::StateFolder() + QStringLiteral("/ledger.sqlite");
}

// Never throws on a ledger it cannot use by its own choice: it logs the reason and leaves db_
// empty, and the camera then runs without deletions.
Ledger::Ledger(const QString& path) : path_(path) {
    if (!core::MakePrivateFolders(QFileInfo(path).absolutePath())) {
        qCWarning(lcRetention).noquote()
            << QStringLiteral("image ledger %1 cannot be opened: its folder cannot be made; "
                              "old images are not deleted in this run")
                   .arg(path);
        return;
    }
    OpenOutcome outcome = TryOpen();
    if (outcome == OpenOutcome::Damaged) {
        // The file is identified before the handle closes and again after, and moved only if both
        // agree. If another file took the path in between, it stays untouched and this run goes
        // without a ledger.
        const auto damaged = registry::IdentifyFile(path);
        db_.reset();
        if (damaged && registry::IdentifyFile(path) == damaged) {
            if (auto moved = registry::MoveAsideDamaged(path, QDateTime::currentDateTime())) {
                movedAside_ = *moved;
                qCWarning(lcRetention).noquote()
                    << QStringLiteral("image ledger %1 is not usable (%2): moved to %3; the "
                                      "images it listed are no longer deleted, a new ledger "
                                      "starts")
                           .arg(path, OneLine(why_), movedAside_);
                // The path is free now, so this makes a new database. A second bad result is not
                // moved aside again but ends in the warning below.
                outcome = TryOpen();
            }
        }
    }
    if (outcome != OpenOutcome::Ok) {
        // Usable looks only at the handle, so one left from a failed open or check has to go.
        db_.reset();
        qCWarning(lcRetention).noquote()
            << QStringLiteral("image ledger %1 cannot be opened (%2): old images are not "
                              "deleted in this run")
                   .arg(path, OneLine(why_));
    }
}

Ledger::~Ledger() = default;

Ledger::OpenOutcome Ledger::TryOpen() {
    // The ledger names every image of the user's cameras: only the file at
    // its own path, never through a link, never a file that is not SQLite's.
    if (registry::IsSymbolicLink(path_)) {
        why_ = QStringLiteral("a symbolic link, not a file");
        return OpenOutcome::Damaged;
    }
    // A missing or empty file skips this test and becomes a new database.
    if (QFileInfo info(path_); info.isFile() && info.size() > 0) {
        QFile file(path_);
        // The header is 15 characters and a zero byte; the explicit length keeps that zero in the
        // comparison. A file that cannot be read here is left for OpenDatabase to judge.
        if (file.open(QIODevice::ReadOnly) &&
            file.read(16) != QByteArray("SQLite format 3\0", 16)) {
            why_ = QStringLiteral("not a database");
            return OpenOutcome::Damaged;
        }
    }
    const int rc = registry::sql::OpenDatabase(path_, db_);
    if (rc != SQLITE_OK) {
        why_ = registry::sql::ErrorMessage(db_.get());
        return IsDamage(rc) ? OpenOutcome::Damaged : OpenOutcome::Failed;
    }
    // Set before the layout check, whose BEGIN IMMEDIATE may have to wait for another process that
    // holds the lock.
    sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
    return CheckOrCreateLayout();
}

// One write transaction covers the checks and the creation. Of two processes that start on a new
// file, the second waits for the lock and then finds version 1 and the finished tables. A failure
// on the way rolls back, so no half-made layout stays behind.
Ledger::OpenOutcome Ledger::CheckOrCreateLayout() {
    sqlite3* db = db_.get();
    const auto failed = [&](int rc) {
        why_ = registry::sql::ErrorMessage(db);
        return IsDamage(rc) ? OpenOutcome::Damaged : OpenOutcome::Failed;
    };
    // Looked at before anything is written, so a file moved aside is as it was found.
    Transaction transaction(db);
    if (transaction.BeginResult() != SQLITE_OK)
        return failed(transaction.BeginResult());
    {
        // A sound database gives the single row "ok"; otherwise the first row describes the damage
        // and becomes the reason in the log.
        Statement check(db, "PRAGMA quick_check");
        const int rc = check.Step();
        if (rc != SQLITE_ROW)
            return failed(rc);
        if (check.ColumnText(0) != QLatin1String("ok")) {
            why_ = check.ColumnText(0);
            return OpenOutcome::Damaged;
        }
    }
    Statement version(db, "PRAGMA user_version");
    if (const int rc = version.Step(); rc != SQLITE_ROW)
        return failed(rc);
    const std::int64_t found = version.ColumnInt(0);
    if (found == 0) {
        // Version 0 is what a new file has, but also a database whose maker never set one. Only a
        // file without any table or index may get the layout.
        Statement tables(db, "SELECT count(*) FROM sqlite_master");
        if (const int rc = tables.Step(); rc != SQLITE_ROW)
            return failed(rc);
        if (tables.ColumnInt(0) != 0) {
            why_ = QStringLiteral("the file holds another program's database");
            return OpenOutcome::Damaged;
        }
        for (const char* statement : kCreateLayout) {
            if (const int rc = registry::sql::Execute(db, statement); rc != SQLITE_OK)
                return failed(rc);
        }
    } else if (found != kLayoutVersion) {
        why_ = QStringLiteral("ledger layout %1 is not this program's %2")
                   .arg(found)
                   .arg(kLayoutVersion);
        return OpenOutcome::Damaged;
    } else {
        // Nothing is read with LIMIT 0; preparing the statement already fails if a table or a
        // column is missing.
        Statement files(db, "SELECT id, camera, path, size, mtime_ns, saved, film FROM "
                            "saved_files LIMIT 0");
        Statement names(db, "SELECT id, camera, server, folder, name, uploaded FROM "
                            "uploaded_names LIMIT 0");
        if (!files.Ok() || !names.Ok()) {
            why_ = QStringLiteral("the file holds another program's database");
            return OpenOutcome::Damaged;
        }
    }
    if (const int rc = transaction.Commit(); rc != SQLITE_OK)
        return failed(rc);
    registry::sql::Execute(db, "PRAGMA journal_mode=WAL");
    return OpenOutcome::Ok;
}

// Returns false in every case, so callers can write `return Failed(rc)` or `rc == SQLITE_DONE ||
// Failed(rc)`. Other errors, such as a lock held too long, keep the ledger open and are not logged
// here, so a later call may work.
bool Ledger::Failed(int rc) {
    if (IsDamage(rc) && db_) {
        // Nothing is deleted by guess: the rest of the run deletes nothing.
        qCWarning(lcRetention).noquote()
            << QStringLiteral("image ledger %1 turned out damaged (%2): old images are not "
                              "deleted in this run; it is moved aside at the next start")
                   .arg(path_, OneLine(registry::sql::ErrorMessage(db_.get())));
        db_.reset();
    }
    return false;
}

// If a path with row 3 is saved again when the last id given out was 8, row 3 goes and row 9
// becomes the latest. Both steps share a transaction, so other readers never find the path without
// a row. The delete goes by path alone, so a camera that writes over another's file takes the
// entry over.
bool Ledger::RecordSave(const QString& camera, const QString& path, const FileStamp& stamp,
                        std::int64_t saved, FilmState film) {
    if (!db_)
        return false;
    Transaction transaction(db_.get());
    if (transaction.BeginResult() != SQLITE_OK)
        return Failed(transaction.BeginResult());
    // A new row, not an update: the id orders the saves whatever the clock said.
    Statement remove(db_.get(), "DELETE FROM saved_files WHERE path = ?1");
    remove.Bind(1, path);
    if (const int rc = remove.Step(); rc != SQLITE_DONE)
        return Failed(rc);
    Statement insert(db_.get(), "INSERT INTO saved_files(camera, path, size, mtime_ns, saved, "
                                "film) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    insert.Bind(1, camera);
    insert.Bind(2, path);
    insert.Bind(3, stamp.size);
    insert.Bind(4, stamp.mtimeNs);
    insert.Bind(5, saved);
    insert.Bind(6, static_cast<std::int64_t>(film));
    if (const int rc = insert.Step(); rc != SQLITE_DONE)
        return Failed(rc);
    if (const int rc = transaction.Commit(); rc != SQLITE_OK)
        return Failed(rc);
    return true;
}

// An id that has no row counts as success, since a DELETE that matches nothing also ends in
// SQLITE_DONE.
bool Ledger::Forget(std::int64_t fileId) {
    if (!db_)
        return false;
    Statement remove(db_.get(), "DELETE FROM saved_files WHERE id = ?1");
    remove.Bind(1, fileId);
    const int rc = remove.Step();
    return rc == SQLITE_DONE || Failed(rc);
}

// All or nothing: an error halfway drops the rows already read, so no caller acts on part of a
// result. To the paging loops the empty list looks like the last page, and they stop.
std::vector<SavedFile> Ledger::Files(Statement& select) {
    std::vector<SavedFile> files;
    int rc;
    while ((rc = select.Step()) == SQLITE_ROW) {
        files.push_back(SavedFile{select.ColumnInt(0), select.ColumnText(1),
                                  FileStamp{select.ColumnInt(2), select.ColumnInt(3)},
                                  select.ColumnInt(4),
                                  static_cast<FilmState>(select.ColumnInt(5))});
    }
    if (rc != SQLITE_DONE) {
        Failed(rc);
        return {};
    }
    return files;
}

std::vector<SavedFile> Ledger::InSaveOrder(const QString& camera, std::int64_t afterId, int limit) {
    if (!db_)
        return {};
    Statement select(db_.get(), std::string(kFileColumns) +
                                    "WHERE camera = ?1 AND id > ?2 ORDER BY id LIMIT ?3");
    select.Bind(1, camera);
    select.Bind(2, afterId);
    select.Bind(3, std::int64_t{limit});
    return Files(select);
}

// Sorted by id, not by time, because the id is the paging cursor. After the clock was set back the
// two differ: row 4 saved at 900 comes before row 5 saved at 100. A file saved exactly at `before`
// is not included.
std::vector<SavedFile> Ledger::SavedBefore(const QString& camera, std::int64_t before,
                                           std::int64_t afterId, int limit) {
    if (!db_)
        return {};
    Statement select(db_.get(), std::string(kFileColumns) +
                                    "WHERE camera = ?1 AND saved < ?2 AND id > ?3 "
                                    "ORDER BY id LIMIT ?4");
    select.Bind(1, camera);
    select.Bind(2, before);
    select.Bind(3, afterId);
    select.Bind(4, std::int64_t{limit});
    return Files(select);
}

// Adds up the recorded sizes, not what is on the disk now. SQLite's total() gives 0 where sum()
// would give NULL, and it works in floating point, so it cannot fail on integer overflow. An error
// answers 0, which is under any limit, so nothing is deleted for size.
std::int64_t Ledger::TotalBytes(const QString& camera) {
    if (!db_)
        return 0;
    Statement sum(db_.get(), "SELECT total(size) FROM saved_files WHERE camera = ?1");
    sum.Bind(1, camera);
    const int rc = sum.Step();
    if (rc != SQLITE_ROW) {
        Failed(rc);
        return 0;
    }
    return sum.ColumnInt(0);
}

// An aggregate gives one row even when no file matches, so a missing row here is an error, unlike
// in NewestSave.
std::optional<std::int64_t> Ledger::LatestFileId(const QString& camera) {
    if (!db_)
        return std::nullopt;
    Statement latest(db_.get(), "SELECT max(id) FROM saved_files WHERE camera = ?1");
    latest.Bind(1, camera);
    const int rc = latest.Step();
    if (rc != SQLITE_ROW) {
        Failed(rc);
        return std::nullopt;
    }
    if (latest.ColumnInt(0) == 0) // NULL: no file (ids start at 1)
        return std::nullopt;
    return latest.ColumnInt(0);
}

// Takes the greatest time, not the time of the highest id: after the clock was set back, an
// earlier row can hold the newest time, and ClockTrusted has to compare with that one.
std::optional<std::int64_t> Ledger::NewestSave(const QString& camera) {
    if (!db_)
        return std::nullopt;
    Statement newest(db_.get(), "SELECT saved FROM saved_files WHERE camera = ?1 "
                                "ORDER BY saved DESC LIMIT 1");
    newest.Bind(1, camera);
    const int rc = newest.Step();
    if (rc == SQLITE_ROW)
        return newest.ColumnInt(0);
    if (rc != SQLITE_DONE)
        Failed(rc);
    return std::nullopt;
}

// With the end left out, adjoining ranges share no still: one saved at 86400 belongs to
// 86400-172800 and not to 0-86400. The id settles the order within one second.
std::vector<SavedFile> Ledger::Awaiting(const QString& camera, std::int64_t from, std::int64_t to) {
    if (!db_)
        return {};
    Statement select(db_.get(), std::string(kFileColumns) +
                                    "WHERE camera = ?1 AND film = ?2 AND saved >= ?3 AND "
                                    "saved < ?4 ORDER BY saved, id");
    select.Bind(1, camera);
    select.Bind(2, static_cast<std::int64_t>(FilmState::Awaiting));
    select.Bind(3, from);
    select.Bind(4, to);
    return Files(select);
}

std::optional<std::int64_t> Ledger::OldestAwaiting(const QString& camera, std::int64_t before) {
    if (!db_)
        return std::nullopt;
    Statement oldest(db_.get(), "SELECT saved FROM saved_files WHERE camera = ?1 AND film = ?2 "
                                "AND saved < ?3 ORDER BY saved LIMIT 1");
    oldest.Bind(1, camera);
    oldest.Bind(2, static_cast<std::int64_t>(FilmState::Awaiting));
    oldest.Bind(3, before);
    const int rc = oldest.Step();
    if (rc == SQLITE_ROW)
        return oldest.ColumnInt(0);
    if (rc != SQLITE_DONE)
        Failed(rc);
    return std::nullopt;
}

// Changes only rows that still wait, so a repeated call does nothing and a filmed still cannot
// become given up. Any state but Awaiting opens the stills to both deletion passes. A range
// without waiting stills is a success.
bool Ledger::SetFilmState(const QString& camera, std::int64_t from, std::int64_t to,
                          FilmState state) {
    if (!db_)
        return false;
    Statement update(db_.get(), "UPDATE saved_files SET film = ?1 WHERE camera = ?2 AND "
                                "film = ?3 AND saved >= ?4 AND saved < ?5");
    update.Bind(1, static_cast<std::int64_t>(state));
    update.Bind(2, camera);
    update.Bind(3, static_cast<std::int64_t>(FilmState::Awaiting));
    update.Bind(4, from);
    update.Bind(5, to);
    const int rc = update.Step();
    return rc == SQLITE_DONE || Failed(rc);
}

// On a conflict the row keeps its id and takes the later time. With 500 recorded, an upload at 800
// moves it to 800, while one at 300, after the clock was set back, leaves 500, so the name does
// not come due early.
bool Ledger::RecordUpload(const QString& camera, const QString& server, const QString& folder,
                          const QString& name, std::int64_t uploaded) {
    if (!db_)
        return false;
    Statement upsert(db_.get(),
                     "INSERT INTO uploaded_names(camera, server, folder, name, uploaded) "
                     "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(camera, server, folder, name) "
                     "DO UPDATE SET uploaded = max(uploaded, excluded.uploaded)");
    upsert.Bind(1, camera);
    upsert.Bind(2, server);
    upsert.Bind(3, folder);
    upsert.Bind(4, name);
    upsert.Bind(5, uploaded);
    const int rc = upsert.Step();
    return rc == SQLITE_DONE || Failed(rc);
}

// The server text must match exactly as recorded. There is no cursor: names stay in the result
// until ForgetUpload removes them, so the oldest remaining ones are offered first each time.
std::vector<UploadedName> Ledger::UploadedBefore(const QString& camera, const QString& server,
                                                 std::int64_t before, int limit) {
    if (!db_)
        return {};
    Statement select(db_.get(), "SELECT id, server, folder, name, uploaded FROM uploaded_names "
                                "WHERE camera = ?1 AND server = ?2 AND uploaded < ?3 "
                                "ORDER BY uploaded, id LIMIT ?4");
    select.Bind(1, camera);
    select.Bind(2, server);
    select.Bind(3, before);
    select.Bind(4, std::int64_t{limit});
    std::vector<UploadedName> names;
    int rc;
    while ((rc = select.Step()) == SQLITE_ROW) {
        names.push_back(UploadedName{select.ColumnInt(0), select.ColumnText(1),
                                     select.ColumnText(2), select.ColumnText(3),
                                     select.ColumnInt(4)});
    }
    // As in Files, an error gives no names instead of some.
    if (rc != SQLITE_DONE) {
        Failed(rc);
        return {};
    }
    return names;
}

// Succeeds for an id that is already gone, so reporting the same name twice does no harm.
bool Ledger::ForgetUpload(std::int64_t uploadId) {
    if (!db_)
        return false;
    Statement remove(db_.get(), "DELETE FROM uploaded_names WHERE id = ?1");
    remove.Bind(1, uploadId);
    const int rc = remove.Step();
    return rc == SQLITE_DONE || Failed(rc);
}

} // namespace qb::retention
