#pragma once
#include <chrono>
#include <cstdint>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "platform/registry/sqlite.h"
#include "platform/registry/status.h"

namespace qb::registry {

// Value types, numbered as in the registry. Any other number is kept as given.
using ValueType = std::uint32_t;
inline constexpr ValueType REG_NONE = 0;
inline constexpr ValueType REG_SZ = 1;
inline constexpr ValueType REG_EXPAND_SZ = 2;
inline constexpr ValueType REG_BINARY = 3;
inline constexpr ValueType REG_DWORD = 4;
inline constexpr ValueType REG_MULTI_SZ = 7;

// Longest key name part, and longest value name, in characters.
inline constexpr int kMaxKeyNameLength = 255;
inline constexpr int kMaxValueNameLength = 16383;

enum class PredefinedKey { CurrentUser };
inline constexpr PredefinedKey HKEY_CURRENT_USER = PredefinedKey::CurrentUser;

class Store;

// An open key. Closing it (or its end of scope) releases the handle; the key
// itself stays in the store.
class Key {
public:
    Key() = default;
    Key(Key&& other) noexcept;
    Key& operator=(Key&& other) noexcept;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() { Close(); }

    bool IsOpen() const { return store_ != nullptr; }
    void Close();

private:
    friend class Store;
    friend class KeyRef;
    Key(const Store* store, std::int64_t id) : store_(store), id_(id) {}

    const Store* store_ = nullptr;
    std::int64_t id_ = 0;
};

// Names the key an operation works on: an open Key or a predefined root.
class KeyRef {
public:
    KeyRef(const Key& key) : store_(key.store_), id_(key.id_) {}
    KeyRef(PredefinedKey) : root_(true) {}

private:
    friend class Store;
    const Store* store_ = nullptr;
    std::int64_t id_ = 0;
    bool root_ = false;
};

// How SetValue names a value already stored under another spelling of its name.
enum class NameSpelling {
    Kept,    // the stored spelling stays, as the registry keeps it
    AsGiven, // the name becomes the one given
};

struct Value {
    QString name;
    ValueType type = REG_NONE;
    QByteArray data;
};

class WriteTransaction;

// How long an operation waits for another program's lock on the file before
// it fails with ERROR_BUSY. The user-interface thread never waits longer than
// the short one; a tool may wait for another program's whole save.
inline constexpr std::chrono::milliseconds kShortLockWait{50};
inline constexpr std::chrono::milliseconds kPatientLockWait{8000};

// A registry-shaped store in one SQLite database: keys in a tree below
// HKEY_CURRENT_USER, typed values, names compared without regard to case but
// kept as first written, enumeration in creation order. Several programs may
// use one database at once; every write is its own transaction unless a
// WriteTransaction groups several.
class Store {
public:
    // Opens the database, creating it (and its folder) when missing. A file
    // that is not a sound database of this store is renamed to
    // "<path>.corrupt-YYYYMMDD-hhmmss" (with its -wal and -shm) and a new one
    // made, so the old data stays on disk. A sound file that cannot be written
    // is opened read only. Every operation waits at most `lockWait` for
    // another program's lock.
    explicit Store(const QString& path, std::chrono::milliseconds lockWait = kShortLockWait);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // ERROR_SUCCESS when the database is usable; otherwise every operation
    // answers with this status.
    Status OpenStatus() const { return openStatus_; }
    const QString& Path() const { return path_; }
    // Opened only for reading, as writing was impossible (a read-only folder
    // or file, a full disk): what is stored loads, every write is refused.
    bool ReadOnly() const { return readOnly_; }
    // Where a damaged file was moved at open; empty when nothing was moved.
    const QString& MovedAsidePath() const { return movedAside_; }
    // SQLite's text for the last failure, for logs and tools.
    const QString& LastErrorMessage() const { return lastError_; }

    std::chrono::milliseconds LockWait() const { return lockWait_; }
    void SetLockWait(std::chrono::milliseconds wait);

    // Opens the key at subKey below parent, creating every missing key of a
    // backslash-separated path. Fails with ERROR_INVALID_PARAMETER for an
    // empty path, an empty part or a part over 255 characters.
    Status CreateKey(KeyRef parent, const QString& subKey, Key& result);
    // Opens an existing key; ERROR_FILE_NOT_FOUND when any part is missing.
    Status OpenKey(KeyRef parent, const QString& subKey, Key& result);
    // An open handle on a predefined root.
    Key OpenRoot(PredefinedKey root) const;

    // The index-th subkey's name, in creation order; ERROR_NO_MORE_ITEMS past the last.
    Status EnumKey(KeyRef key, std::uint32_t index, QString& name);

    // The index-th value, whole, in creation order; ERROR_NO_MORE_ITEMS past the last.
    Status EnumValue(KeyRef key, std::uint32_t index, Value& value);
    // The same into caller buffers. nameSize: in, the name buffer's size in
    // bytes with room for the NUL; out, the name's UTF-8 length without the
    // NUL. dataSize: in, the data buffer's size; out, the data's length. type
    // and data may be null (data null: only the length is told). When either
    // buffer is too small the answer is ERROR_MORE_DATA: type and both lengths
    // are still set, and each buffer is filled only if its part fits whole
    // (nothing is cut); the other keeps what it held. Use the whole-value
    // overload, or larger buffers, to read it complete.
    Status EnumValue(KeyRef key, std::uint32_t index, char* name, std::uint32_t& nameSize,
                     ValueType* type, std::uint8_t* data, std::uint32_t* dataSize);

    // The value of that name; ERROR_FILE_NOT_FOUND when there is none.
    Status QueryValue(KeyRef key, const QString& name, Value& value);

    // Creates or replaces a value. A replaced value keeps its place in the
    // enumeration and, unless asked otherwise, the case of its name.
    Status SetValue(KeyRef key, const QString& name, ValueType type, QByteArrayView data,
                    NameSpelling spelling = NameSpelling::Kept);

    // Removes the key at subKey below parent with all its subkeys and values;
    // ERROR_FILE_NOT_FOUND when it does not exist. Handles open on them stay
    // valid objects but name nothing.
    Status DeleteKey(KeyRef parent, const QString& subKey);

    // Groups the following writes of this store into one transaction.
    // Only one may be active at a time.
    WriteTransaction BeginWrite();

private:
    friend class WriteTransaction;
    enum class OpenOutcome { Ok, Damaged, Failed };
    class ScopedWrite;

    OpenOutcome TryOpen(sql::OpenMode mode);
    OpenOutcome OpenReadOnly();
    OpenOutcome CheckContents(int& version);
    // Puts the file into WAL mode, waiting as a write does for another program.
    int SwitchToWal();
    OpenOutcome Outcome(int sqliteResult);
    int ReadVersion(int& version);
    OpenOutcome CheckLayout(int version);
    OpenOutcome CreateLayout();
    Status Fail(int sqliteResult);
    Status ResolveKey(KeyRef key, std::int64_t& id);
    Status FindChild(std::int64_t parent, const QString& name, std::int64_t& child);
    Status WalkPath(KeyRef parent, const QString& subKey, bool create, Key& result);
    // Reads the name, type and data columns of the next row; none when there is no row.
    Status ReadValue(sql::Statement& select, Status none, Value& value);
    Status Begin();
    Status Commit();
    void Rollback();

    QString path_;
    sql::Database db_;
    Status openStatus_ = Status::ERROR_CANTOPEN;
    QString movedAside_;
    QString lastError_;
    bool inTransaction_ = false;
    bool readOnly_ = false;
    std::chrono::milliseconds lockWait_;
};

// All writes made while it is active land together at Commit, or not at all:
// an uncommitted transaction is rolled back when it ends.
class WriteTransaction {
public:
    WriteTransaction(WriteTransaction&& other) noexcept;
    WriteTransaction& operator=(WriteTransaction&&) = delete;
    WriteTransaction(const WriteTransaction&) = delete;
    ~WriteTransaction();

    // ERROR_SUCCESS when the transaction began (it waits for another writer
    // for a few seconds first).
    Status BeginStatus() const { return begin_; }
    Status Commit();

private:
    friend class Store;
    WriteTransaction(Store* store, Status begin)
        : store_(store), begin_(begin), active_(begin == Status::ERROR_SUCCESS) {}

    Store* store_;
    Status begin_;
    bool active_;
};

} // namespace qb::registry
