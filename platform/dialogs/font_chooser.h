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
    std::optional<FontChoice> Choice() const;

    // The widgets, so that callers and tests can drive the chooser.
    QListWidget* FamilyList() const { return families_; }
    QListWidget* StyleList() const { return styles_; }
    QLineEdit* SizeEdit() const { return size_; }
    QListWidget* SizeList() const { return sizes_; }
    QCheckBox* UnderlineBox() const { return underline_; }
    QCheckBox* StrikeOutBox() const { return strikeOut_; }
    QComboBox* ColorBox() const { return colors_; }
    QLabel* SampleLabel() const { return sample_; }
    QPushButton* OkButton() const { return ok_; }

    // Selects by name; false when the list has no such entry.
    bool SelectFamily(const QString& family);
    bool SelectStyle(const QString& style);

private:
    void OnFamilyChanged();
    void OnSizeListChanged();
    void UpdateSample();
    std::optional<double> PointSize() const;

    QListWidget* families_ = nullptr;
    QListWidget* styles_ = nullptr;
    QLineEdit* size_ = nullptr;
    QListWidget* sizes_ = nullptr;
    QCheckBox* underline_ = nullptr;
    QCheckBox* strikeOut_ = nullptr;
    QComboBox* colors_ = nullptr;
    QLabel* sample_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace qb::dialogs
