#include "app/main_window.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QTimer>

#include "app/about_dialog.h"
#include "app/camera_pair.h"
#include "app/history_file.h"
#include "app/main_window_template.h"
#include "capture/stream_url.h"
#include "platform/core/outside_text.h"
#include "platform/dialogs/data_exchange.h"
#include "platform/dialogs/resources.h"

namespace qb::app {
namespace {

// The history's order ignores letter case: entries compare by their case folding.
QString SortKey(const QString& entry) {
    return entry.toCaseFolded();
}

} // namespace

MainWindow::MainWindow(dialogs::Prompter& prompter, CameraPairFactory* cameras, QWidget* parent)
    : Dialog(UrlDialogTemplate(), prompter, parent),
      urlText(QStringLiteral(QB_EXAMPLE_CAMERA_ADDRESS)), cameras_(cameras) {
    setWindowIcon(dialogs::LoadIconResource(dialogs::IDR_MAINFRAME));
}

MainWindow::~MainWindow() = default;

bool MainWindow::OnInitDialog() {
    Dialog::OnInitDialog();
    historyList = Item<QComboBox>(IDC_HISTORY);
    OnClicked(IDC_OPENCAMURL, [this] { OnOpenCamUrl(); });
    OnClicked(IDC_ABOUT, [this] { OnAbout(); });
    OnSelChange(IDC_HISTORY, [this] { OnHistorySelChange(); });
    historyList->view()->installEventFilter(this);

    // The system menu's About entry lives in the window's context menu here.
    const QString aboutText = QStringLiteral("&About Quillbeam...");
    if (!aboutText.isEmpty()) {
        auto* separator = new QAction(this);
        separator->setSeparator(true);
        auto* about = new QAction(aboutText, this);
        connect(about, &QAction::triggered, this, [this] { OnAbout(); });
        addAction(separator);
        addAction(about);
        setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    setWindowIcon(dialogs::LoadIconResource(dialogs::IDR_MAINFRAME));

    historyPath = FormHistoryPathFromCurrentDirectory();
    LoadHistory();
    if (!startAddresses_.isEmpty())
        QTimer::singleShot(0, this, [this] {
            for (const QString& address : std::exchange(startAddresses_, {})) {
                SetDlgItemText(IDC_CAMURL, address);
                OnOpenCamUrl();
            }
        });
    return true;
}

void MainWindow::DoDataExchange(dialogs::DataExchange& dx) {
    dx.Text(IDC_CAMURL, urlText);
}

void MainWindow::LoadHistory() {
    QStringList entries;
    for (const QByteArray& entry : ReadHistoryFile(historyPath))
        entries.append(QString::fromLocal8Bit(entry));
    AddAllToHistory(entries);
    UpdateData(false);
}

void MainWindow::SaveHistory() {
    UpdateData(true);
    if (historyPath.isEmpty())
        return;
    QList<QByteArray> entries;
    for (int i = 0; i < historyList->count(); ++i)
        entries.append(historyList->itemText(i).toLocal8Bit());
    WriteHistoryFile(historyPath, entries);
}

void MainWindow::AddToHistory(const QString& entry) {
    // Sorted without regard to letter case; equal entries keep their arrival order.
    const QString key = SortKey(entry);
    int index = 0;
    while (index < historyList->count() && SortKey(historyList->itemText(index)) <= key)
        ++index;
    // Adding an entry changes neither the selection nor the edit part's text.
    const bool wasEmpty = historyList->count() == 0;
    const QString shown = historyList->currentText();
    historyList->insertItem(index, entry);
    if (wasEmpty) {
        historyList->setCurrentIndex(-1);
        historyList->setEditText(shown);
    }
}

void MainWindow::AddAllToHistory(const QStringList& added) {
    // The list ends as if each entry had been added one by one, but entry by
    // entry into a sorted box costs the square of the count: the whole list
    // is sorted once, stably, and filled in one go.
    QStringList all;
    all.reserve(historyList->count() + added.size());
    for (int i = 0; i < historyList->count(); ++i)
        all.append(historyList->itemText(i));
    const int kept = int(all.size());
    all.append(added);
    std::vector<QString> keys;
    keys.reserve(all.size());
    for (const QString& entry : all)
        keys.push_back(SortKey(entry));
    std::vector<int> order(all.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&keys](int a, int b) { return keys[a] < keys[b]; });
    QStringList sorted;
    sorted.reserve(all.size());
    for (int i : order)
        sorted.append(all[i]);

    // Adding entries changes neither the selection nor the edit part's text.
    const int current = historyList->currentIndex();
    const QString shown = historyList->currentText();
    historyList->clear();
    historyList->insertItems(0, sorted);
    const auto at = std::find(order.begin(), order.end(), current);
    if (current >= 0 && current < kept && at != order.end()) {
        historyList->setCurrentIndex(int(at - order.begin()));
    } else {
        historyList->setCurrentIndex(-1);
        historyList->setEditText(shown);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (historyList && watched == historyList->view() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && !(key->modifiers() & ~Qt::KeypadModifier)) {
            RemoveHighlightedEntry();
            return true;
        }
    }
    return Dialog::eventFilter(watched, event);
}

void MainWindow::RemoveHighlightedEntry() {
    const int row = historyList->view()->currentIndex().row();
    if (row < 0)
        return;
    // The edit part keeps its text, as it does when an entry is added.
    const QString shown = historyList->currentText();
    historyList->removeItem(row);
    historyList->setEditText(shown);
}

void MainWindow::OnOpenCamUrl() {
    UpdateData(true);
    const QString address = urlText;
    // A camera already open comes to the front instead of opening twice.
    const bool alreadyOpen = cameras_ && cameras_->ShowOpenCamera(address);
    std::unique_ptr<CameraPair> pair =
        cameras_ && !alreadyOpen ? cameras_->Construct(this) : nullptr;
    // A password typed into the address stays in memory: the list and its file get it masked.
    const QString entry = HistoryEntryFor(address);
    bool listed = false;
    for (int i = 0; i < historyList->count(); ++i)
        if (historyList->itemText(i) == entry)
            listed = true;
    if (pair) {
        pair->Open(address);
        pair->Show();
    }
    if (!listed) {
        AddToHistory(entry);
        UpdateData(false);
    }
}

QString HistoryEntryFor(const QString& address) {
    return capture::MaskedAddress(address);
}

void MainWindow::OnHistorySelChange() {
    UpdateData(true);
    int index = historyList->currentIndex();
    if (index < 0)
        return;
    urlText = historyList->itemText(index);
    UpdateData(false);
}

void MainWindow::OnAbout() {
    AboutDialog about(GetPrompter(), this);
    about.DoModal();
}

void MainWindow::OnOK() {
    EndProgram();
    Dialog::OnOK();
}

void MainWindow::OnCancel() {
    EndProgram();
    Dialog::OnCancel();
}

void MainWindow::EndProgram() {
    // The program ends at once after this window: the panels are not closed one
    // by one, so each stores what it shows now.
    if (cameras_)
        cameras_->StoreOpenCameras();
    SaveHistory();
}

} // namespace qb::app
