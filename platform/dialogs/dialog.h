#pragma once
#include <functional>
#include <map>

#include <QDialog>
#include <QPointer>

#include "platform/dialogs/dialog_template.h"
#include "platform/dialogs/dialog_units.h"

namespace qb::dialogs {

class DataExchange;
class Prompter;

// A window built from a template in dialog units_, with controls_ addressed by id,
// a data exchange between controls_ and members, and the keyboard rules of a
// dialog: Enter runs the default button (IDOK when there is none), Escape and
// the close box run OnCancel.
class Dialog : public QDialog {
    Q_OBJECT
public:
    Dialog(DialogTemplate dialogTemplate, Prompter& prompter, QWidget* parent = nullptr);
    ~Dialog() override;

    // Makes the controls_ and runs OnInitDialog. Modeless windows call it from
    // their constructor (hidden unless shown); DoModal calls it when needed.
    bool Create();
    // Runs the window modally to its owner (others keep working); IDOK or IDCANCEL.
    int DoModal();
    // Ends a modal run with the result; a modeless window is only hidden.
    void EndDialog(int result);
    // Destroys a modeless window: hides it for good, then PostNcDestroy.
    void DestroyWindow();
    bool IsWindowDestroyed() const { return destroyedWindow_; }

    // true: controls_ into members, with validation; false: members into controls_.
    bool UpdateData(bool saveAndValidate = true);
    bool InDataExchange() const { return exchangeDepth_ > 0; }

    QWidget* GetDlgItem(int id) const;
    template <class T> T* Item(int id) const { return qobject_cast<T*>(GetDlgItem(id)); }
    QString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const QString& text); // as if typed: change handlers run
    void ClickButton(int id);                         // as if clicked
    // Sends a command as the keyboard would: IDOK, IDCANCEL or a button's id.
    void Command(int id);

    // Deletes the object once no handler of it is running. A handler that shows a
    // box runs a nested event loop in which the window may be closed; the object
    // must outlive that handler.
    void DeleteWhenIdle();
    bool InHandler() const { return handlerDepth_ > 0; }

    // Marks a handler as running for DeleteWhenIdle: the window outlives it.
    class HandlerScope {
    public:
        explicit HandlerScope(Dialog& dialog);
        ~HandlerScope();
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;

    private:
        QPointer<Dialog> dialog_;
    };
    Prompter& GetPrompter() const { return prompts_; }
    BaseUnits DialogBaseUnits() const { return units_; }
    const DialogTemplate& Template() const { return templ_; }

Q_SIGNALS:
    void windowDestroyed();

protected:
    virtual bool OnInitDialog(); // refreshes the controls_; true puts focus on the first tab stop
    virtual void DoDataExchange(DataExchange& dx);
    virtual void OnOK();     // reads the controls_, then ends with IDOK
    virtual void OnCancel(); // ends with IDCANCEL
    virtual void PostNcDestroy() {}
    virtual QWidget* CreateCustomControl(const ControlTemplate& control, QWidget* parent);

    // Wraps a handler: skipped while an exchange runs or after destruction, and
    // counted as running.
    std::function<void()> Guarded(std::function<void()> handler);

    // Message table: handlers are skipped while an exchange runs or after destruction.
    void OnClicked(int id, std::function<void()> handler);
    void OnEditChange(int id, std::function<void()> handler);
    void OnSelChange(int id, std::function<void()> handler);

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void accept() override;
    void reject() override;

private:
    friend class DataExchange;
    QWidget* MakeControl(const ControlTemplate& control);
    bool HandlersBlocked() const { return exchangeDepth_ > 0 || destroyedWindow_; }
    int DefaultButtonId() const;

    DialogTemplate templ_;
    Prompter& prompts_;
    BaseUnits units_;
    std::map<int, QWidget*> controls_;
    bool created_ = false;
    bool destroyedWindow_ = false;
    bool inModalRun_ = false;
    int exchangeDepth_ = 0;
    int handlerDepth_ = 0;
    bool deletePending_ = false;
};

} // namespace qb::dialogs
