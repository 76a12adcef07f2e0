#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <vector>

#include "platform/core/clock.h"
#include "platform/media/login_cache.h"
#include "platform/registry/store.h"
#include "tests/support/ftp_server_process.h"
#include "tests/support/testcam_process.h"
#include "tools/soak/counting_prompter.h"
#include "tools/soak/growth_rule.h"

namespace qb::app {
class CameraWindows;
class MainWindow;
} // namespace qb::app
namespace qb::windows {
class CameraPanel;
}

namespace qb::soak {

struct SoakOptions {
    int minutes = 30;
    int sampleSeconds = 60; // shorter only for trying the driver out
};

// Runs the program's real windows in this process for a while: four simulated
// cameras opened through the main window, each saving every other second with a
// caption and a watermark and uploading to a local FTP server that goes away
// for a minute in the middle. Reads the process's resources as it goes and
// judges at the end whether anything grew or stopped.
class SoakRun : public QObject {
    Q_OBJECT
public:
    explicit SoakRun(const SoakOptions& options);
    ~SoakRun() override;

    // 0 when the run passed, 1 when it failed, 2 when it could not be set up or
    // was interrupted.
    int Run();
    // Ends the run early (Ctrl-C, kill): the windows close and the helpers stop.
    void Interrupt();

private:
    struct Camera;
    struct Row {
        double minute = 0;
        ResourceSample resources;
        int saved = 0;
        qint64 wallMs = 0;
        int uploaded = 0; // filled in from the server's log at the end
        int boxes = 0;
        std::vector<int> savedPerCamera;
        QString note;
    };

    bool StartCameras();
    void StartFtp();
    void OpenCameras();
    bool OpenCamera(Camera& camera);
    bool ApplyImageAdditions(windows::CameraPanel& panel);
    void PollSaves();
    void TakeSample();
    void StopFtp();
    void RestartFtp();
    void ReleaseBoxes();
    void Finish();
    void JudgeSavesWhileBoxesOpen();
    int Judge();
    void PrintTable() const;
    // When each upload the server completed ended, in wall-clock milliseconds.
    std::vector<qint64> UploadTimes() const;
    static int UploadsUntil(const std::vector<qint64>& times, qint64 wallMs);
    double Minutes() const;
    void Abort(const QString& why);

    SoakOptions options_;
    QTemporaryDir work_, saves_, ftpHome_, storeFolder_;
    std::vector<std::unique_ptr<Camera>> cameras_;
    test::FtpServerProcess ftp_;
    bool ftpUsed_ = false;
    QString ftpNote_;
    QString watermarkPath_;

    CountingPrompter prompter_;
    core::SystemClock clock_;
    media::LoginCache logins_;
    std::unique_ptr<registry::Store> store_;
    std::unique_ptr<app::CameraWindows> windows_;
    std::unique_ptr<app::MainWindow> mainWindow_;

    QElapsedTimer sinceOpened_;
    QTimer pollTimer_;
    QTimer sampleTimer_;
    bool finished_ = false;
    std::vector<Row> rows_;
    std::vector<qint64> uploadTimes_;
    QString pendingNote_;
    int boxesAtStop_ = -1;
    qint64 stopWallMs_ = -1;
    int boxesAfterRestart_ = -1;
    qint64 restartedWallMs_ = -1; // and the uploads that were under way then ended
    // The upload boxes are left unanswered from the outage until the grace
    // after the restart: saves per camera when they were held and released.
    std::vector<int> savedWhenHeld_;
    std::vector<int> savedWhenReleased_;
    qint64 heldMs_ = -1;
    bool ftpBackOnPort_ = true;
    QString setupError_;
    QStringList failures_;
};

} // namespace qb::soak
