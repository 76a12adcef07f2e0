// Where a camera's windows open, and that one camera opens once.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

#include "app/camera_windows.h"
#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "app/window_placement.h"
#include "platform/core/clock.h"
#include "platform/dialogs/prompter.h"
#include "platform/media/login_cache.h"
#include "platform/registry/store.h"
#include "tests/support/wait_until.h"
#include "windows/camera_panel.h"
#include "windows/live_view_window.h"

namespace qb::app {
namespace {

using dialogs::IDOK;

// The numbers follow from a gap of 8 and a step of 32. To the right, the panel starts at 1000 + 8
// = 1008 and the pair is 1558 wide; below, it starts at 580 + 8 = 588 and the pair is 1058 high.
// In a width of 1600 the second pair ends at 32 + 1558 = 1590 and fits, but a third at 64 would
// end at 1622, so it goes back to 0 across and stays at 64 down.
TEST(WindowPlacement, ThePanelOpensBesideItsViewAndEachPairOnAFreeStep) {
    const QSize view(1000, 580);
    const QSize panel(550, 470);
    const struct {
        const char* what;
        QRect area;
        QList<QPoint> taken;
        QPoint viewAt;
        QPoint panelAt;
    } cases[] = {
        {"room on the right", {0, 0, 1600, 1000}, {}, {0, 0}, {1008, 0}},
        {"the area's own corner", {100, 30, 1600, 1000}, {}, {100, 30}, {1108, 30}},
        {"second pair", {0, 0, 1600, 1000}, {{0, 0}}, {32, 32}, {1040, 32}},
        {"across starts over", {0, 0, 1600, 1000}, {{0, 0}, {32, 32}}, {0, 64}, {1008, 64}},
        {"a closed pair's step is free again", {0, 0, 1600, 1000}, {{32, 32}}, {0, 0}, {1008, 0}},
        {"only room below", {0, 0, 1280, 1100}, {}, {0, 0}, {0, 588}},
        {"below, second pair", {0, 0, 1280, 1100}, {{0, 0}}, {32, 32}, {32, 620}},
        {"no room: right while most of the panel shows", {0, 0, 1400, 1000}, {}, {0, 0}, {1008, 0}},
        {"no room: right, second pair", {0, 0, 1400, 1000}, {{0, 0}}, {0, 32}, {1008, 32}},
        {"no room: below when little would show right", {0, 0, 1280, 1024}, {}, {0, 0}, {0, 588}},
        {"no room at all", {0, 0, 800, 600}, {{0, 0}}, {32, 32}, {32, 620}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PairPlacement placed = PlacePair(c.area, view, panel, c.taken);
        EXPECT_EQ(placed.view, c.viewAt);
        EXPECT_EQ(placed.panel, c.panelAt);
        // Holds for the rows without room as well: the panel may leave the area but may not cover
        // its view.
        EXPECT_FALSE(QRect(placed.view, view).intersects(QRect(placed.panel, panel)));
    }
}

// A view 580 high leaves 420 free in a height of 1000, which is 13 steps of 32, so 40 pairs are
// more than one run down the area can hold. Only equal corners are ruled out; overlapping views
// are expected.
TEST(WindowPlacement, ManyPairsNeverLandOnEachOther) {
    const QRect area(0, 0, 1600, 1000);
    QList<QPoint> taken;
    for (int i = 0; i < 40; ++i) {
        const PairPlacement placed = PlacePair(area, {1000, 580}, {550, 470}, taken);
        ASSERT_FALSE(taken.contains(placed.view)) << i;
        taken.append(placed.view);
    }
}

// The program's camera windows over a 1600 x 1000 screen, opened through the
// main window.
class CameraWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = QDir::currentPath();
        // Set before the main window is created, so relative paths used from then on resolve
        // inside the temporary folder.
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
        main.Create();
    }
    void TearDown() override {
        for (windows::CameraPanel* panel : Panels())
            panel->OnCancel();
        // No event loop runs here, so pending deletions have to be delivered by hand. Otherwise
        // closed windows could outlive the clock, store and prompter of this fixture.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QDir::setCurrent(previous);
    }
    void Open(const QString& address) {
        main.SetDlgItemText(IDC_CAMURL, address);
        main.ClickButton(IDC_OPENCAMURL);
    }
    // Skips windows that are already closed but still listed because their deletion is pending.
    // The order of topLevelWidgets is not fixed, so tests find a window by its camera or URL, not
    // by position.
    template <class Window> static std::vector<Window*> OpenWindows() {
        std::vector<Window*> found;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<Window*>(widget);
                window && !window->IsWindowDestroyed())
                found.push_back(window);
        return found;
    }
    static std::vector<windows::LiveViewWindow*> Views() {
        return OpenWindows<windows::LiveViewWindow>();
    }
    static std::vector<windows::CameraPanel*> Panels() {
        return OpenWindows<windows::CameraPanel>();
    }
    // A view and its panel belong together when they refer to the very same camera object, so
    // addresses are compared here, not URLs.
    static windows::CameraPanel* PanelOf(const windows::LiveViewWindow* view) {
        for (windows::CameraPanel* panel : Panels())
            if (&panel->GetCamera() == &view->GetCamera())
                return panel;
        return nullptr;
    }
    static windows::LiveViewWindow* ViewOf(const QString& streamUrl) {
        for (windows::LiveViewWindow* view : Views())
            if (view->GetCamera().StreamUrl() == streamUrl)
                return view;
        return nullptr;
    }

    const QRect screen{0, 0, 1600, 1000};
    QTemporaryDir folder;
    QString previous;
    dialogs::ScriptedPrompter prompter;
    core::ManualClock clock{1000};
    registry::Store store{folder.filePath("registry.sqlite")};
    media::LoginCache logins;
    // Built after the clock, store, logins and prompter it is given, and before the main window
    // that takes its address. The last argument replaces the real screen with a fixed area, so
    // positions do not depend on the machine.
    CameraWindows cameras{capture::CameraServices{clock, store, nullptr, &logins},
                          windows::WindowServices{prompter},
                          [this](const QWidget*) { return screen; }};
    MainWindow main{prompter, &cameras};
};

TEST_F(CameraWindowsTest, TwoCamerasOpenSideBySideWithTheirPanelsAndOffsetFromEachOther) {
    Open("127.0.0.1:1");
    Open("127.0.0.1:2");
    const std::vector<windows::LiveViewWindow*> views = Views();
    ASSERT_EQ(views.size(), 2u);
    ASSERT_EQ(Panels().size(), 2u);
    std::vector<QRect> viewFrames;
    for (windows::LiveViewWindow* view : views) {
        SCOPED_TRACE(view->GetCamera().StreamUrl().toStdString());
        windows::CameraPanel* panel = PanelOf(view);
        ASSERT_TRUE(panel);
        ASSERT_TRUE(view->isVisible() && panel->isVisible());
        const QRect viewFrame = view->frameGeometry();
        const QRect panelFrame = panel->frameGeometry();
        EXPECT_FALSE(viewFrame.intersects(panelFrame)) << "the panel covers its own picture";
        EXPECT_GT(panelFrame.left(), viewFrame.right()) << "most of the panel shows on the right";
        EXPECT_EQ(panelFrame.top(), viewFrame.top());
        // This screen has room for neither arrangement: the panel's right edge
        // goes beyond it rather than over the picture's bottom, where its notices are.
        EXPECT_TRUE(screen.contains(viewFrame));
        // Just the corner is checked: a view 1000 wide and a panel beside it may reach past the
        // right edge.
        EXPECT_TRUE(screen.contains(panelFrame.topLeft()));
        viewFrames.push_back(viewFrame);
    }
    // Tests for a difference, not for exact positions, because either pair may come first in the
    // list.
    EXPECT_NE(viewFrames[0].topLeft(), viewFrames[1].topLeft()) << "the second pair is offset";
}

TEST_F(CameraWindowsTest, OpeningAnOpenCameraAgainBringsItsPairBackInsteadOfASecond) {
    Open("127.0.0.1:1");
    windows::LiveViewWindow* view = ViewOf("http://127.0.0.1:1/axis-cgi/mjpg/video.cgi");
    ASSERT_TRUE(view);
    // A QPointer, because the panel is deleted later in this test and the pointer then becomes
    // null.
    const QPointer<windows::CameraPanel> panel = PanelOf(view);
    ASSERT_TRUE(panel);
    // Three spellings of one camera: without a scheme, with it, and with it in capitals. Both
    // windows are put out of sight each time, so the checks show that opening brings them back.
    for (const char* sameCamera : {"127.0.0.1:1", "http://127.0.0.1:1", "HTTP://127.0.0.1:1"}) {
        SCOPED_TRACE(sameCamera);
        view->Command(IDOK); // Enter hides the live view
        ASSERT_FALSE(view->isVisible());
        panel->showMinimized();
        Open(sameCamera);
        EXPECT_EQ(Views().size(), 1u);
        EXPECT_EQ(Panels().size(), 1u);
        EXPECT_TRUE(view->isVisible()) << "shown again";
        EXPECT_TRUE(panel->isVisible() && !panel->isMinimized());
    }
    // Four openings so far but three entries: the first spelling in the loop repeats the address
    // opened at the start.
    EXPECT_EQ(main.historyList->count(), 3) << "the list still takes each address as typed";

    Open("127.0.0.1:2");
    EXPECT_EQ(Views().size(), 2u) << "another camera opens its own pair";

    panel->OnCancel();
    // Delivers the deletion, so that the reopening below meets a camera that is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Open("127.0.0.1:1");
    // One view of the second camera and one new view of the first; had the reopening done nothing,
    // the count would be 1.
    EXPECT_EQ(Views().size(), 2u) << "a closed camera opens anew";
}

TEST_F(CameraWindowsTest, AnAddressGivenTwiceAtStartOpensOnePair) {
    // A second main window over the same CameraWindows, so the views it opens are found by the
    // fixture's helpers and closed in TearDown.
    MainWindow started(prompter, &cameras);
    started.OpenAtStart({"127.0.0.1:1", "127.0.0.1:1"});
    // Queued before DoModal, which blocks until the window is ended. It fires inside that loop,
    // waits for the first view, lets pending events run so that a second pair would have appeared,
    // and then ends the window.
    QTimer::singleShot(0, &started, [&] {
        test::WaitUntil([&] { return started.historyList->count() >= 1 && !Views().empty(); });
        QCoreApplication::processEvents();
        started.Command(IDOK);
    });
    started.DoModal();
    EXPECT_EQ(Views().size(), 1u);
    EXPECT_EQ(Panels().size(), 1u);
}

} // namespace
} // namespace qb::app
