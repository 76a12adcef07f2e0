#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace qb::registry::sql {

struct DatabaseCloser {
    void operator()(sqlite3* db) const;
};
// Owns one connection; closing finalises nothing on its own, so every
// Statement must be gone first (they are all scoped to one call).
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

enum class OpenMode {
    ReadWrite, // creating the file when missing
    ReadOnly,  // an existing file, its journal files used as they are
    Frozen,    // an existing file read as it stands: no journal files are made
};

// Opens a connection in the given mode. The connection is handed back even on
// failure, since SQLite wants it closed and it carries the error text.
int OpenDatabase(const QString& path, Database& db, OpenMode mode = OpenMode::ReadWrite);

// One prepared statement, finalised when it goes out of scope. Parameters are
// numbered from 1, columns from 0, as in SQLite.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);

    int PrepareResult() const { return prepareResult_; }
    bool Ok() const { return stmt_ != nullptr; }

    void Bind(int index, std::int64_t value);
    void Bind(int index, const QString& text);
    void Bind(int index, QByteArrayView blob);

    int Step(); // SQLITE_ROW, SQLITE_DONE or an error
    void Reset();

    std::int64_t ColumnInt(int column) const;
    QString ColumnText(int column) const;
    QByteArray ColumnBlob(int column) const;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* stmt) const;
    };
    std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
    int prepareResult_ = 0;
};

// Runs SQL that returns no rows of interest (one statement).
int Execute(sqlite3* db, std::string_view sql);

QString ErrorMessage(sqlite3* db);

} // namespace qb::registry::sql
