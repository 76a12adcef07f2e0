#pragma once
#include <cstdint>
#include <optional>

#include <QFont>
#include <QImage>
#include <QString>

#include "platform/dialogs/dialog.h"
#include "platform/text/colorref.h"
#include "platform/text/logfont.h"

class QLineEdit;
class QPainter;
class QPlainTextEdit;

namespace qb::overlay {

// "Watermark and Text": edits one camera's caption and watermark values. The
// caller fills the values, runs it modally and on IDOK reads them back; the
// dialog keeps nothing of its own.
class imageadditions : public dialogs::Dialog {
    Q_OBJECT
public:
    explicit imageadditions(dialogs::Prompter& prompter, QWidget* parent = nullptr);
    ~imageadditions() override;

    void OnPaint(QPainter& swatchPainter); // draws colorSwatch into control 1053
    void OnOffsetOrSizeChange(int id);     // id: the offset or size edit whose text changed
    void OnColorValueChange();
    void OnHighTransparentColor();
    void OnLowTransparentColor();
    void OnCustomFontColor();
    void OnChooseFont();
    void OnSelectWatermark();

    std::int32_t useTransparent = 0;
    std::int32_t watermarkX = 0;
    std::int32_t watermarkY = 0;
    std::int32_t watermarkWidth = 0;
    std::int32_t watermarkHeight = 0;
    std::int32_t verticalText = 0;
    std::int32_t useBox = 0;
    std::int32_t boxWidth = 0;
    std::int32_t boxHeight = 0;
    std::int32_t textX = 0;
    std::int32_t textY = 0;
    std::uint8_t highRed = 0;
    std::uint8_t highGreen = 0;
    std::uint8_t highBlue = 0;
    std::uint8_t lowRed = 0;
    std::uint8_t lowGreen = 0;
    std::uint8_t lowBlue = 0;
    std::int32_t useWatermark = 0;
    QString watermarkPath;
    text::LOGFONTA captionFont;
    text::COLORREF captionColor = 0;
    QString captionText; // line breaks as CR LF pairs

    // Filled with captionColor, the pixel size of control 1053; null until initialisation.
    QImage colorSwatch;
    // The font the caption edit shows its text in; none until initialisation.
    std::optional<QFont> sampleFont;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(dialogs::DataExchange& dx) override;
    void OnOK() override;
    QWidget* CreateCustomControl(const dialogs::ControlTemplate& control, QWidget* parent) override;

private:
    void OnTransparentColor(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);
    void FillSwatch();
    void ApplySampleFont();
    void ShowFaceName();

    QLineEdit* faceNameEdit = nullptr;
    QPlainTextEdit* captionEdit = nullptr;
    QLineEdit* pathEdit = nullptr;
};

// The caption edit shows line breaks; the stored caption holds CR LF pairs.
QString CaptionForEdit(const QString& captionText);
QString CaptionFromEdit(const QString& editText);

} // namespace qb::overlay
