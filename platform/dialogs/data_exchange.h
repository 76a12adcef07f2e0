#pragma once
#include <cstdint>

#include <QString>

namespace qb::dialogs {

class Dialog;

// One exchange between a dialog's controls and its members. When reading, the
// first failing field shows its message, takes the focus with its text selected,
// and every later call does nothing, so later members keep their values.
class DataExchange {
public:
    DataExchange(Dialog& dialog, bool saveAndValidate);

    bool Saving() const { return save_; }
    bool Failed() const { return fail_; }

    // Text of an edit (or a combo box's edit part). A limit >= 0, in characters
    // as core::CharacterCount counts them, also stops typing past it.
    void Text(int id, QString& value, int maxChars = -1);
    void Int(int id, std::int32_t& value);
    // An integer from min to max; anything else is refused with a message that says so.
    void IntInRange(int id, std::int32_t& value, std::int32_t min, std::int32_t max);
    void Byte(int id, std::uint8_t& value);
    void Check(int id, std::int32_t& value); // a tick is 1, no tick 0
    void Check(int id, bool& value);

private:
    template <class T, class Parse>
    void Number(int id, T& value, Parse parse, const QString& message);
    void Fail(int id, const QString& message);
    QString ControlText(int id) const;
    void SetControlText(int id, const QString& text);

    Dialog& dialog_;
    bool save_;
    bool fail_ = false;
};

} // namespace qb::dialogs
