/*
 * Keeps a tree of named keys and typed values in one SQLite file behind registry-style calls. The
 * constructor checks the file before using it, tries to move a damaged one aside and start anew,
 * and falls back to read only where writing is impossible. Later calls turn a KeyRef into a row id
 * with ResolveKey, find names by their folded form and return a Status, while Fail leaves SQLite's
 * text in lastError_. Writes go through ScopedWrite, which opens a transaction of its own or, when
 * inTransaction_ is set, joins the one BeginWrite started.
 */
#include "platform/registry/store.h"

#include <chrono>
#include <thread>

#include <cstring>
#include <utility>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>

#include "platform/registry/damaged_file.h"
#include "platform/registry/registry_log.h"

namespace qb::registry {
namespace {

// Layout 1 is the first one; a later layout migrates from the number it finds.
constexpr int kSchemaVersion = 1;
// Must match the id in the schema's INSERT and in the root query of CheckLayout.
constexpr std::int64_t kRootId = 1;

// CreateLayout runs these in order in one transaction, so a file has the whole layout or still
// reads version 0. AUTOINCREMENT never hands out an id again: new rows sort after older ones, and
// a Key kept after its row was deleted cannot come to name a newer key.
constexpr const char* kCreateSchema[] = {
    "CREATE TABLE keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER REFERENCES keys(id),"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL)",
    "CREATE UNIQUE INDEX keys_by_name ON keys(parent, folded)",
    "CREATE TABLE vals("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " key INTEGER NOT NULL REFERENCES keys(id),"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL)",
    "CREATE UNIQUE INDEX vals_by_name ON vals(key, folded)",
    "INSERT INTO keys(id, parent, name, folded) VALUES(1, NULL, 'HKEY_CURRENT_USER',"
    " 'hkey_current_user')",
    "PRAGMA user_version = 1",
};

// Names compare by their Unicode case folding; the folded form is what the
// unique indexes hold.
QString Fold(const QString& name) {
    // Storing and looking up must fold alike: "Proxy" and "PROXY" both become "proxy" and meet the
    // same row. Another folding would leave rows already stored under the old form unfound.
    return name.toCaseFolded();
}

// Counts a surrogate pair once and a lone surrogate as one, so a letter followed by an emoji is
// three UTF-16 units but two characters. The name length limits are measured this way.
qsizetype CharacterCount(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

// A log line stays one line (SQLite's integrity report has several).
QString OneLine(QString text) {
    return text.replace(u'\n', QStringLiteral("; "));
}

// Failures after which the file may still be read.
bool WritingImpossible(Status status) {
    // A busy file is not among these: a lock that outlasts the wait makes opening fail instead of
    // giving a read-only store.
    return status == Status::ERROR_ACCESS_DENIED || status == Status::ERROR_CANTWRITE ||
           status == Status::ERROR_CANTOPEN;
}

bool IsDamage(int rc) {
    // Extended codes carry the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and
    // 779 & 0xFF is 11, SQLITE_CORRUPT.
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Maps primary codes, since connections report extended ones. Codes without a case of their own,
// damage among them, end as ERROR_BADDB.
Status StatusFor(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return Status::ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Status::ERROR_BUSY;
    case SQLITE_NOMEM:
        return Status::ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return Status::ERROR_ACCESS_DENIED;
    case SQLITE_CANTOPEN:
        return Status::ERROR_CANTOPEN;
    case SQLITE_FULL:
        return Status::ERROR_CANTWRITE;
    case SQLITE_IOERR:
        // Reading and writing share the primary code SQLITE_IOERR, so the full code decides here.
        // I/O failures other than these two reads count as write failures, which lets the
        // constructor still try read only.
        return rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ ? Status::ERROR_CANTREAD
                                                                        : Status::ERROR_CANTWRITE;
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
        return Status::ERROR_INVALID_PARAMETER;
    default:
        return Status::ERROR_BADDB;
    }
}

// A read transaction: the statements inside it see one state of the file.
class ReadSnapshot {
public:
    // A plain BEGIN takes no lock yet; the first read after it fixes the state that the later
    // statements see.
    explicit ReadSnapshot(sqlite3* db) : db_(db), begin_(sql::Execute(db, "BEGIN")) {}
    ~ReadSnapshot() {
        // Autocommit is on when BEGIN failed or SQLite has already rolled back after an error;
        // there is then nothing to end.
        if (!sqlite3_get_autocommit(db_))
            sql::Execute(db_, "ROLLBACK");
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;
    int BeginResult() const { return begin_; }

private:
    sqlite3* db_;
    int begin_;
};

} // namespace

// --- Key -------------------------------------------------------------------

Key::Key(Key&& other) noexcept
    : store_(std::exchange(other.store_, nullptr)), id_(std::exchange(other.id_, 0)) {}

Key& Key::operator=(Key&& other) noexcept {
    // Without this test a self-move would clear both fields in Close before reading them.
    if (this != &other) {
        Close();
        store_ = std::exchange(other.store_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

// Nothing in the file is held by a Key, so closing only forgets the store and the row id.
// ResolveKey refuses an id of 0.
void Key::Close() {
    store_ = nullptr;
    id_ = 0;
}

// --- Writes ----------------------------------------------------------------

// One write operation: its own transaction, or a part of the caller's.
class Store::ScopedWrite {
public:
    // own_ is settled before Begin runs, because Begin sets inTransaction_ and the write would
    // then look like a part of the caller's.
    explicit ScopedWrite(Store& store) : store_(store), own_(!store.inTransaction_) {
        begin_ = own_ ? store_.Begin() : Status::ERROR_SUCCESS;
    }
    ~ScopedWrite() {
        // An early return undoes the operation's own transaction. Inside the caller's transaction
        // nothing is undone here: what was written so far stays until the caller commits or drops
        // the whole.
        if (own_ && begin_ == Status::ERROR_SUCCESS && !done_)
            store_.Rollback();
    }
    Status BeginStatus() const { return begin_; }
    Status Commit() {
        // Set even if the commit fails, since Store::Commit has then rolled back already.
        done_ = true;
        return own_ ? store_.Commit() : Status::ERROR_SUCCESS;
    }

private:
    Store& store_;
    bool own_;
    bool done_ = false;
    Status begin_;
};

Status Store::Begin() {
    if (readOnly_) {
        lastError_ = QStringLiteral("the settings file was opened read only");
        return Status::ERROR_ACCESS_DENIED;
    }
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not halfway through the operation. What is read afterwards cannot be changed by another
    // program before the commit.
    const int rc = sql::Execute(db_.get(), "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return Fail(rc);
    inTransaction_ = true;
    return Status::ERROR_SUCCESS;
}

Status Store::Commit() {
    const int rc = sql::Execute(db_.get(), "COMMIT");
    if (rc != SQLITE_OK) {
        // The message is fetched first, as the ROLLBACK would replace it. A COMMIT that fails as
        // busy leaves the transaction open, and the next BEGIN would fail inside it.
        const Status status = Fail(rc);
        Rollback();
        return status;
    }
    inTransaction_ = false;
    return Status::ERROR_SUCCESS;
}

void Store::Rollback() {
    // SQLite ends the transaction itself after some errors, such as a full disk. The flag is
    // cleared in either case, so that the next write starts a transaction of its own.
    if (!sqlite3_get_autocommit(db_.get()))
        sql::Execute(db_.get(), "ROLLBACK");
    inTransaction_ = false;
}

WriteTransaction Store::BeginWrite() {
    if (openStatus_ != Status::ERROR_SUCCESS)
        return WriteTransaction(this, openStatus_);
    // Transactions do not nest: a second one gets ERROR_INVALID_FUNCTION in the returned object,
    // while single operations such as SetValue join the open one.
    if (inTransaction_)
        return WriteTransaction(this, Status::ERROR_INVALID_FUNCTION);
    return WriteTransaction(this, Begin());
}

// The source goes inactive, so that only one of the two objects ends the transaction.
WriteTransaction::WriteTransaction(WriteTransaction&& other) noexcept
    : store_(other.store_), begin_(other.begin_), active_(std::exchange(other.active_, false)) {}

WriteTransaction::~WriteTransaction() {
    if (active_)
        store_->Rollback();
}

Status WriteTransaction::Commit() {
    // A second Commit, or one on a moved-from object, gives ERROR_INVALID_FUNCTION; if the
    // transaction never began, the reason for that is repeated.
    if (!active_)
        return begin_ == Status::ERROR_SUCCESS ? Status::ERROR_INVALID_FUNCTION : begin_;
    // Cleared before the outcome is known, because Store::Commit rolls back on failure. Left set,
    // the destructor would roll back whatever transaction is open by then.
    active_ = false;
    return store_->Commit();
}

// --- Opening ----------------------------------------------------------------

Store::Store(const QString& path, std::chrono::milliseconds lockWait)
    : path_(path), lockWait_(lockWait) {
    const QFileInfo info(path);
    QDir folder = info.absoluteDir();
    // Only a folder made here is closed to other users; an existing one keeps its permissions.
    if (!folder.exists()) {
        if (!QDir().mkpath(folder.absolutePath())) {
            lastError_ = QStringLiteral("cannot create folder %1").arg(folder.absolutePath());
            openStatus_ = Status::ERROR_CANTOPEN;
            qCWarning(lcRegistry).noquote()
                << QStringLiteral("settings file %1 cannot be opened: %2")
                       .arg(path, OneLine(lastError_));
            return;
        }
        // The settings name the user's servers and accounts.
        QFile::setPermissions(folder.absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Must be asked before TryOpen, which creates a missing file.
    const bool existed = QFile::exists(path);

    OpenOutcome outcome = TryOpen(sql::OpenMode::ReadWrite);
    if (outcome == OpenOutcome::Damaged) {
        // The identity is taken before the connection closes and compared after. If the path names
        // another file by then, that file stays where it is and nothing is moved.
        const auto damaged = IdentifyFile(path);
        db_.reset();
        if (damaged && IdentifyFile(path) == damaged) {
            if (auto moved = MoveAsideDamaged(path, QDateTime::currentDateTime())) {
                movedAside_ = *moved;
                qCWarning(lcRegistry).noquote()
                    << QStringLiteral("settings file %1 is not usable (%2): moved to %3, a new one "
                                      "is made")
                           .arg(path, OneLine(lastError_), movedAside_);
            }
        }
        // Without a move a second attempt would meet the same file. openStatus_ still holds the
        // first failure, so a file in a folder that allows no renaming can go on to OpenReadOnly.
        outcome = movedAside_.isEmpty() ? OpenOutcome::Failed : TryOpen(sql::OpenMode::ReadWrite);
    }
    if (outcome == OpenOutcome::Failed && WritingImpossible(openStatus_))
        outcome = OpenReadOnly();
    if (outcome != OpenOutcome::Ok) {
        db_.reset();
        // Outcome turns an unexpected SQLITE_DONE into ERROR_SUCCESS. A store without a connection
        // must not carry that status, since ResolveKey and BeginWrite take it to mean that db_ can
        // be used.
        if (openStatus_ == Status::ERROR_SUCCESS)
            openStatus_ = Status::ERROR_BADDB;
        qCWarning(lcRegistry).noquote() << QStringLiteral("settings file %1 cannot be opened: %2")
                                               .arg(path, OneLine(lastError_));
        return;
    }
    // Only a file made by this constructor gets its permissions set; one found in place keeps its
    // own.
    if (!readOnly_ && (!existed || !movedAside_.isEmpty()))
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // TryOpen leaves ERROR_CANTOPEN behind even when it succeeds, so this line is what opens the
    // store to callers.
    openStatus_ = Status::ERROR_SUCCESS;
}

void Store::SetLockWait(std::chrono::milliseconds wait) {
    lockWait_ = wait;
    // SQLite keeps the wait per connection, so the stored number alone would not reach one already
    // open. With zero, a locked file answers ERROR_BUSY at once.
    if (db_)
        sqlite3_busy_timeout(db_.get(), int(wait.count()));
}

Store::~Store() {
    if (db_ && inTransaction_)
        Rollback();
}

Store::OpenOutcome Store::OpenReadOnly() {
    // Each TryOpen overwrites both fields. They are kept so that the log line, or the final
    // failure, tells why writing was impossible and not why the fallback failed.
    const QString whyNotWritable = lastError_;
    const Status failed = openStatus_;
    // ReadOnly comes first because it still respects other programs' locks; Frozen takes none and
    // does not notice changes made while it is open.
    for (const sql::OpenMode mode : {sql::OpenMode::ReadOnly, sql::OpenMode::Frozen}) {
        db_.reset();
        if (TryOpen(mode) == OpenOutcome::Ok) {
            readOnly_ = true;
            qCWarning(lcRegistry).noquote()
                << QStringLiteral("settings file %1 cannot be written (%2): read only, changes "
                                  "are not kept")
                       .arg(path_, OneLine(whyNotWritable));
            return OpenOutcome::Ok;
        }
    }
    db_.reset();
    openStatus_ = failed;
    lastError_ = whyNotWritable;
    return OpenOutcome::Failed;
}

Store::OpenOutcome Store::TryOpen(sql::OpenMode mode) {
    // Preset for the returns below that only fill in lastError_.
    openStatus_ = Status::ERROR_CANTOPEN;
    // A link may point anywhere (a shared temporary folder, another file):
    // the store is only ever the file at its own path.
    if (IsSymbolicLink(path_)) {
        lastError_ = QStringLiteral("a symbolic link, not a file");
        return OpenOutcome::Damaged;
    }
    // SQLite takes a file shorter than one page for an empty database and
    // would write over it; anything without its header is not ours to touch.
    if (QFileInfo info(path_); info.isFile() && info.size() > 0) {
        // The header is 16 bytes with its closing NUL, hence the explicit length; a shorter file
        // fails the comparison too. An empty file skips this test and is treated as new. One that
        // cannot be read here goes on, so that SQLite reports the reason.
        QFile file(path_);
        if (file.open(QIODevice::ReadOnly) &&
            file.read(16) != QByteArray("SQLite format 3\0", 16)) {
            lastError_ = QStringLiteral("not a database");
            return OpenOutcome::Damaged;
        }
    }
    int rc = sql::OpenDatabase(path_, db_, mode);
    if (rc != SQLITE_OK) {
        openStatus_ = Fail(rc);
        // A regular file that SQLite cannot open is treated as damaged, and the constructor tries
        // to move it aside. If the file is missing and cannot be created, there is nothing to move
        // and the result is Failed.
        const bool unreadable = (rc & 0xFF) == SQLITE_CANTOPEN && QFileInfo(path_).isFile();
        return IsDamage(rc) || unreadable ? OpenOutcome::Damaged : OpenOutcome::Failed;
    }
    // Set before the first statement, so that the checks wait for a lock as well.
    sqlite3_busy_timeout(db_.get(), int(lockWait_.count()));

    // The version is needed after the block, but the snapshot must end with it: SQLite cannot
    // enter WAL mode inside a transaction.
    int version = 0;
    {
        // One snapshot for every check: another program making the layout
        // between two of them would look like a foreign database, and its
        // fresh file would be moved aside with everything it then saves.
        ReadSnapshot snapshot(db_.get());
        if (snapshot.BeginResult() != SQLITE_OK)
            return Outcome(snapshot.BeginResult());
        if (OpenOutcome outcome = CheckContents(version); outcome != OpenOutcome::Ok)
            return outcome;
    }

    // The steps below change the file or prepare for writing, so a read-only connection is ready
    // at this point.
    if (mode != sql::OpenMode::ReadWrite)
        return OpenOutcome::Ok;
    // Readers never wait for a writer, and a writer waits its turn.
    if (rc = SwitchToWal(); rc != SQLITE_OK)
        return Outcome(rc);
    // This setting belongs to the connection, is off by default and has no effect inside a
    // transaction, so it comes before CreateLayout begins one.
    if (rc = sql::Execute(db_.get(), "PRAGMA foreign_keys=ON"); rc != SQLITE_OK)
        return Outcome(rc);
    if (version == 0)
        return CreateLayout();
    return OpenOutcome::Ok;
}

int Store::SwitchToWal() {
    // Switching needs the file to itself, and SQLite answers busy at once
    // rather than wait when another program has it open: a new file opened by
    // two programs together. Once one has switched, the other need not.
    const auto deadline = std::chrono::steady_clock::now() + lockWait_;
    for (;;) {
        sql::Statement wal(db_.get(), "PRAGMA journal_mode=WAL");
        const int rc = wal.Step();
        if (rc == SQLITE_ROW)
            return SQLITE_OK;
        // The deadline is tested after the attempt, so a wait of zero still gives one try. Errors
        // other than busy are returned at once.
        if ((rc & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline)
            return rc;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Store::OpenOutcome Store::CheckContents(int& version) {
    // Everything is looked at before anything is written, so that a file
    // moved aside is exactly as it was found. The full check also compares
    // each index with its table: an index entry that points elsewhere (the
    // root found again as its own child) would make a walk of the keys loop.
    sql::Statement check(db_.get(), "PRAGMA integrity_check");
    int rc = check.Step();
    // An intact file gives the single row "ok"; otherwise the rows are problems, and the first is
    // enough for the log.
    if (rc == SQLITE_ROW && check.ColumnText(0) != QLatin1String("ok")) {
        lastError_ = check.ColumnText(0);
        return OpenOutcome::Damaged;
    }
    if (rc != SQLITE_ROW)
        return Outcome(rc);
    if (rc = ReadVersion(version); rc != SQLITE_OK)
        return Outcome(rc);
    return CheckLayout(version);
}

// Only damage leads to moving the file aside. A lock, a full disk or missing rights give Failed,
// and the file stays at its path.
Store::OpenOutcome Store::Outcome(int sqliteResult) {
    openStatus_ = Fail(sqliteResult);
    return IsDamage(sqliteResult) ? OpenOutcome::Damaged : OpenOutcome::Failed;
}

int Store::ReadVersion(int& version) {
    sql::Statement statement(db_.get(), "PRAGMA user_version");
    const int rc = statement.Step();
    // A new file reads 0, but so does another program's database that never set a version;
    // CheckLayout tells them apart by counting the schema entries.
    version = rc == SQLITE_ROW ? static_cast<int>(statement.ColumnInt(0)) : -1;
    return rc == SQLITE_ROW ? SQLITE_OK : rc;
}

Store::OpenOutcome Store::CheckLayout(int version) {
    if (version == 0) {
        sql::Statement tables(db_.get(), "SELECT count(*) FROM sqlite_master");
        if (const int rc = tables.Step(); rc != SQLITE_ROW)
            return Outcome(rc);
        if (tables.ColumnInt(0) == 0)
            return OpenOutcome::Ok;
    } else if (version > kSchemaVersion) {
        // A newer layout is reported as Damaged too, so the constructor moves the file aside with
        // its contents and starts an empty one.
        lastError_ = QStringLiteral("database layout %1 is newer than this program's %2")
                         .arg(version)
                         .arg(kSchemaVersion);
        return OpenOutcome::Damaged;
    } else {
        // Preparing a statement fails if a table or column is missing, so LIMIT 0 checks the
        // columns of vals without reading a row and ends in SQLITE_DONE. The keys query must also
        // find the root row, from which all paths start.
        sql::Statement keys(db_.get(), "SELECT id, parent, name, folded FROM keys "
                                       "WHERE id = 1 AND parent IS NULL");
        sql::Statement vals(db_.get(),
                            "SELECT id, key, name, folded, type, data FROM vals LIMIT 0");
        if (keys.Ok() && vals.Ok() && keys.Step() == SQLITE_ROW && vals.Step() == SQLITE_DONE)
            return OpenOutcome::Ok;
    }
    lastError_ = QStringLiteral("the file holds another program's database");
    return OpenOutcome::Damaged;
}

Store::OpenOutcome Store::CreateLayout() {
    if (const Status begun = Begin(); begun != Status::ERROR_SUCCESS) {
        openStatus_ = begun;
        return OpenOutcome::Failed;
    }
    // Another program may have made it while this one waited for the lock.
    int version = 0;
    int rc = ReadVersion(version);
    OpenOutcome outcome = rc == SQLITE_OK ? CheckLayout(version) : Outcome(rc);
    // Version 1 here means another program was first: nothing is created, and the empty
    // transaction is simply committed.
    if (outcome == OpenOutcome::Ok && version == 0) {
        for (const char* statement : kCreateSchema) {
            if (rc = sql::Execute(db_.get(), statement); rc != SQLITE_OK) {
                // Taken before the Rollback below, while the connection still holds the error
                // text.
                outcome = Outcome(rc);
                break;
            }
        }
    }
    if (outcome != OpenOutcome::Ok) {
        Rollback();
        return outcome;
    }
    if (const Status committed = Commit(); committed != Status::ERROR_SUCCESS) {
        openStatus_ = committed;
        return OpenOutcome::Failed;
    }
    return OpenOutcome::Ok;
}

// Call this straight after the failure, before another SQLite call on the connection replaces the
// message.
Status Store::Fail(int sqliteResult) {
    lastError_ = sql::ErrorMessage(db_.get());
    return StatusFor(sqliteResult);
}

// --- Keys -------------------------------------------------------------------

Key Store::OpenRoot(PredefinedKey) const {
    // The argument is not looked at, as there is one root. A store that failed to open gives an
    // empty Key.
    if (openStatus_ != Status::ERROR_SUCCESS)
        return Key();
    return Key(this, kRootId);
}

Status Store::ResolveKey(KeyRef key, std::int64_t& id) {
    // Comes first because db_ is null after a failed open; callers must not touch it before this
    // returns success.
    if (openStatus_ != Status::ERROR_SUCCESS)
        return openStatus_;
    if (key.root_) {
        id = kRootId;
        return Status::ERROR_SUCCESS;
    }
    // Ids mean something only within their own file, so a Key of another store is refused. Whether
    // the row still exists is not checked: after a deletion, reads through the Key find nothing.
    if (key.store_ != this || key.id_ == 0)
        return Status::ERROR_INVALID_HANDLE;
    id = key.id_;
    return Status::ERROR_SUCCESS;
}

// The parent is passed by value, so a caller may give the same variable for both ids, as WalkPath
// does. On failure child keeps its value.
Status Store::FindChild(std::int64_t parent, const QString& name, std::int64_t& child) {
    sql::Statement find(db_.get(), "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
    find.Bind(1, parent);
    find.Bind(2, Fold(name));
    const int rc = find.Step();
    if (rc == SQLITE_ROW) {
        child = find.ColumnInt(0);
        return Status::ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? Status::ERROR_FILE_NOT_FOUND : Fail(rc);
}

Status Store::WalkPath(KeyRef parent, const QString& subKey, bool create, Key& result) {
    std::int64_t id = 0;
    if (Status status = ResolveKey(parent, id); status != Status::ERROR_SUCCESS)
        return status;
    // An empty path, or a leading, trailing or doubled backslash, gives an empty part and is
    // refused. All parts are checked before any is looked up, so a bad last part creates no keys.
    const QStringList parts = subKey.split(QLatin1Char('\\'));
    for (const QString& part : parts) {
        if (part.isEmpty() || CharacterCount(part) > kMaxKeyNameLength)
            return Status::ERROR_INVALID_PARAMETER;
    }

    // Most opens find every key already there and need no write lock.
    std::int64_t found = id;
    // Counts the leading parts found: for App\Net\Proxy with only App present the loop stops at 1.
    qsizetype existing = 0;
    for (; existing < parts.size(); ++existing) {
        const Status status = FindChild(found, parts[existing], found);
        if (status == Status::ERROR_FILE_NOT_FOUND)
            break;
        if (status != Status::ERROR_SUCCESS)
            return status;
    }
    if (existing == parts.size()) {
        result = Key(this, found);
        return Status::ERROR_SUCCESS;
    }
    if (!create)
        return Status::ERROR_FILE_NOT_FOUND;

    ScopedWrite write(*this);
    if (write.BeginStatus() != Status::ERROR_SUCCESS)
        return write.BeginStatus();
    // Starts from the top again, now under the write lock, since another program may have added or
    // deleted keys after the first walk. DO NOTHING lets the parts that exist pass.
    found = id;
    for (const QString& part : parts) {
        sql::Statement insert(db_.get(),
                              "INSERT INTO keys(parent, name, folded) VALUES(?1, ?2, ?3) "
                              "ON CONFLICT(parent, folded) DO NOTHING");
        insert.Bind(1, found);
        insert.Bind(2, part);
        insert.Bind(3, Fold(part));
        if (int rc = insert.Step(); rc != SQLITE_DONE)
            return Fail(rc);
        // The id is looked up because a conflict inserts no row to take it from. A row missing
        // straight after its insert means that the index and table disagree, hence ERROR_BADDB.
        if (Status status = FindChild(found, part, found); status != Status::ERROR_SUCCESS)
            return status == Status::ERROR_FILE_NOT_FOUND ? Status::ERROR_BADDB : status;
    }
    if (Status status = write.Commit(); status != Status::ERROR_SUCCESS)
        return status;
    // Assigned only after the commit, so on failure the caller's Key is unchanged.
    result = Key(this, found);
    return Status::ERROR_SUCCESS;
}

Status Store::CreateKey(KeyRef parent, const QString& subKey, Key& result) {
    return WalkPath(parent, subKey, true, result);
}

Status Store::OpenKey(KeyRef parent, const QString& subKey, Key& result) {
    return WalkPath(parent, subKey, false, result);
}

Status Store::EnumKey(KeyRef key, std::uint32_t index, QString& name) {
    std::int64_t id = 0;
    if (Status status = ResolveKey(key, id); status != Status::ERROR_SUCCESS)
        return status;
    // Children come in the order they were created. Deleting while counting upwards skips some:
    // once child 0 is gone, the former child 1 answers to index 0.
    sql::Statement select(db_.get(),
                          "SELECT name FROM keys WHERE parent = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
    select.Bind(1, id);
    select.Bind(2, static_cast<std::int64_t>(index));
    const int rc = select.Step();
    if (rc == SQLITE_DONE)
        return Status::ERROR_NO_MORE_ITEMS;
    if (rc != SQLITE_ROW)
        return Fail(rc);
    name = select.ColumnText(0);
    return Status::ERROR_SUCCESS;
}

// --- Values -----------------------------------------------------------------

Status Store::EnumValue(KeyRef key, std::uint32_t index, Value& value) {
    std::int64_t id = 0;
    if (Status status = ResolveKey(key, id); status != Status::ERROR_SUCCESS)
        return status;
    sql::Statement select(db_.get(), "SELECT name, type, data FROM vals WHERE key = ?1 "
                                     "ORDER BY id LIMIT 1 OFFSET ?2");
    select.Bind(1, id);
    select.Bind(2, static_cast<std::int64_t>(index));
    return ReadValue(select, Status::ERROR_NO_MORE_ITEMS, value);
}

// Both queries that come here must select name, type and data in this order. The value is filled
// only on success, and none is what the caller reports for a missing row.
Status Store::ReadValue(sql::Statement& select, Status none, Value& value) {
    const int rc = select.Step();
    if (rc == SQLITE_DONE)
        return none;
    if (rc != SQLITE_ROW)
        return Fail(rc);
    value.name = select.ColumnText(0);
    value.type = static_cast<ValueType>(select.ColumnInt(1));
    value.data = select.ColumnBlob(2);
    return Status::ERROR_SUCCESS;
}

Status Store::EnumValue(KeyRef key, std::uint32_t index, char* name, std::uint32_t& nameSize,
                        ValueType* type, std::uint8_t* data, std::uint32_t* dataSize) {
    Value value;
    if (Status status = EnumValue(key, index, value); status != Status::ERROR_SUCCESS)
        return status;
    const QByteArray nameBytes = value.name.toUtf8();
    const auto nameLength = static_cast<std::uint32_t>(nameBytes.size());
    const auto dataLength = static_cast<std::uint32_t>(value.data.size());

    // Strictly less, to leave room for the NUL: a name of 5 bytes needs a nameSize of 6. Lengths
    // are in UTF-8 bytes, not characters.
    const bool nameFits = name && nameLength < nameSize;
    // Null data means that only the length is asked for and counts as fitting; a buffer without
    // dataSize has no known room and does not.
    const bool dataFits = !data || (dataSize && dataLength <= *dataSize);
    if (nameFits) {
        std::memcpy(name, nameBytes.constData(), nameLength);
        name[nameLength] = '\0';
    }
    if (data && dataFits && dataLength > 0)
        std::memcpy(data, value.data.constData(), dataLength);
    // Lengths and type are reported with ERROR_MORE_DATA too, so the caller can enlarge its
    // buffers. The name length excludes the NUL, so a retry needs one byte more. Name and data are
    // copied independently: one may be filled when the other did not fit.
    nameSize = nameLength;
    if (type)
        *type = value.type;
    if (dataSize)
        *dataSize = dataLength;
    return nameFits && dataFits ? Status::ERROR_SUCCESS : Status::ERROR_MORE_DATA;
}

Status Store::QueryValue(KeyRef key, const QString& name, Value& value) {
    std::int64_t id = 0;
    if (Status status = ResolveKey(key, id); status != Status::ERROR_SUCCESS)
        return status;
    sql::Statement select(db_.get(),
                          "SELECT name, type, data FROM vals WHERE key = ?1 AND folded = ?2");
    select.Bind(1, id);
    // The name returned is spelled as stored, which may differ in case from the one asked for.
    select.Bind(2, Fold(name));
    return ReadValue(select, Status::ERROR_FILE_NOT_FOUND, value);
}

Status Store::SetValue(KeyRef key, const QString& name, ValueType type, QByteArrayView data,
                       NameSpelling spelling) {
    std::int64_t id = 0;
    if (Status status = ResolveKey(key, id); status != Status::ERROR_SUCCESS)
        return status;
    // An empty name passes; it is the key's default value, written as "@" in exported text.
    if (CharacterCount(name) > kMaxValueNameLength)
        return Status::ERROR_INVALID_PARAMETER;
    ScopedWrite write(*this);
    if (write.BeginStatus() != Status::ERROR_SUCCESS)
        return write.BeginStatus();
    // Updating the row in place keeps its id, hence its enumeration position,
    // and the name as first written unless the caller respells it.
    sql::Statement upsert(
        db_.get(),
        spelling == NameSpelling::Kept
            ? "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
              "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, "
              "data = excluded.data"
            : "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
              "ON CONFLICT(key, folded) DO UPDATE SET name = excluded.name, "
              "type = excluded.type, data = excluded.data");
    upsert.Bind(1, id);
    upsert.Bind(2, name);
    upsert.Bind(3, Fold(name));
    upsert.Bind(4, static_cast<std::int64_t>(type));
    upsert.Bind(5, data);
    // If the key was deleted after the caller opened it, the reference from vals to keys makes
    // this step fail instead of leaving a value without a key.
    if (int rc = upsert.Step(); rc != SQLITE_DONE)
        return Fail(rc);
    return write.Commit();
}

Status Store::DeleteKey(KeyRef parent, const QString& subKey) {
    Key key;
    // OpenKey refuses an empty path, so the root itself cannot be deleted through this call.
    if (Status status = OpenKey(parent, subKey, key); status != Status::ERROR_SUCCESS)
        return status;
    ScopedWrite write(*this);
    if (write.BeginStatus() != Status::ERROR_SUCCESS)
        return write.BeginStatus();
    // The key and everything below it; UNION stops at a key met twice.
    constexpr const char* kTree = "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION "
                                  "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) ";
    // Values go first, as they refer to the keys and SQLite would refuse to delete a key still in
    // use. The first statement leaves keys alone, so the second finds the same tree. Parents and
    // children can go in one DELETE because references are checked when the statement ends.
    for (const QByteArray& statement : {QByteArray(kTree) + "DELETE FROM vals WHERE key IN tree",
                                        QByteArray(kTree) + "DELETE FROM keys WHERE id IN tree"}) {
        sql::Statement remove(db_.get(), statement.constData());
        remove.Bind(1, key.id_);
        if (int rc = remove.Step(); rc != SQLITE_DONE)
            return Fail(rc);
    }
    return write.Commit();
}

} // namespace qb::registry
