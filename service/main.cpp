// quillbeam-capture: runs the cameras without a desktop, as a service.
#include <csignal>
#include <cstdio>
#include <memory>

#include <QGuiApplication>

#include "platform/core/private_folder.h"
#include "platform/logging/activity_log.h"
#include "service/capture_service.h"
#include "service/command_line.h"
#include "service/log_lines.h"

namespace {

// The application with the program's lines: each to standard error, one line
// each (for the journal), and, once the activity log is open, those of the
// program's categories to it first, which hands them on made safe.
class ServiceApplication : public QGuiApplication {
public:
    ServiceApplication(int& argc, char** argv)
        : QGuiApplication(argc, argv), journal_(qb::service::StandardErrorIsJournal()) {
        setApplicationName(QStringLiteral("quillbeam-capture"));
        setApplicationVersion(QStringLiteral("1.0.0.1"));
        setQuitOnLastWindowClosed(false);
        previousHandler_ = qInstallMessageHandler(&ServiceApplication::WriteToStandardError);
    }
    ~ServiceApplication() override {
        // What is queued is written, and its handler gives way to this one.
        activityLog_.reset();
        qInstallMessageHandler(previousHandler_);
    }

    // $XDG_STATE_HOME/quillbeam/quillbeam-capture.log: a file of its own, so
    // that the windowed program and the service never move each other's file.
    void OpenActivityLog() {
        activityLog_ = std::make_unique<qb::logging::ActivityLog>(
            qb::core::StateFolder() + QStringLiteral("/quillbeam-capture.log"));
        activityLog_->InstallMessageHandler();
    }

private:
    static void WriteToStandardError(QtMsgType type, const QMessageLogContext& context,
                                     const QString& message) {
        const auto* app = static_cast<ServiceApplication*>(QCoreApplication::instance());
        const QByteArray line =
            qb::service::StandardErrorLine(type, context.category, message, app && app->journal_);
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
        if (type == QtFatalMsg)
            std::abort();
    }

    const bool journal_;
    QtMessageHandler previousHandler_ = nullptr;
    std::unique_ptr<qb::logging::ActivityLog> activityLog_;
};

} // namespace

int main(int argc, char** argv) {
    // No display server: captions are drawn on the offscreen platform,
    // whatever the environment names.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A journal stream that closes is no reason to die.
    std::signal(SIGPIPE, SIG_IGN);
    ServiceApplication app(argc, argv);

    int exitStatus = 0;
    const std::optional<qb::service::ServiceOptions> options =
        qb::service::ParseCommandLine(app, exitStatus);
    if (!options)
        return exitStatus;
    const qb::service::ServicePaths paths = qb::service::ServicePaths::Default();
    if (options->list)
        return qb::service::ListCameras(paths, options->addresses);

    app.OpenActivityLog();
    qb::service::CaptureService service(paths, options->addresses);
    QObject::connect(&service, &qb::service::CaptureService::finished, &app,
                     [](int status) { QCoreApplication::exit(status); });
    if (const int status = service.Start(); status != 0)
        return status;
    return app.exec();
}
