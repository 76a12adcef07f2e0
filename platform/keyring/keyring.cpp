/*
 * Keeps camera secrets in the desktop keyring, with one QtKeychain job for each entry. A public
 * call makes a Gather that waits for its entries, and Run() parks their jobs until Probe() has
 * learnt over D-Bus whether a keyring exists. ProbeDone() then replays the parked jobs, either
 * into Start(), which races the job against a timer, or into an Unavailable answer. Results return
 * through Post() to Gather::Settle(), and the last one answers the caller. All state is plain
 * members without locks, so calls belong on the object's own thread.
 */
#include "platform/keyring/keyring.h"

#include "platform/keyring/keyring_log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>
#include <qt6keychain/keychain.h>
#include <utility>

namespace qb::keyring {

namespace {

const QString& ServiceName() {
    static const QString name = QString::fromUtf16(kServiceName);
    return name;
}

// Who keeps secrets on the session bus: the Secret Service (GNOME Keyring,
// KWallet 5.97 and later) or KWallet's own interface.
const QStringList& KeyringBusNames() {
    static const QStringList names{
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
        QStringLiteral("org.kde.kwalletd5"), QStringLiteral("org.kde.kwalletd")};
    return names;
}

// Relies on Status being declared from best to worst, since the numeric values are compared.
Status Worse(Status a, Status b) {
    return static_cast<int>(a) > static_cast<int>(b) ? a : b;
}

} // namespace

// Collects the answers of one call's entries and answers the call once.
struct Keyring::Gather {
    // Answers still due, including the extra one that Write() and Remove() hold. It must be raised
    // before the matching job is handed to Run().
    int waiting = 0;
    ReadResult result;
    std::function<void(const ReadResult&)> done;

    // The worst status wins whatever the order of arrival. In a read where the login gives Ok and
    // the FTP password Failed, `waiting` goes 2, 1, 0 and the caller gets Failed together with the
    // login.
    void Settle(Status status) {
        result.status = Worse(result.status, status);
        if (--waiting == 0 && done)
            done(result);
    }
};

Keyring::Keyring(std::chrono::milliseconds answerLimit, QObject* parent)
    : QObject(parent), answerLimit_(answerLimit) {}

Keyring::~Keyring() {
    // A job still waiting on the keyring finishes by itself and then deletes
    // itself; deleting it now would leave its pending call a dangling job.
    for (QKeychain::Job* job : running_)
        job->setParent(nullptr);
}

// The wrapper must run exactly once for each call made here: if it is dropped, Finish() waits out
// its whole limit. The count falls before `done` runs, so a callback that itself calls Finish()
// does not wait for its own call.
std::function<void(const ReadResult&)>
Keyring::Counted(std::function<void(const ReadResult&)> done) {
    ++unanswered_;
    return [this, done = std::move(done)](const ReadResult& result) {
        --unanswered_;
        if (done)
            done(result);
    };
}

void Keyring::Read(const QString& cameraKey, ReadCallback done) {
    auto gather = std::make_shared<Gather>();
    // Both entries are asked for in each read, so the count is fixed before either job is made.
    gather->waiting = 2;
    gather->done = Counted(std::move(done));
    ReadEntry(LoginEntryKey(cameraKey), [gather, cameraKey](const Answer& answer) {
        if (answer.found) {
            gather->result.secrets.login = DecodeLogin(answer.text);
            // An undecodable login is left out like an absent one, and the status remains that of
            // the keyring's answer.
            if (!gather->result.secrets.login)
                qCWarning(lcKeyring).noquote()
                    << "The stored camera login of" << cameraKey << "is not a login; ignored";
        }
        gather->Settle(answer.status);
    });
    ReadEntry(FtpPasswordEntryKey(cameraKey), [gather](const Answer& answer) {
        if (answer.found)
            gather->result.secrets.ftpPassword = answer.text;
        gather->Settle(answer.status);
    });
}

void Keyring::Write(const QString& cameraKey, const CameraSecrets& secrets, DoneCallback done) {
    auto gather = std::make_shared<Gather>();
    gather->waiting = 1; // released below, so an empty write still answers
    gather->done = Counted([done = std::move(done)](const ReadResult& result) {
        if (done)
            done(result.status);
    });
    // Copies of this closure share one Gather, which lives until the last of them is gone.
    const auto settle = [gather](const Answer& answer) { gather->Settle(answer.status); };
    if (secrets.login) {
        ++gather->waiting;
        WriteEntry(LoginEntryKey(cameraKey), EncodeLogin(*secrets.login), settle);
    }
    if (secrets.ftpPassword) {
        ++gather->waiting;
        WriteEntry(FtpPasswordEntryKey(cameraKey), *secrets.ftpPassword, settle);
    }
    // Gives up the hold taken above. With both parts the count goes 1, 2, 3 and needs two entry
    // answers plus this one; with no parts this alone brings it to 0. It is posted so that the
    // callback does not run inside Write().
    Post([gather] { gather->Settle(Status::Ok); });
}

void Keyring::Remove(const QString& cameraKey, SecretParts parts, DoneCallback done) {
    auto gather = std::make_shared<Gather>();
    gather->waiting = 1; // released below, so removing nothing still answers
    gather->done = Counted([done = std::move(done)](const ReadResult& result) {
        if (done)
            done(result.status);
    });
    const auto settle = [gather](const Answer& answer) { gather->Settle(answer.status); };
    if (parts.login) {
        ++gather->waiting;
        RemoveEntry(LoginEntryKey(cameraKey), settle);
    }
    if (parts.ftpPassword) {
        ++gather->waiting;
        RemoveEntry(FtpPasswordEntryKey(cameraKey), settle);
    }
    // Releases the hold from the event loop, as in Write(), so that an empty `parts` answers Ok
    // after this call has returned.
    Post([gather] { gather->Settle(Status::Ok); });
}

void Keyring::Finish(std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    // Turns of at most 20 ms let the deadline be checked again. Unrelated events run here too,
    // including callbacks that may make new calls, which then extend the wait up to the limit.
    while (unanswered_ > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Keyring::ReadEntry(const QString& entryKey, AnswerCallback done) {
    Run(new QKeychain::ReadPasswordJob(ServiceName(), this), entryKey, std::move(done));
}

void Keyring::WriteEntry(const QString& entryKey, const QString& text, AnswerCallback done) {
    auto* job = new QKeychain::WritePasswordJob(ServiceName(), this);
    job->setTextData(text);
    Run(job, entryKey, std::move(done));
}

void Keyring::RemoveEntry(const QString& entryKey, AnswerCallback done) {
    Run(new QKeychain::DeletePasswordJob(ServiceName(), this), entryKey, std::move(done));
}

// Takes charge of `job`: it is deleted, started or parked. A parked job comes through here a
// second time, once ProbeDone() has settled the state.
void Keyring::Run(QKeychain::Job* job, const QString& entryKey, AnswerCallback done) {
    switch (availability_) {
    case Availability::Unavailable:
        // The job was never started, so auto-delete will not remove it.
        delete job;
        Post([done = std::move(done)] { done(Answer{Status::Unavailable, false, {}}); });
        return;
    case Availability::Available:
        Start(job, entryKey, std::move(done));
        return;
    case Availability::Unknown:
    case Availability::Probing:
        // Parked before Probe() is called. While a probe is under way, Probe() returns at once and
        // the job just joins the queue.
        waitingForProbe_.push_back(
            [this, job, entryKey, done = std::move(done)] { Run(job, entryKey, done); });
        Probe();
        return;
    }
}

void Keyring::Start(QKeychain::Job* job, const QString& entryKey, AnswerCallback done) {
    job->setKey(entryKey);
    job->setAutoDelete(true);
    // Without a keyring nothing is kept: never QtKeychain's plain-text file.
    job->setInsecureFallback(false);
    // Entered before start(), so that the finished handler finds it to erase. The destructor uses
    // this set to tell started jobs from parked ones.
    running_.insert(job);

    // Shared by the timer and the finished handler: whichever comes first sets it and answers, the
    // other sees true and stops. With a limit of 20 s, a job that ends after 25 s has already been
    // answered Failed, and its own result is dropped.
    auto answered = std::make_shared<bool>(false);
    // A child of the job, so it goes away when the job deletes itself.
    auto* watchdog = new QTimer(job);
    watchdog->setSingleShot(true);
    connect(watchdog, &QTimer::timeout, this, [this, entryKey, answered, done] {
        if (std::exchange(*answered, true))
            return;
        qCWarning(lcKeyring).noquote() << "The keyring did not answer for" << entryKey << "within"
                                       << answerLimit_.count() << "ms";
        Post([done] { done(Answer{Status::Failed, false, {}}); });
    });
    // The answer is read at once (the job deletes itself afterwards) and
    // handed on from the event loop, never from inside start().
    connect(job, &QKeychain::Job::finished, this,
            [this, entryKey, answered, done](QKeychain::Job* finished) {
                // Erased even when the answer comes too late, since the pointer is about to
                // dangle.
                running_.erase(finished);
                if (std::exchange(*answered, true))
                    return;
                // Classify() runs now, while the job still exists; the queued call carries a copy
                // of the answer.
                Post([done, answer = Classify(finished, entryKey)] { done(answer); });
            });
    // The clock starts here, after any wait for the probe, and before start() so that the job's
    // whole run is covered.
    watchdog->start(answerLimit_);
    job->start();
}

Keyring::Answer Keyring::Classify(QKeychain::Job* job, const QString& entryKey) {
    switch (job->error()) {
    case QKeychain::NoError: {
        // `found` is true for writes and removals too, but their callbacks look at the status
        // alone. The cast gives null for those jobs, so `text` stays empty.
        Answer answer{Status::Ok, true, {}};
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job))
            answer.text = read->textData();
        return answer;
    }
    case QKeychain::EntryNotFound:
        // An absent entry is no failure: a read leaves that part unset, and removing what is not
        // there succeeds.
        return Answer{Status::Ok, false, {}};
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        // The bus had a keyring name but QtKeychain cannot use it. This turns the state to
        // Unavailable, so later calls are answered in Run() without a job.
        ProbeDone(job->errorString());
        return Answer{Status::Unavailable, false, {}};
    default:
        qCWarning(lcKeyring).noquote() << "The keyring failed for" << entryKey << "(error"
                                       << job->error() << "):" << job->errorString();
        return Answer{Status::Failed, false, {}};
    }
}

void Keyring::Probe() {
    // One probe serves the whole run. The state changes before the first question, so calls made
    // meanwhile only park.
    if (availability_ != Availability::Unknown)
        return;
    availability_ = Availability::Probing;
    // Connecting is local and quick; it fails at once without a session bus.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        const QString why = bus.lastError().message();
        // Posted, because Probe() runs inside a public call and ProbeDone() replays parked jobs
        // right away.
        Post([this, why] {
            ProbeDone(QStringLiteral("no D-Bus session bus (%1)")
                          .arg(why.isEmpty() ? QStringLiteral("not connected") : why));
        });
        return;
    }
    // Running, or started by the bus when first asked.
    AskBus(QStringLiteral("ListNames"), [this](bool found) {
        if (found)
            return ProbeDone({});
        // Asked only when no wanted name is on the bus yet; a daemon that the bus can start counts
        // as found.
        AskBus(QStringLiteral("ListActivatableNames"), [this](bool found) {
            ProbeDone(found ? QString()
                            : QStringLiteral("no keyring daemon (neither a Secret Service "
                                             "nor KWallet runs or can be started on the "
                                             "D-Bus session bus)"));
        });
    });
}

void Keyring::AskBus(const QString& method, std::function<void(bool found)> then) {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), method);
    // The limit applies to each question by itself. A timeout or an error gives an invalid reply,
    // which is passed on as not found.
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call, int(answerLimit_.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [then = std::move(then)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QStringList> reply = *finished;
                const QStringList& wanted = KeyringBusNames();
                then(reply.isValid() &&
                     std::any_of(wanted.begin(), wanted.end(), [&](const QString& name) {
                         return reply.value().contains(name);
                     }));
            });
}

// `whyUnavailable` is empty when a keyring was found.
void Keyring::ProbeDone(const QString& whyUnavailable) {
    // Unavailable is final, which also keeps the log line from repeating when several jobs report
    // a missing backend. Available can still turn into Unavailable through Classify().
    if (availability_ == Availability::Unavailable)
        return;
    if (whyUnavailable.isEmpty()) {
        availability_ = Availability::Available;
    } else {
        availability_ = Availability::Unavailable;
        qCWarning(lcKeyring).noquote()
            << "No desktop keyring: it keeps no camera login or FTP password:" << whyUnavailable;
    }
    // The state is already set, so replayed jobs do not park again. Emptying the list first keeps
    // the loop valid should a call add to it.
    for (auto& waiting : std::exchange(waitingForProbe_, {}))
        waiting();
}

void Keyring::Post(std::function<void()> call) {
    // With this object as context, a call still queued when the keyring is destroyed is dropped,
    // so the captured `this` is not used afterwards. Counting is left to Counted().
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

} // namespace qb::keyring
