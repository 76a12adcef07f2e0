#include "windows/overlay_dialog.h"

#include <limits>
#include <utility>

#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "platform/dialogs/data_exchange.h"
#include "platform/dialogs/prompter.h"
#include "windows/overlay_dialog_template.h"

namespace qb::windows {

using namespace dialogs;
using namespace qb::text;

namespace {

// Control 1053: no picture of its own; the dialog paints the colour swatch into it.
class SwatchControl final : public QWidget {
public:
    SwatchControl(OverlayDialog& dialog, QWidget* parent) : QWidget(parent), owner(dialog) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The painter is open on this control, so the dialog's (0, 0) is the swatch's own corner.
        owner.OnPaint(painter);
    }

private:
    OverlayDialog& owner;
};

std::int32_t AbsoluteValue(std::int32_t value) {
    // The most negative value has no positive counterpart and stays as it is.
    if (value == std::numeric_limits<std::int32_t>::min())
        return value;
    // Negating the most negative value would overflow, which is undefined for signed integers, so
    // the test above must come first. -25 gives 25.
    return value < 0 ? -value : value;
}

QList<FileFilter> WatermarkFilters() {
    return {
        {QStringLiteral("JEPG FILES (*.jpg)"), QStringLiteral("*.jpg")},
        {QStringLiteral("GIF FILES (*.gif)"), QStringLiteral("*.gif")},
        {QStringLiteral("TIFF FILES (*.tiff)"), QStringLiteral("*.tiff")},
        {QStringLiteral("BITMAP FILES (*.bmp)"), QStringLiteral("*.bmp")},
        {QStringLiteral("Graphics files (*.jpg;*.gif;*.tiff;*.bmp)"),
         QStringLiteral("*.jpg;*.gif;*.tiff;*.bmp")},
        // Pictures with their own transparency, which the watermark honours.
        {QStringLiteral("PNG Files (*.png)"), QStringLiteral("*.png")},
    };
}

// Keeps the three colour bytes of a COLORREF and clears the top one: 0x02FF8040 becomes
// 0x00FF8040, which is red 0x40, green 0x80 and blue 0xFF.
constexpr COLORREF kColorBits = 0x00FFFFFF;

// The edits whose values never go negative, and the values they hold.
constexpr std::pair<int, std::int32_t settings::OverlaySettings::*> kOffsetAndSizeFields[] = {
    {IDC_WATERMARKX, &settings::OverlaySettings::watermarkX},
    {IDC_WATERMARKY, &settings::OverlaySettings::watermarkY},
    {IDC_WATERMARKWIDTH, &settings::OverlaySettings::watermarkWidth},
    {IDC_WATERMARKHEIGHT, &settings::OverlaySettings::watermarkHeight},
    {IDC_BOXWIDTH, &settings::OverlaySettings::boxWidth},
    {IDC_BOXHEIGHT, &settings::OverlaySettings::boxHeight},
};

} // namespace

// Only the pair is replaced, so each stored line end becomes one break in the edit; a lone \r or
// \n passes through unchanged.
QString CaptionForEdit(const QString& captionText) {
    QString text = captionText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// The way back from CaptionForEdit: the edit's paragraph and line separators, and a plain \n, each
// become \r\n. "AB", a separator and "C" are 4 characters and give 5.
QString CaptionFromEdit(const QString& editText) {
    QString text;
    // Each break adds one character. Room for an eighth more lets 80 characters with up to 10
    // breaks fit without growing; more breaks only cost a reallocation.
    text.reserve(editText.size() + editText.size() / 8);
    for (QChar c : editText) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == '\n')
            text += QStringLiteral("\r\n");
        else
            text += c;
    }
    return text;
}

OverlayDialog::OverlayDialog(Prompter& prompter, QWidget* parent)
    : Dialog(ImageAdditionsTemplate(), prompter, parent) {}

OverlayDialog::~OverlayDialog() = default;

void OverlayDialog::SetOverlay(const settings::OverlaySettings& overlay) {
    values_ = overlay;
}

settings::OverlaySettings OverlayDialog::Overlay() const {
    return values_;
}

QWidget* OverlayDialog::CreateCustomControl(const ControlTemplate& control, QWidget* parent) {
    if (control.id == IDC_SWATCH)
        return new SwatchControl(*this, parent);
    return Dialog::CreateCustomControl(control, parent);
}

// Reads change values_ before OK is pressed. That is harmless on Cancel, since it is a copy and
// the caller then leaves it unused.
void OverlayDialog::DoDataExchange(DataExchange& dx) {
    dx.Check(IDC_USETRANSPARENT, values_.useTransparent);
    dx.Int(IDC_WATERMARKX, values_.watermarkX);
    dx.Int(IDC_WATERMARKY, values_.watermarkY);
    dx.Int(IDC_WATERMARKWIDTH, values_.watermarkWidth);
    dx.Int(IDC_WATERMARKHEIGHT, values_.watermarkHeight);
    dx.Check(IDC_VERTICALTEXT, values_.verticalText);
    dx.Check(IDC_USEBOX, values_.useBox);
    dx.Int(IDC_BOXWIDTH, values_.boxWidth);
    dx.Int(IDC_BOXHEIGHT, values_.boxHeight);
    dx.Int(IDC_TEXTX, values_.textX);
    dx.Int(IDC_TEXTY, values_.textY);
    dx.Byte(IDC_HIGHRED, values_.highRed);
    dx.Byte(IDC_HIGHGREEN, values_.highGreen);
    dx.Byte(IDC_HIGHBLUE, values_.highBlue);
    dx.Byte(IDC_LOWRED, values_.lowRed);
    dx.Byte(IDC_LOWGREEN, values_.lowGreen);
    dx.Byte(IDC_LOWBLUE, values_.lowBlue);
    dx.Check(IDC_USEWATERMARK, values_.useWatermark);
    dx.Text(IDC_WATERMARKPATH, values_.watermarkPath);
}

bool OverlayDialog::OnInitDialog() {
    // The pointers are fetched first because ApplySampleFont and ShowFaceName below use them.
    faceNameEdit_ = Item<QLineEdit>(IDC_FACENAME);
    captionEdit_ = Item<QPlainTextEdit>(IDC_CAPTIONTEXT);
    pathEdit_ = Item<QLineEdit>(IDC_WATERMARKPATH);

    OnClicked(IDC_HIGHCOLOR, [this] { OnHighTransparentColor(); });
    OnClicked(IDC_LOWCOLOR, [this] { OnLowTransparentColor(); });
    OnClicked(IDC_CUSTOMFONTCOLOR, [this] { OnCustomFontColor(); });
    OnClicked(IDC_CHOOSEFONT, [this] { OnChooseFont(); });
    OnClicked(IDC_SELECTWATERMARK, [this] { OnSelectWatermark(); });
    for (const auto& field : kOffsetAndSizeFields) {
        // Captured by value: the handler needs to know later which edit changed.
        const int id = field.first;
        OnEditChange(id, [this, id] { OnOffsetOrSizeChange(id); });
    }
    for (int id : {IDC_HIGHRED, IDC_HIGHGREEN, IDC_HIGHBLUE, IDC_LOWRED, IDC_LOWGREEN, IDC_LOWBLUE})
        OnEditChange(id, [this] { OnColorValueChange(); });

    UpdateData(false);
    ApplySampleFont();
    faceNameEdit_->setReadOnly(true);
    ShowFaceName();
    captionEdit_->setPlainText(CaptionForEdit(values_.captionText));
    // Needed before FillSwatch, since filling a null QImage does nothing. The control's size is
    // taken once, here.
    colorSwatch = QImage(GetDlgItem(IDC_SWATCH)->size(), QImage::Format_ARGB32);
    FillSwatch();
    UpdateData(false);
    return true;
}

void OverlayDialog::OnPaint(QPainter& swatchPainter) {
    // A paint that comes before OnInitDialog has made the image draws nothing.
    if (!colorSwatch.isNull())
        swatchPainter.drawImage(QRect(QPoint(0, 0), colorSwatch.size()), colorSwatch);
}

// Changes only the image in memory; the caller must have the swatch control painted again to show
// it.
void OverlayDialog::FillSwatch() {
    colorSwatch.fill(OpaqueColor(values_.captionColor));
}

void OverlayDialog::ApplySampleFont() {
    // The new font replaces the old one; the edit redraws its text in it.
    sampleFont = QFontFromLogFont(values_.captionFont);
    captionEdit_->setFont(*sampleFont);
    captionEdit_->update();
}

void OverlayDialog::ShowFaceName() {
    faceNameEdit_->setReadOnly(false);
    faceNameEdit_->setText(FaceName(values_.captionFont));
    faceNameEdit_->setReadOnly(true);
}

// Reads all the fields, makes the edited one non-negative and shows the result: -40 typed as a
// width turns into 40. The id picks the matching row of the table, so the other fields keep what
// was read.
void OverlayDialog::OnOffsetOrSizeChange(int id) {
    UpdateData(true);
    for (const auto& [edit, field] : kOffsetAndSizeFields) {
        if (edit == id)
            values_.*field = AbsoluteValue(values_.*field);
    }
    UpdateData(false);
}

void OverlayDialog::OnColorValueChange() {
    // Takes the typed number in at once. Otherwise the next UpdateData(false), from another
    // handler, would put the old one back.
    UpdateData(true);
}

void OverlayDialog::OnTransparentColor(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
    UpdateData(true);
    if (std::optional<COLORREF> chosen = GetPrompter().ChooseColor(this)) {
        red = GetRValue(*chosen);
        green = GetGValue(*chosen);
        blue = GetBValue(*chosen);
    }
    UpdateData(false);
}

void OverlayDialog::OnHighTransparentColor() {
    OnTransparentColor(values_.highRed, values_.highGreen, values_.highBlue);
}

void OverlayDialog::OnLowTransparentColor() {
    OnTransparentColor(values_.lowRed, values_.lowGreen, values_.lowBlue);
}

void OverlayDialog::OnCustomFontColor() {
    UpdateData(true);
    std::optional<COLORREF> chosen = GetPrompter().ChooseColor(this);
    if (!chosen)
        return;
    values_.captionColor = *chosen & kColorBits;
    FillSwatch();
    GetDlgItem(IDC_SWATCH)->repaint();
}

void OverlayDialog::OnChooseFont() {
    std::optional<FontChoice> chosen = GetPrompter().ChooseFont(this);
    if (!chosen)
        return;
    values_.captionFont = chosen->font;
    values_.captionColor = chosen->color & kColorBits;
    FillSwatch();
    GetDlgItem(IDC_SWATCH)->update();
    ApplySampleFont();
    ShowFaceName();
}

void OverlayDialog::OnSelectWatermark() {
    FileChooserOptions options;
    options.filters = WatermarkFilters();
    options.defaultExtension = QStringLiteral("jpg");
    options.mustExist = false;
    if (std::optional<QString> chosen = GetPrompter().ChooseOpenFile(this, options)) {
        values_.watermarkPath = *chosen;
        pathEdit_->setText(values_.watermarkPath);
        pathEdit_->setReadOnly(true);
    }
    // No read first: changes no read has taken in yet show their values again.
    UpdateData(false);
}

void OverlayDialog::OnOK() {
    // Taken before the base class ends the dialog, as no exchange covers this edit; Cancel never
    // gets here, so typed caption text is then dropped. The raw text marks line ends with U+2029,
    // which CaptionFromEdit converts.
    values_.captionText = CaptionFromEdit(captionEdit_->document()->toRawText());
    Dialog::OnOK();
}

} // namespace qb::windows
