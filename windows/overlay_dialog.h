#pragma once
#include <cstdint>
#include <optional>

#include <QFont>
#include <QImage>
#include <QString>

#include "platform/dialogs/dialog.h"
#include "platform/text/colorref.h"
#include "platform/text/logfont.h"
#include "settings/overlay_settings.h"

class QLineEdit;
class QPainter;
class QPlainTextEdit;

namespace qb::windows {

// "Watermark and Text": edits one camera's caption and watermark values. The
// caller fills the values, runs it modally and on IDOK reads them back; the
// dialog keeps nothing of its own.
class OverlayDialog : public dialogs::Dialog {
    Q_OBJECT
public:
    explicit OverlayDialog(dialogs::Prompter& prompter, QWidget* parent = nullptr);
    ~OverlayDialog() override;

    // The values the dialog starts from, and those it ends with (the caption's
    // line breaks as CR LF pairs).
    void SetOverlay(const settings::OverlaySettings& overlay);
    settings::OverlaySettings Overlay() const;

    void OnPaint(QPainter& swatchPainter); // draws colorSwatch into control 1053
    void OnOffsetOrSizeChange(int id);     // id: the offset or size edit whose text changed
    void OnColorValueChange();
    void OnHighTransparentColor();
    void OnLowTransparentColor();
    void OnCustomFontColor();
    void OnChooseFont();
    void OnSelectWatermark();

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
    settings::OverlaySettings values_;
};

// The caption edit shows line breaks; the stored caption holds CR LF pairs.
QString CaptionForEdit(const QString& captionText);
QString CaptionFromEdit(const QString& editText);

} // namespace qb::windows
