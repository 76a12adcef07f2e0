#pragma once
#include "platform/text/colorref.h"
#include "platform/text/logfont.h"
#include <optional>

#include <QDialog>
#include <QList>

#include "platform/dialogs/prompter.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qb::dialogs {

struct NamedColor {
    QString name;
    text::COLORREF color;
};
// The sixteen colours of the font chooser's colour box, black first.
const QList<NamedColor>& StandardColors();

// Character height in negative pixels at 96 dpi for a size in points (10 pt is -13).
std::int32_t HeightFromPoints(double points);

// A font chooser for screen fonts with effects and a colour box. It starts with
// no font chosen and the colour box on black; OK stays disabled until a family
// and a valid size are chosen.
class FontChooser : public QDialog {
    Q_OBJECT
public:
    explicit FontChooser(QWidget* parent = nullptr);
    ~FontChooser() override;

    // The font and colour as chosen so far; nullopt while no family or no valid size is set.
    std::optional<FontChoice> choice() const;

    // The widgets, so that callers and tests can drive the chooser.
    QListWidget* familyList() const { return families; }
    QListWidget* styleList() const { return styles; }
    QLineEdit* sizeEdit() const { return size; }
    QListWidget* sizeList() const { return sizes; }
    QCheckBox* underlineBox() const { return underline; }
    QCheckBox* strikeOutBox() const { return strikeOut; }
    QComboBox* colorBox() const { return colors; }
    QLabel* sampleLabel() const { return sample; }
    QPushButton* okButton() const { return ok; }

    // Selects by name; false when the list has no such entry.
    bool selectFamily(const QString& family);
    bool selectStyle(const QString& style);

private:
    void OnFamilyChanged();
    void OnSizeListChanged();
    void UpdateSample();
    std::optional<double> PointSize() const;

    QListWidget* families = nullptr;
    QListWidget* styles = nullptr;
    QLineEdit* size = nullptr;
    QListWidget* sizes = nullptr;
    QCheckBox* underline = nullptr;
    QCheckBox* strikeOut = nullptr;
    QComboBox* colors = nullptr;
    QLabel* sample = nullptr;
    QPushButton* ok = nullptr;
};

} // namespace qb::dialogs
