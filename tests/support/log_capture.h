#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace qb::test {

// Collects the lines written to the program's logging categories while it
// lives, as "category: message"; they still go to the previous handler.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList Lines() const;
    // The lines of one category that contain `text`.
    QStringList Matching(const QString& category, const QString& text = {}) const;
    QString All() const { return Lines().join(QLatin1Char('\n')); }

private:
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    QtMessageHandler previous_ = nullptr;
    QStringList lines_;
};

} // namespace qb::test
