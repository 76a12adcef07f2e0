#pragma once
#include <QString>
#include <QStringList>

#include "platform/dialogs/dialog.h"

class QComboBox;

namespace qb::app {

class CameraPairFactory;

// The address as the history keeps it: exactly as typed, but for a password,
// which is masked.
QString HistoryEntryFor(const QString& address);

// The main window: the camera address, the history of addresses opened before,
// and the button that opens a camera's live view and action panel.
class MainWindow : public dialogs::Dialog {
    Q_OBJECT
public:
    MainWindow(dialogs::Prompter& prompter, CameraPairFactory* cameras, QWidget* parent = nullptr);
    ~MainWindow() override;

    void OnOpenCamUrl();
    // Opened one after the other once the window runs, as if typed and clicked.
    void OpenAtStart(const QStringList& addresses) { startAddresses_ = addresses; }
    void OnHistorySelChange();
    void OnAbout();
    void LoadHistory();
    void SaveHistory();

    QString urlText;
    QComboBox* historyList = nullptr;
    QString historyPath;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool OnInitDialog() override;
    void DoDataExchange(dialogs::DataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void AddToHistory(const QString& entry);
    void AddAllToHistory(const QStringList& entries);
    void EndProgram();
    // Delete on the highlighted entry of the open list removes it; the file
    // loses it at the next close.
    void RemoveHighlightedEntry();

    CameraPairFactory* cameras_;
    QStringList startAddresses_;
};

} // namespace qb::app
