/*
 * Lets the user pick a family, style, size, effects and colour, and turns the widgets' state into
 * a logical-font record plus a colour. No choice is stored apart from the widgets: Choice() reads
 * them afresh, and UpdateSample() uses its result both to draw the sample and to enable OK. A new
 * family refills the style list, while the size edit and size list follow each other, with the
 * edit holding the size that counts. Handlers that write to another list or to the edit block its
 * signals first and then call UpdateSample() themselves, which prevents loops.
 */
#include "platform/dialogs/font_chooser.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::dialogs {
namespace {

// With this lower bound the height cannot round to 0: 1 pt gives lround(1.33) = 1, so -1. A height
// of 0 would ask for the default size instead.
constexpr double kMinPoints = 1.0;
constexpr double kMaxPoints = 1638.0; // the largest size a logical font may ask for

// Field values a screen font reports: ANSI character set, stroke output and
// clipping precision, draft quality.
constexpr std::uint8_t kAnsiCharSet = 0;
constexpr std::uint8_t kOutStrokePrecision = 3;
constexpr std::uint8_t kClipStrokePrecision = 2;
constexpr std::uint8_t kDraftQuality = 1;
constexpr std::uint8_t kFixedPitch = 1;
constexpr std::uint8_t kVariablePitch = 2;
constexpr std::uint8_t kFamilyModern = 0x30;

const int kStandardSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

QIcon ColorIcon(text::COLORREF color) {
    QPixmap pixmap(16, 12);
    pixmap.fill(text::OpaqueColor(color));
    return QIcon(pixmap);
}

struct StyleLook {
    QString name;
    int weight = QFont::Normal;
    bool italic = false;
};

// A logical font tells faces apart by weight and slant only, so each look is
// offered once, under its plainest name ("Book" rather than "Condensed").
QList<StyleLook> LooksOf(const QString& family) {
    QList<StyleLook> looks;
    for (const QString& style : QFontDatabase::styles(family)) {
        const QFont font = QFontDatabase::font(family, style, 10);
        StyleLook look{style, font.weight(), font.style() != QFont::StyleNormal};
        auto same = std::find_if(looks.begin(), looks.end(), [&](const StyleLook& l) {
            return l.weight == look.weight && l.italic == look.italic;
        });
        // With "Condensed" and then "Book" both at 400 upright, the second finds the first and
        // replaces it, having 4 letters against 9. At equal length the one met first stays.
        if (same == looks.end())
            looks.append(look);
        else if (look.name.size() < same->name.size())
            *same = look;
    }
    // Lightest first, and upright before italic at equal weight because false sorts before true:
    // 400, 400 italic, 700. OnFamilyChanged() falls back to row 0, so this order decides that
    // fallback.
    std::sort(looks.begin(), looks.end(), [](const StyleLook& a, const StyleLook& b) {
        return std::tie(a.weight, a.italic) < std::tie(b.weight, b.italic);
    });
    return looks;
}

constexpr int kWeightRole = Qt::UserRole;
constexpr int kItalicRole = Qt::UserRole + 1;

QString CurrentText(const QListWidget* list) {
    const QListWidgetItem* item = list->currentItem();
    return item ? item->text() : QString();
}

bool SelectText(QListWidget* list, const QString& text) {
    // MatchFixedString compares whole texts without regard to case: "arial" finds "Arial", but
    // "Ari" does not.
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchFixedString);
    if (found.isEmpty())
        return false;
    list->setCurrentItem(found.first());
    list->scrollToItem(found.first());
    return true;
}

} // namespace

const QList<NamedColor>& StandardColors() {
    static const QList<NamedColor> colors = {
        {QStringLiteral("Black"), text::RGB(0, 0, 0)},
        {QStringLiteral("Maroon"), text::RGB(128, 0, 0)},
        {QStringLiteral("Green"), text::RGB(0, 128, 0)},
        {QStringLiteral("Olive"), text::RGB(128, 128, 0)},
        {QStringLiteral("Navy"), text::RGB(0, 0, 128)},
        {QStringLiteral("Purple"), text::RGB(128, 0, 128)},
        {QStringLiteral("Teal"), text::RGB(0, 128, 128)},
        {QStringLiteral("Gray"), text::RGB(128, 128, 128)},
        {QStringLiteral("Silver"), text::RGB(192, 192, 192)},
        {QStringLiteral("Red"), text::RGB(255, 0, 0)},
        {QStringLiteral("Lime"), text::RGB(0, 255, 0)},
        {QStringLiteral("Yellow"), text::RGB(255, 255, 0)},
        {QStringLiteral("Blue"), text::RGB(0, 0, 255)},
        {QStringLiteral("Fuchsia"), text::RGB(255, 0, 255)},
        {QStringLiteral("Aqua"), text::RGB(0, 255, 255)},
        {QStringLiteral("White"), text::RGB(255, 255, 255)},
    };
    return colors;
}

std::int32_t HeightFromPoints(double points) {
    // A point is 1/72 inch, so 8 pt is 8 * 96 / 72 = 10.67 pixels, rounded to 11 and returned as
    // -11. The minus marks a character height rather than a cell height.
    return -static_cast<std::int32_t>(std::lround(points * 96.0 / 72.0));
}

FontChooser::FontChooser(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Font"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);

    families_ = new QListWidget(this);
    families_->setObjectName(QStringLiteral("fontFamilies"));
    QStringList names;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family))
            continue;
        // A face name has no room for the foundry ("Nimbus Sans [urw]"); list each family once.
        QString name = family;
        if (qsizetype bracket = name.indexOf(QStringLiteral(" [")); bracket > 0)
            name.truncate(bracket);
        if (names.isEmpty() || names.last() != name)
            names.append(name);
    }
    // The loop drops only a repeat that directly follows its twin; this catches repeats further
    // apart.
    names.removeDuplicates();
    families_->addItems(names);

    styles_ = new QListWidget(this);
    styles_->setObjectName(QStringLiteral("fontStyles"));

    size_ = new QLineEdit(this);
    size_->setObjectName(QStringLiteral("fontSize"));
    sizes_ = new QListWidget(this);
    sizes_->setObjectName(QStringLiteral("fontSizes"));
    for (int points : kStandardSizes)
        sizes_->addItem(QString::number(points));

    auto* effects = new QGroupBox(QStringLiteral("Effects"), this);
    underline_ = new QCheckBox(QStringLiteral("&Underline"), effects);
    strikeOut_ = new QCheckBox(QStringLiteral("Stri&keout"), effects);
    colors_ = new QComboBox(effects);
    colors_->setObjectName(QStringLiteral("fontColor"));
    for (const NamedColor& c : StandardColors())
        colors_->addItem(ColorIcon(c.color), c.name, QVariant::fromValue<uint>(c.color));
    colors_->setCurrentIndex(0);
    auto* effectsLayout = new QVBoxLayout(effects);
    effectsLayout->addWidget(underline_);
    effectsLayout->addWidget(strikeOut_);
    effectsLayout->addWidget(new QLabel(QStringLiteral("Color:"), effects));
    effectsLayout->addWidget(colors_);
    effectsLayout->addStretch();

    auto* sampleBox = new QGroupBox(QStringLiteral("Sample"), this);
    sample_ = new QLabel(sampleBox);
    sample_->setAlignment(Qt::AlignCenter);
    sample_->setMinimumSize(180, 60);
    sample_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored); // large sizes are clipped
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    sampleLayout->addWidget(sample_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setEnabled(false);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    auto* familyLabel = new QLabel(QStringLiteral("&Font:"), this);
    familyLabel->setBuddy(families_);
    auto* styleLabel = new QLabel(QStringLiteral("Font st&yle:"), this);
    styleLabel->setBuddy(styles_);
    auto* sizeLabel = new QLabel(QStringLiteral("&Size:"), this);
    sizeLabel->setBuddy(size_);
    grid->addWidget(familyLabel, 0, 0);
    grid->addWidget(styleLabel, 0, 1);
    grid->addWidget(sizeLabel, 0, 2);
    grid->addWidget(families_, 1, 0, 2, 1);
    grid->addWidget(styles_, 1, 1, 2, 1);
    grid->addWidget(size_, 1, 2);
    grid->addWidget(sizes_, 2, 2);
    grid->addWidget(effects, 3, 0);
    grid->addWidget(sampleBox, 3, 1, 1, 2);
    grid->addWidget(buttons, 4, 0, 1, 3);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);

    // Connected only after the lists and the colour box are filled, so that filling them runs no
    // handler; the UpdateSample() call at the end sets the first state.
    connect(families_, &QListWidget::currentItemChanged, this, [this] { OnFamilyChanged(); });
    connect(styles_, &QListWidget::currentItemChanged, this, [this] { UpdateSample(); });
    connect(sizes_, &QListWidget::currentItemChanged, this, [this] { OnSizeListChanged(); });
    connect(size_, &QLineEdit::textChanged, this, [this] {
        // Keeps the list on the typed size without writing back into the edit.
        const QSignalBlocker block(sizes_);
        // Typing 13 matches no entry, so the current one is dropped. If 12 stayed current,
        // clicking it later would be no change, emit no signal and leave 13 in the edit. Texts are
        // compared, not numbers: "12.0" clears the list too, though PointSize() reads it as 12.
        if (!SelectText(sizes_, size_->text().trimmed()))
            sizes_->setCurrentItem(nullptr);
        UpdateSample();
    });
    connect(underline_, &QCheckBox::toggled, this, [this] { UpdateSample(); });
    connect(strikeOut_, &QCheckBox::toggled, this, [this] { UpdateSample(); });
    connect(colors_, &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });
    UpdateSample();
}

FontChooser::~FontChooser() = default;

// A newly selected family emits currentItemChanged, which refills the style list before this
// returns. Call it ahead of SelectStyle(), whose list is empty until a family is chosen. Names are
// listed without the foundry, so pass "Nimbus Sans", not "Nimbus Sans [urw]".
bool FontChooser::SelectFamily(const QString& family) {
    return SelectText(families_, family);
}

bool FontChooser::SelectStyle(const QString& style) {
    return SelectText(styles_, style);
}

void FontChooser::OnFamilyChanged() {
    const QString family = CurrentText(families_);
    // Name, weight and slant are copied out now, because clear() below deletes the item that
    // current points to. With no style chosen yet, normal upright is wanted.
    const QString previous = CurrentText(styles_);
    const QListWidgetItem* current = styles_->currentItem();
    const int wantedWeight = current ? current->data(kWeightRole).toInt() : int(QFont::Normal);
    const bool wantedItalic = current && current->data(kItalicRole).toBool();
    {
        // Unblocked, clear() and the selections below would emit currentItemChanged and redraw the
        // sample from a half-filled list. The block ends with this scope, before the one update
        // that covers the whole change.
        const QSignalBlocker block(styles_);
        styles_->clear();
        for (const StyleLook& look : LooksOf(family)) {
            auto* item = new QListWidgetItem(look.name, styles_);
            item->setData(kWeightRole, look.weight);
            item->setData(kItalicRole, look.italic);
        }
        // Keep the look chosen so far: the same name, else the same weight and slant.
        if (!SelectText(styles_, previous)) {
            // Going from "Regular" (400, upright) to a family that calls this face "Book" finds no
            // such name, but the stored weight and slant lead to "Book". LooksOf() keeps each pair
            // unique, so the first hit is the only one.
            for (int i = 0; i < styles_->count(); ++i) {
                QListWidgetItem* item = styles_->item(i);
                if (item->data(kWeightRole).toInt() == wantedWeight &&
                    item->data(kItalicRole).toBool() == wantedItalic) {
                    styles_->setCurrentItem(item);
                    break;
                }
            }
        }
        // Applies when the family lacks the wanted look, say 700 italic; row 0 is its lightest. If
        // the family offers no styles, the list stays empty and Choice() uses normal upright.
        if (!styles_->currentItem() && styles_->count() > 0)
            styles_->setCurrentRow(0);
    }
    UpdateSample();
}

void FontChooser::OnSizeListChanged() {
    // With no current item the edit keeps its text, which may be a size the list lacks. Otherwise
    // its signals are blocked during the copy, or its handler would search this list again and
    // update the sample a second time.
    if (const QListWidgetItem* item = sizes_->currentItem()) {
        const QSignalBlocker block(size_);
        size_->setText(item->text());
    }
    UpdateSample();
}

std::optional<double> FontChooser::PointSize() const {
    bool valid = false;
    const double points = size_->text().trimmed().toDouble(&valid);
    // Written as a negated range so that NaN is rejected too: both comparisons are false for it,
    // and a test for too small or too large would let it pass.
    if (!valid || !(points >= kMinPoints && points <= kMaxPoints))
        return std::nullopt;
    return points;
}

std::optional<FontChoice> FontChooser::Choice() const {
    const QString family = CurrentText(families_);
    const std::optional<double> points = PointSize();
    if (family.isEmpty() || !points)
        return std::nullopt;
    const QString style = CurrentText(styles_);
    FontChoice chosen;
    text::LOGFONTA& lf = chosen.font;
    lf.lfHeight = HeightFromPoints(*points);
    const QListWidgetItem* look = styles_->currentItem();
    // QFont weights use the record's own scale, 400 for normal and 700 for bold, so the number
    // goes over unchanged. The style's name is not stored.
    lf.lfWeight = look ? look->data(kWeightRole).toInt() : int(QFont::Normal);
    lf.lfItalic = look && look->data(kItalicRole).toBool() ? 1 : 0;
    lf.lfUnderline = underline_->isChecked() ? 1 : 0;
    lf.lfStrikeOut = strikeOut_->isChecked() ? 1 : 0;
    lf.lfCharSet = kAnsiCharSet;
    lf.lfOutPrecision = kOutStrokePrecision;
    lf.lfClipPrecision = kClipStrokePrecision;
    lf.lfQuality = kDraftQuality;
    // Pitch sits in the low bits and family in the high ones: a fixed-pitch face gives 1 | 0x30 =
    // 0x31, another just 2, with no family stated.
    lf.lfPitchAndFamily =
        QFontDatabase::isFixedPitch(family, style) ? (kFixedPitch | kFamilyModern) : kVariablePitch;
    text::SetFaceName(lf, family);
    chosen.color = static_cast<text::COLORREF>(colors_->currentData().toUInt());
    return chosen;
}

void FontChooser::UpdateSample() {
    const std::optional<FontChoice> chosen = Choice();
    // OK follows the very test that gives Choice() a value, so the button cannot accept an
    // incomplete choice.
    ok_->setEnabled(chosen.has_value());
    if (!chosen) {
        sample_->clear();
        return;
    }
    // The sample uses the font the record describes, as the program will make it.
    sample_->setFont(text::QFontFromLogFont(chosen->font));
    QPalette palette = sample_->palette();
    palette.setColor(QPalette::WindowText, text::OpaqueColor(chosen->color));
    sample_->setPalette(palette);
    sample_->setText(QStringLiteral("AaBbYyZz"));
}

} // namespace qb::dialogs
