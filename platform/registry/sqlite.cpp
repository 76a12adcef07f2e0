#include "platform/registry/sqlite.h"

#include <QFile>
#include <QUrl>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace qb::registry::sql {

void DatabaseCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

int OpenDatabase(const QString& path, Database& db, OpenMode mode) {
    int flags = SQLITE_OPEN_NOFOLLOW; // a symbolic link at the path is refused, not followed
    QByteArray name = path.toUtf8();
    switch (mode) {
    case OpenMode::ReadWrite: {
        // A missing file is made here, private to the user: SQLite gives its
        // own files (-wal, -shm, the journal) the mode of the database file.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    case OpenMode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case OpenMode::Frozen:
        // Where no -shm can be made (a read-only folder, a full disk), only an
        // immutable file can be read at all.
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        name = "file:" + QUrl::toPercentEncoding(path, "/") + "?immutable=1";
        break;
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &raw, flags, nullptr);
    db.reset(raw);
    if (raw)
        sqlite3_extended_result_codes(raw, 1);
    return rc;
}

void Statement::Finalizer::operator()(sqlite3_stmt* stmt) const {
    sqlite3_finalize(stmt);
}

Statement::Statement(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    prepareResult_ =
        sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    stmt_.reset(raw);
    if (prepareResult_ == SQLITE_OK && !raw)
        prepareResult_ = SQLITE_MISUSE; // empty SQL text
}

void Statement::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_.get(), index, value);
}

void Statement::Bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt_.get(), index, utf8.constData(), static_cast<int>(utf8.size()),
                      SQLITE_TRANSIENT);
}

void Statement::Bind(int index, QByteArrayView blob) {
    // A zero-length blob, not NULL, so that an empty value keeps its type.
    if (blob.isEmpty())
        sqlite3_bind_zeroblob(stmt_.get(), index, 0);
    else
        sqlite3_bind_blob64(stmt_.get(), index, blob.data(),
                            static_cast<sqlite3_uint64>(blob.size()), SQLITE_TRANSIENT);
}

int Statement::Step() {
    if (!stmt_)
        return prepareResult_ != SQLITE_OK ? prepareResult_ : SQLITE_MISUSE;
    return sqlite3_step(stmt_.get());
}

void Statement::Reset() {
    sqlite3_reset(stmt_.get());
    sqlite3_clear_bindings(stmt_.get());
}

std::int64_t Statement::ColumnInt(int column) const {
    return sqlite3_column_int64(stmt_.get(), column);
}

QString Statement::ColumnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), column));
    const int size = sqlite3_column_bytes(stmt_.get(), column);
    return QString::fromUtf8(text, size);
}

QByteArray Statement::ColumnBlob(int column) const {
    const void* blob = sqlite3_column_blob(stmt_.get(), column);
    const int size = sqlite3_column_bytes(stmt_.get(), column);
    return QByteArray(static_cast<const char*>(blob), size);
}

int Execute(sqlite3* db, std::string_view sql) {
    Statement statement(db, sql);
    int rc = statement.Step();
    while (rc == SQLITE_ROW)
        rc = statement.Step();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

QString ErrorMessage(sqlite3* db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

} // namespace qb::registry::sql
