#pragma once
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace qb::dialogs {

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDC_STATIC = -1;

enum class ControlKind {
    PushButton,
    DefPushButton,
    Edit,          // single line
    MultiLineEdit, // with WantReturn, Enter inserts a line break
    Label,
    GroupBox,
    CheckBox,
    DropDownCombo, // combo box with its own edit part
    Picture,       // shows a resource image given as the text (":/path")
    Custom,        // made by Dialog::CreateCustomControl
};

enum ControlStyle : unsigned {
    NoStyle = 0,
    TabStop = 1u << 0,
    ReadOnly = 1u << 1,
    Password = 1u << 2,
    NoPrefix = 1u << 3,
    VScroll = 1u << 4,
    Sorted = 1u << 5,
    NoTabStop = 1u << 6, // overrides the kind's default
};

struct ControlTemplate {
    int id = IDC_STATIC;
    ControlKind kind = ControlKind::Label;
    QString text;
    QRect rect; // dialog units
    unsigned style = NoStyle;
};

enum DialogStyle : unsigned {
    FixedFrame = 0,
    Sizable = 1u << 0,
    MinimizeBox = 1u << 1,
    MaximizeBox = 1u << 2,
    SystemMenu = 1u << 3,
};

// A window described in dialog units: converted to pixels from the font's metrics.
struct DialogTemplate {
    int resourceId = 0;
    QString caption;
    QSize size; // dialog units
    unsigned style = SystemMenu;
    QList<ControlTemplate> controls; // template order is tab order
};

} // namespace qb::dialogs
