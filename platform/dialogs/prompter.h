#pragma once
#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/text/colorref.h"
#include "platform/text/logfont.h"

class QWidget;

namespace qb::dialogs {

enum class MessageIcon { None, Information, Warning, Error };
enum class MessageButtons { Ok };
enum class MessageResult { Ok };

// One file-chooser filter entry: the text shown and its patterns ("*.jpg;*.jpeg").
struct FileFilter {
    QString label;
    QString patterns;
};

struct FileChooserOptions {
    QString title;             // empty: the chooser's own title
    QList<FileFilter> filters; // first entry selected when it opens
    QString defaultExtension;  // without the dot; empty for none
    QString initialFile;
    bool mustExist = false;     // the chosen file must exist
    bool pathMustExist = false; // the chosen file's folder must exist
    bool promptOverwrite = false;
};

// Lets something other than the user end an open box: the box of a failure
// that no longer holds, say.
class BoxCloser : public QObject {
    Q_OBJECT
public:
    void Close() {
        closed_ = true;
        Q_EMIT closeRequested();
    }
    bool Closed() const { return closed_; }

Q_SIGNALS:
    void closeRequested();

private:
    bool closed_ = false;
};

// How a box is shown.
struct BoxOptions {
    // For a box raised by something in the background: it leaves the
    // keyboard where it is, so typing into a field goes on.
    bool keepFocus = false;
    // Ends the box when told (none: only the user ends it).
    BoxCloser* closer = nullptr;
};

struct FontChoice {
    text::LOGFONTA font;
    text::COLORREF color = 0;
};

// Everything that asks the user something or tells them something modally goes
// through here, so that tests can script the answers without a modal loop.
class Prompter {
public:
    virtual ~Prompter() = default;
    // A modal box with an OK button. The real one runs a nested event loop, so
    // other windows' events are handled while it is open.
    virtual MessageResult MessageBox(QWidget* owner, const QString& text, const QString& caption,
                                     MessageIcon icon, MessageButtons buttons,
                                     const BoxOptions& options = {}) = 0;
    // The open-kind file chooser; nullopt when cancelled.
    virtual std::optional<QString> ChooseOpenFile(QWidget* owner,
                                                  const FileChooserOptions& options) = 0;
    // The colour chooser with no preset colour; its sixteen custom colours are
    // shared by every colour chooser of the run. nullopt when cancelled.
    virtual std::optional<text::COLORREF> ChooseColor(QWidget* owner) = 0;
    // The font chooser for screen fonts with effects and a colour box starting on
    // black, no preset font. nullopt when cancelled.
    virtual std::optional<FontChoice> ChooseFont(QWidget* owner) = 0;
};

// A record of one box shown through a ScriptedPrompter.
struct ShownMessage {
    QString text;
    QString caption;
    MessageIcon icon;
    QWidget* owner;
    BoxOptions options;
};

// Test double: records every box, answers choosers from queues (an empty queue
// answers Cancel), and runs an optional hook while a box is "open", so that a
// test can do what the nested event loop would allow.
class ScriptedPrompter final : public Prompter {
public:
    MessageResult MessageBox(QWidget* owner, const QString& text, const QString& caption,
                             MessageIcon icon, MessageButtons buttons,
                             const BoxOptions& options) override;
    std::optional<QString> ChooseOpenFile(QWidget* owner,
                                          const FileChooserOptions& options) override;
    std::optional<text::COLORREF> ChooseColor(QWidget* owner) override;
    std::optional<FontChoice> ChooseFont(QWidget* owner) override;

    QList<ShownMessage> messages;
    QList<FileChooserOptions> fileChooserCalls;
    int colorChooserCalls = 0;
    int fontChooserCalls = 0;

    QList<std::optional<QString>> fileAnswers;
    QList<std::optional<text::COLORREF>> colorAnswers;
    QList<std::optional<FontChoice>> fontAnswers;
    std::function<void(const ShownMessage&)> whileMessageOpen;
};

} // namespace qb::dialogs
