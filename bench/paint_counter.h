#pragma once
// Counts the paint events of the widgets it watches (installEventFilter).
#include <cstdint>

#include <QEvent>
#include <QObject>

namespace qb::bench {

class PaintCounter : public QObject {
public:
    std::uint64_t paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace qb::bench
