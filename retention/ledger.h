#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "platform/registry/sqlite.h"

namespace qb::retention {

// A file's size and modification time as the file system tells them: a file
// whose stamp changed since it was saved is no longer the one saved.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0; // nanoseconds since 1970
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the entry at the path itself (a link is not followed); none when
// there is no such entry or it is not a regular file.
std::optional<FileStamp> StampOf(const QString& path);

// What became of a saved still in the day's film.
enum class FilmState : int {
    NotWanted = 0, // saved while "TimeLapse" was off
    Awaiting = 1,  // kept until its day's film is made
    Filmed = 2,    // in its day's film
    GivenUp = 3,   // its day's film could not be made
};

struct SavedFile {
    std::int64_t id = 0; // grows with every save, whatever the clock says
    QString path;
    FileStamp stamp;
    std::int64_t saved = 0; // the camera's clock, seconds since 1970
    FilmState film = FilmState::NotWanted;
};

// A name the program stored on a server.
struct UploadedName {
    std::int64_t id = 0;
    QString server; // the "FTP URL" text as it was used
    QString folder; // the folder it was stored in
    QString name;
    std::int64_t uploaded = 0; // the latest upload under this name
};

// The program's record of every file it saved and every name it uploaded, per
// camera (named by its settings key), in one SQLite file. Only what is recorded
// here is ever deleted. A damaged or foreign file at the path, or a link, is
// moved aside as the settings store does and a new ledger made: what it listed
// is then never deleted. Used from one thread.
class Ledger {
public:
    explicit Ledger(const QString& path);
    ~Ledger();
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;

    // False when it could not be opened or has turned out damaged: then every
    // query answers nothing, so nothing is deleted.
    bool Usable() const { return db_ != nullptr; }
    const QString& Path() const { return path_; }
    const QString& MovedAsidePath() const { return movedAside_; }

    // A new save of the path replaces its earlier row (the file was written over).
    bool RecordSave(const QString& camera, const QString& path, const FileStamp& stamp,
                    std::int64_t saved, FilmState film);
    bool Forget(std::int64_t fileId);

    // The camera's files in the order they were saved, from after `afterId`.
    std::vector<SavedFile> InSaveOrder(const QString& camera, std::int64_t afterId, int limit);
    // Its files saved before the time, oldest first, from after `afterId`.
    std::vector<SavedFile> SavedBefore(const QString& camera, std::int64_t before,
                                       std::int64_t afterId, int limit);
    std::int64_t TotalBytes(const QString& camera);
    // The row of the camera's latest save; none without a file.
    std::optional<std::int64_t> LatestFileId(const QString& camera);
    // The latest save time recorded for the camera; none without a file.
    std::optional<std::int64_t> NewestSave(const QString& camera);

    // Stills that wait for a film, saved in [from, to), in the order saved.
    std::vector<SavedFile> Awaiting(const QString& camera, std::int64_t from, std::int64_t to);
    // The save time of the oldest still that waits for a film, saved before `before`.
    std::optional<std::int64_t> OldestAwaiting(const QString& camera, std::int64_t before);
    bool SetFilmState(const QString& camera, std::int64_t from, std::int64_t to, FilmState state);

    // An upload under a name the camera used before moves that name's time on.
    bool RecordUpload(const QString& camera, const QString& server, const QString& folder,
                      const QString& name, std::int64_t uploaded);
    // Names on that server whose latest upload was before the time, oldest first.
    std::vector<UploadedName> UploadedBefore(const QString& camera, const QString& server,
                                             std::int64_t before, int limit);
    bool ForgetUpload(std::int64_t uploadId);

private:
    enum class OpenOutcome { Ok, Damaged, Failed };
    OpenOutcome TryOpen();
    OpenOutcome CheckOrCreateLayout();
    // Every failed statement comes here: damage pauses the ledger for the run.
    bool Failed(int rc);
    std::vector<SavedFile> Files(registry::sql::Statement& select);

    QString path_;
    QString movedAside_;
    QString why_;
    registry::sql::Database db_;
};

// $XDG_STATE_HOME/quillbeam/ledger.sqlite (default ~/.local/state/quillbeam/).
QString DefaultLedgerPath();

} // namespace qb::retention
