/*
 * Keeps a covered flag for one X window, fed by the X server's visibility events through a native
 * event filter. Watch resets the flag and selects the events, nativeEventFilter then updates it,
 * and changed() is emitted only when the flag flips. Without XCB built in, or without an X11
 * connection, the flag stays false.
 */
#include "platform/mediaview/window_occlusion.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef QB_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace qb::mediaview {

WindowOcclusion::WindowOcclusion(QObject* parent) : QObject(parent) {}

WindowOcclusion::~WindowOcclusion() {
    // The application object may already be gone at shutdown.
    if (filtering_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void WindowOcclusion::Watch(QWindow* window) {
    window_ = 0;
    // Reset ahead of the early returns below, so a window that cannot be followed counts as
    // uncovered.
    if (covered_) {
        covered_ = false;
        Q_EMIT changed();
    }
#ifdef QB_HAVE_XCB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (window == nullptr || x11 == nullptr || x11->connection() == nullptr)
        return;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    // Qt's own selection on the window stays; visibility changes are added to it.
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id),
                                        nullptr),
        &std::free);
    // With no reply window_ stays 0, which makes the filter ignore events.
    if (!attributes)
        return;
    if ((attributes->your_event_mask & XCB_EVENT_MASK_VISIBILITY_CHANGE) == 0) {
        const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
        xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
    }
    window_ = id;
    // One filter serves whichever window is watched: installed once, it stays until destruction
    // and idles while window_ is 0.
    if (!filtering_) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filtering_ = true;
    }
#else
    Q_UNUSED(window);
#endif
}

bool WindowOcclusion::nativeEventFilter(const QByteArray& eventType, void* message,
                                        qintptr* /*result*/) {
#ifdef QB_HAVE_XCB
    if (window_ == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events made with SendEvent: 0x8F and 0x0F both give 15, the
    // visibility type.
    if ((event->response_type & 0x7F) != XCB_VISIBILITY_NOTIFY)
        return false;
    const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
    if (visibility->window != window_)
        return false;
    const bool covered = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
    if (covered != covered_) {
        covered_ = covered;
        Q_EMIT changed();
    }
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false; // Qt goes on with the event as before
}

} // namespace qb::mediaview
