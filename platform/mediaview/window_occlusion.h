#pragma once
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>

class QWindow;

namespace qb::mediaview {

// Whether a top-level window is covered whole by other windows. Under X11 Qt
// keeps such a window exposed, but the X server tells, once asked, with its
// visibility events; this asks and listens. Elsewhere (and without a
// compositor's help, windows are never covered there) nothing is reported.
class WindowOcclusion : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit WindowOcclusion(QObject* parent = nullptr);
    ~WindowOcclusion() override;

    // Follows `window` from now on, or nothing when null, taking it as not
    // covered until the X server says otherwise. Watching the same window again
    // selects its visibility events again.
    void Watch(QWindow* window);
    bool Covered() const { return covered_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    void changed();

private:
    std::uint32_t window_ = 0; // the X window, 0 for none
    bool covered_ = false;
    bool filtering_ = false;
};

} // namespace qb::mediaview
