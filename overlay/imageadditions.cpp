/*
 * Lets the user edit caption and watermark values held in the dialog's public fields.
 * UpdateData(true) reads the controls into the fields and UpdateData(false) shows the fields
 * again, both by way of DoDataExchange. The caption text, its font and its colour stay outside
 * that exchange: OnInitDialog shows them, the font and colour handlers change them directly, and
 * OnOK collects the text. The swatch is an image refilled after a colour change, which its control
 * paints by calling back into the dialog.
 */
#include "overlay/imageadditions.h"

#include <limits>

#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "overlay/imageadditions_template.h"
#include "platform/dialogs/data_exchange.h"
#include "platform/dialogs/prompter.h"

namespace qb::overlay {

using namespace dialogs;
using namespace qb::text;

namespace {

// Control 1053: no picture of its own; the dialog paints the colour swatch into it.
class SwatchControl final : public QWidget {
public:
    SwatchControl(imageadditions& dialog, QWidget* parent) : QWidget(parent), owner(dialog) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        owner.OnPaint(painter);
    }

private:
    // Used on every paint, so the dialog must live as long as the control can be painted.
    imageadditions& owner;
};

std::int32_t AbsoluteValue(std::int32_t value) {
    // The most negative value has no positive counterpart and stays as it is.
    if (value == std::numeric_limits<std::int32_t>::min())
        return value;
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
    };
}

// A COLORREF has red in its lowest byte, then green, then blue. The mask clears the top byte:
// 0x02FF8040 is kept as 0x00FF8040.
constexpr COLORREF kColorBits = 0x00FFFFFF;

} // namespace

// Only whole CR LF pairs are changed; a lone CR or LF passes through as it is.
QString CaptionForEdit(const QString& captionText) {
    QString text = captionText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// Takes the raw text of the edit's document, where U+2029 ends a paragraph and U+2028 breaks a
// line inside one. Each becomes two characters, so "a", U+2029, "b" comes out four long. The input
// must not hold CR LF pairs already, as their LF would gain a second CR.
QString CaptionFromEdit(const QString& editText) {
    QString text;
    // Each break adds one character, so this covers one break in eight; a text with more of them
    // just grows the string again.
    text.reserve(editText.size() + editText.size() / 8);
    for (QChar c : editText) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == '\n')
            text += QStringLiteral("\r\n");
        else
            text += c;
    }
    return text;
}

imageadditions::imageadditions(Prompter& prompter, QWidget* parent)
    : Dialog(ImageAdditionsTemplate(), prompter, parent) {}

imageadditions::~imageadditions() = default;

QWidget* imageadditions::CreateCustomControl(const ControlTemplate& control, QWidget* parent) {
    if (control.id == IDC_SWATCH)
        return new SwatchControl(*this, parent);
    return Dialog::CreateCustomControl(control, parent);
}

// One list serves both directions, so a control left out here is neither shown nor read back by
// UpdateData.
void imageadditions::DoDataExchange(DataExchange& dx) {
    dx.Check(IDC_USETRANSPARENT, useTransparent);
    dx.Int(IDC_WATERMARKX, watermarkX);
    dx.Int(IDC_WATERMARKY, watermarkY);
    dx.Int(IDC_WATERMARKWIDTH, watermarkWidth);
    dx.Int(IDC_WATERMARKHEIGHT, watermarkHeight);
    dx.Check(IDC_VERTICALTEXT, verticalText);
    dx.Check(IDC_USEBOX, useBox);
    dx.Int(IDC_BOXWIDTH, boxWidth);
    dx.Int(IDC_BOXHEIGHT, boxHeight);
    dx.Int(IDC_TEXTX, textX);
    dx.Int(IDC_TEXTY, textY);
    dx.Byte(IDC_HIGHRED, highRed);
    dx.Byte(IDC_HIGHGREEN, highGreen);
    dx.Byte(IDC_HIGHBLUE, highBlue);
    dx.Byte(IDC_LOWRED, lowRed);
    dx.Byte(IDC_LOWGREEN, lowGreen);
    dx.Byte(IDC_LOWBLUE, lowBlue);
    dx.Check(IDC_USEWATERMARK, useWatermark);
    dx.Text(IDC_WATERMARKPATH, watermarkPath);
}

bool imageadditions::OnInitDialog() {
    // These pointers come first: ApplySampleFont, ShowFaceName and OnSelectWatermark use them
    // without a null check.
    faceNameEdit = Item<QLineEdit>(IDC_FACENAME);
    captionEdit = Item<QPlainTextEdit>(IDC_CAPTIONTEXT);
    pathEdit = Item<QLineEdit>(IDC_WATERMARKPATH);

    OnClicked(IDC_HIGHCOLOR, [this] { OnHighTransparentColor(); });
    OnClicked(IDC_LOWCOLOR, [this] { OnLowTransparentColor(); });
    OnClicked(IDC_CUSTOMFONTCOLOR, [this] { OnCustomFontColor(); });
    OnClicked(IDC_CHOOSEFONT, [this] { OnChooseFont(); });
    OnClicked(IDC_SELECTWATERMARK, [this] { OnSelectWatermark(); });
    // IDC_TEXTX and IDC_TEXTY are not in this list, so a negative text position keeps its sign.
    for (int id : {IDC_WATERMARKX, IDC_WATERMARKY, IDC_WATERMARKWIDTH, IDC_WATERMARKHEIGHT,
                   IDC_BOXWIDTH, IDC_BOXHEIGHT})
        OnEditChange(id, [this, id] { OnOffsetOrSizeChange(id); });
    for (int id : {IDC_HIGHRED, IDC_HIGHGREEN, IDC_HIGHBLUE, IDC_LOWRED, IDC_LOWGREEN, IDC_LOWBLUE})
        OnEditChange(id, [this] { OnColorValueChange(); });

    UpdateData(false);
    ApplySampleFont();
    faceNameEdit->setReadOnly(true);
    ShowFaceName();
    captionEdit->setPlainText(CaptionForEdit(captionText));
    // A new QImage has undefined pixels, so FillSwatch has to follow before the image is painted.
    colorSwatch = QImage(GetDlgItem(IDC_SWATCH)->size(), QImage::Format_ARGB32);
    FillSwatch();
    UpdateData(false);
    return true;
}

void imageadditions::OnPaint(QPainter& swatchPainter) {
    if (!colorSwatch.isNull())
        swatchPainter.drawImage(QRect(QPoint(0, 0), colorSwatch.size()), colorSwatch);
}

void imageadditions::FillSwatch() {
    colorSwatch.fill(OpaqueColor(captionColor));
}

void imageadditions::ApplySampleFont() {
    // The new font replaces the old one; the edit redraws its text in it.
    sampleFont = QFontFromLogFont(captionFont);
    captionEdit->setFont(*sampleFont);
    captionEdit->update();
}

// The edit ends read-only, so the name cannot be typed over and keeps matching captionFont.
void imageadditions::ShowFaceName() {
    faceNameEdit->setReadOnly(false);
    faceNameEdit->setText(FaceName(captionFont));
    faceNameEdit->setReadOnly(true);
}

// Drops the sign of the edited value: typing -40 as the width leaves 40 in the field and in the
// edit. All fields are read first, so that writing them back does not undo changes in other
// controls. An id outside the switch changes no sign.
void imageadditions::OnOffsetOrSizeChange(int id) {
    UpdateData(true);
    std::int32_t* value = nullptr;
    switch (id) {
    case IDC_WATERMARKX:
        value = &watermarkX;
        break;
    case IDC_WATERMARKY:
        value = &watermarkY;
        break;
    case IDC_WATERMARKWIDTH:
        value = &watermarkWidth;
        break;
    case IDC_WATERMARKHEIGHT:
        value = &watermarkHeight;
        break;
    case IDC_BOXWIDTH:
        value = &boxWidth;
        break;
    case IDC_BOXHEIGHT:
        value = &boxHeight;
        break;
    default:
        break;
    }
    if (value)
        *value = AbsoluteValue(*value);
    UpdateData(false);
}

// Only reads: with nothing written back, the text being typed is left alone.
void imageadditions::OnColorValueChange() {
    UpdateData(true);
}

// The references are the dialog's own colour fields, so the final UpdateData(false) shows the
// choice. The read before it takes in pending edits, which that write would otherwise replace with
// older values. For 0x000080FF the fields become red 255, green 128, blue 0; a cancelled choice
// leaves them as read.
void imageadditions::OnTransparentColor(std::uint8_t& red, std::uint8_t& green,
                                        std::uint8_t& blue) {
    UpdateData(true);
    if (std::optional<COLORREF> chosen = prompter().chooseColor(this)) {
        red = GetRValue(*chosen);
        green = GetGValue(*chosen);
        blue = GetBValue(*chosen);
    }
    UpdateData(false);
}

void imageadditions::OnHighTransparentColor() {
    OnTransparentColor(highRed, highGreen, highBlue);
}

void imageadditions::OnLowTransparentColor() {
    OnTransparentColor(lowRed, lowGreen, lowBlue);
}

void imageadditions::OnCustomFontColor() {
    UpdateData(true);
    std::optional<COLORREF> chosen = prompter().chooseColor(this);
    if (!chosen)
        return;
    captionColor = *chosen & kColorBits;
    FillSwatch();
    // repaint() draws at once, whereas the update() in OnChooseFont waits for the event loop.
    GetDlgItem(IDC_SWATCH)->repaint();
}

void imageadditions::OnChooseFont() {
    std::optional<FontChoice> chosen = prompter().chooseFont(this);
    if (!chosen)
        return;
    // Both fields are set before the helpers run, since FillSwatch reads captionColor, and
    // ApplySampleFont and ShowFaceName read captionFont. Neither field is in DoDataExchange, so no
    // UpdateData is needed.
    captionFont = chosen->font;
    captionColor = chosen->color & kColorBits;
    FillSwatch();
    GetDlgItem(IDC_SWATCH)->update();
    ApplySampleFont();
    ShowFaceName();
}

void imageadditions::OnSelectWatermark() {
    FileChooserOptions options;
    options.filters = WatermarkFilters();
    options.defaultExtension = QStringLiteral("jpg");
    options.mustExist = false;
    if (std::optional<QString> chosen = prompter().chooseOpenFile(this, options)) {
        watermarkPath = *chosen;
        pathEdit->setText(watermarkPath);
        // Nothing here lifts this again: after the first choice, the path changes only by choosing
        // another file.
        pathEdit->setReadOnly(true);
    }
    // No read first: changes no read has taken in yet show their values again.
    UpdateData(false);
}

void imageadditions::OnOK() {
    // The caption is stored only here, so leaving the dialog another way keeps the old text. The
    // raw text is used because toPlainText() would turn no-break spaces into ordinary ones.
    captionText = CaptionFromEdit(captionEdit->document()->toRawText());
    Dialog::OnOK();
}

} // namespace qb::overlay
