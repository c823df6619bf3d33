/*
 * Builds a dialog that renders a text strip from a font and shows it live. The constructor fills
 * the controls from the given settings, connects their change signals to Redraw and then calls it
 * once, so that picture, message and OK button agree from the start. Redraw turns the controls
 * into a StripStyle, renders it with the loaded StripFont and records strip, style and font family
 * together, or shows why it could not. Strip and Recipe count while HasStrip is true, whereas
 * Settings returns the controls' raw values whether or not a strip was drawn.
 */
#include "app/StripDialog.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "app/ColourField.h"
#include "app/Controls.h"
#include "app/Language.h"
#include "platform/Exceptions.h"

namespace qv {

namespace {

// The validator admits zero to six hex digits, so a half-typed colour can stand in the box while a
// person edits it. Redraw parses the text at each change and asks for six digits when the parse
// gives nothing.
QLineEdit* ColourEdit(QWidget* parent, const char* name, const QString& value) {
    auto* edit = new QLineEdit(value, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,6}")), edit));
    edit->setMaxLength(6);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("MMMMMMM")));
    return edit;
}

// The family offered first: a Japanese Gothic when there is one, else a common sans-serif.
int DefaultFamily(const QStringList& families) {
    // The order here is the order of preference, whatever the order in families. With no
    // IPAGothic, DejaVu Sans at index 3 and IPAPGothic at index 8, the result is 8.
    for (const char* name : {"IPAGothic", "IPAPGothic", "DejaVu Sans"}) {
        const auto i = static_cast<int>(families.indexOf(QString::fromUtf8(name)));
        if (i >= 0) return i;
    }
    // Without a preferred family the first one serves. An empty list gives -1, which leaves the
    // font box without a selection, and Redraw then reports that no font was found.
    return families.isEmpty() ? -1 : 0;
}

}  // namespace

FontStripDialog::FontStripDialog(StripKind kind, const QString& partCaption,
                           const StripDialogSettings& settings, QWidget* parent)
    : QDialog(parent), kind_(kind) {
    setObjectName(QStringLiteral("StripDialog"));
    setWindowTitle(QCoreApplication::translate("Captions", "文字から作る") + QStringLiteral(" – ") + partCaption);

    QStringList families;
    for (const std::string& f : FontFamilies()) families << QString::fromStdString(f);
    FontBox = new QComboBox(this);
    FontBox->setObjectName(QStringLiteral("FontBox"));
    FontBox->addItems(families);
    // A family that is not installed here, such as one kept from earlier settings, gives -1 and
    // falls back to DefaultFamily.
    const auto chosen = static_cast<int>(families.indexOf(settings.family));
    FontBox->setCurrentIndex(chosen >= 0 ? chosen : DefaultFamily(families));

    SizeBox = new QSpinBox(this);
    SizeBox->setObjectName(QStringLiteral("SizeBox"));
    // The range comes before the value: a spin box clamps to the range it has at that moment, and
    // Qt's default upper limit is 99.
    SizeBox->setRange(1, kMaxStripFontSize);
    SizeBox->setValue(settings.sizePx);
    SizeBox->setSuffix(QStringLiteral(" px"));

    FillEdit = ColourEdit(this, "FillEdit", settings.fill);
    OutlineEdit = ColourEdit(this, "OutlineEdit", settings.outline);
    OutlineWidthBox = new QSpinBox(this);
    OutlineWidthBox->setObjectName(QStringLiteral("OutlineWidthBox"));
    OutlineWidthBox->setRange(0, kMaxStripOutline);
    OutlineWidthBox->setSuffix(QStringLiteral(" px"));
    // Qt shows the special text in place of the box's minimum, so width 0 reads as the word for
    // none.
    OutlineWidthBox->setSpecialValueText(QCoreApplication::translate("Captions", "なし"));
    OutlineWidthBox->setValue(settings.outlineWidth);
    KeyEdit = ColourEdit(this, "KeyEdit", settings.key);

    EdgesBox = new QComboBox(this);
    EdgesBox->setObjectName(QStringLiteral("EdgesBox"));
    EdgesBox->addItem(QCoreApplication::translate("Captions", "くっきり（透過色で抜く）"));
    EdgesBox->addItem(QCoreApplication::translate("Captions", "なめらか（下地の色になじませる）"));
    // The index is the setting itself, 0 crisp and 1 blended, so the two items above must keep
    // their order. Redraw tests for index 1 as well.
    EdgesBox->setCurrentIndex(settings.edges);
    MatteEdit = ColourEdit(this, "MatteEdit", settings.matte);
    MatteEdit->setToolTip(QCoreApplication::translate("Captions", "縁をなじませる色。パーツの後ろに来る背景の色にします"));

    NamesEdit = new QLineEdit(settings.names, this);
    NamesEdit->setObjectName(QStringLiteral("NamesEdit"));
    NamesEdit->setPlaceholderText(QStringLiteral("SUN,MON,TUE,WED,THU,FRI,SAT"));
    NamesEdit->setToolTip(QCoreApplication::translate("Captions", "日曜日から順に7つか8つ、カンマで区切って"));
    EleventhEdit = new QLineEdit(settings.eleventh, this);
    EleventhEdit->setObjectName(QStringLiteral("EleventhEdit"));
    EleventhEdit->setFixedWidth(EleventhEdit->fontMetrics().horizontalAdvance(QStringLiteral("MMMMMMM")));

    Picture = new QLabel(this);
    Picture->setObjectName(QStringLiteral("Picture"));
    Picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("PictureArea"));
    scroll->setWidget(Picture);
    // The label grows to fill the area when the strip is smaller than it, and its top-left
    // alignment keeps the strip in the corner. A larger strip scrolls.
    scroll->setWidgetResizable(true);
    scroll->setMinimumSize(420, 96);
    Message = new QLabel(this);
    Message->setObjectName(QStringLiteral("Message"));
    Message->setWordWrap(true);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->setObjectName(QStringLiteral("Buttons"));
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QCoreApplication::translate("Captions", "フォント"), FontBox);
    form->addRow(QCoreApplication::translate("Captions", "大きさ"), SizeBox);
    form->addRow(QCoreApplication::translate("Captions", "文字の色"), FillEdit);
    auto* outlineRow = new QHBoxLayout;
    outlineRow->addWidget(OutlineEdit);
    outlineRow->addWidget(new QLabel(QCoreApplication::translate("Captions", "幅"), this));
    outlineRow->addWidget(OutlineWidthBox);
    outlineRow->addStretch();
    form->addRow(QCoreApplication::translate("Captions", "縁取り"), outlineRow);
    form->addRow(QCoreApplication::translate("Captions", "透過色"), KeyEdit);
    auto* edgesRow = new QHBoxLayout;
    edgesRow->addWidget(EdgesBox);
    edgesRow->addWidget(MatteEdit);
    edgesRow->addStretch();
    form->addRow(QCoreApplication::translate("Captions", "エッジ"), edgesRow);
    // The names and the eleventh glyph also count for the strips beside them on the line,
    // whose height takes in all the line's glyphs.
    if (kind == StripKind::DateDigits || kind == StripKind::DateSlash || kind == StripKind::Weekday)
        form->addRow(QCoreApplication::translate("Captions", "曜日の名前"), NamesEdit);
    else
        NamesEdit->hide();
    // A names box hidden just above keeps its text, so Settings still hands the names on to the
    // next strip even when this kind does not show them.
    form->addRow(QCoreApplication::translate("Captions", "11番目の文字"), EleventhEdit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(scroll, 1);
    layout->addWidget(Message);
    layout->addWidget(Buttons);

    // Connected after the controls have their first values, so filling them in does not draw a
    // strip for each one. The single call at the end does the first drawing.
    const auto redraw = [this] { Redraw(); };
    connect(FontBox, &QComboBox::currentIndexChanged, this, redraw);
    connect(SizeBox, &QSpinBox::valueChanged, this, redraw);
    connect(OutlineWidthBox, &QSpinBox::valueChanged, this, redraw);
    connect(EdgesBox, &QComboBox::currentIndexChanged, this, redraw);
    for (QLineEdit* edit : {FillEdit, OutlineEdit, KeyEdit, MatteEdit, NamesEdit, EleventhEdit})
        connect(edit, &QLineEdit::textChanged, this, redraw);
    Redraw();
}

FontStripDialog::~FontStripDialog() = default;

// The texts come back as typed, including a colour that does not parse. Only the edges are turned
// into a number, the index of the chosen item.
StripDialogSettings FontStripDialog::Settings() const {
    StripDialogSettings s;
    s.family = FontBox->currentText();
    s.sizePx = SizeBox->value();
    s.fill = FillEdit->text();
    s.outline = OutlineEdit->text();
    s.outlineWidth = OutlineWidthBox->value();
    s.key = KeyEdit->text();
    s.edges = EdgesBox->currentIndex();
    s.matte = MatteEdit->text();
    s.names = NamesEdit->text();
    s.eleventh = EleventhEdit->text();
    return s;
}

// Runs on each change of a control. A failure ends in a message instead of leaving this method as
// an Exception, since it is called from signal handlers and from the constructor.
void FontStripDialog::Redraw() {
    OutlineEdit->setEnabled(OutlineWidthBox->value() > 0);
    MatteEdit->setEnabled(EdgesBox->currentIndex() == 1);
    // Cleared before anything can fail and set again only after Render has returned, so a bad
    // colour, a missing font or an exception leaves the dialog without a valid strip.
    hasStrip_ = false;
    QString problem;
    try {
        const std::optional<TColor> fill = ParseHexColour(FillEdit->text());
        const std::optional<TColor> outline = ParseHexColour(OutlineEdit->text());
        const std::optional<TColor> key = ParseHexColour(KeyEdit->text());
        const std::optional<TColor> matte = ParseHexColour(MatteEdit->text());
        if (!fill || !outline || !key || !matte) {
            problem = QCoreApplication::translate("Captions", "色は RRGGBB の16進6桁で入れてください");
        } else if (FontBox->currentIndex() < 0) {
            problem = QCoreApplication::translate("Captions", "フォントが見つかりません");
        } else {
            StripStyle style;
            style.sizePx = SizeBox->value();
            style.fill = *fill;
            style.outlineWidth = OutlineWidthBox->value();
            style.outline = *outline;
            style.key = *key;
            // The matte goes into the style for blended edges alone; with crisp edges the style
            // keeps its default there, although the matte box still holds a colour.
            if (EdgesBox->currentIndex() == 1) style.matte = *matte;
            // A blank box leaves the style's own list of names untouched. Otherwise the text is
            // split at the commas and each part trimmed: "SUN, MON" gives SUN and MON, while
            // "SUN,,TUE" keeps an empty name in the middle, so later days do not shift. The two
            // time kinds skip the names.
            const QString names = NamesEdit->text().trimmed();
            if (!names.isEmpty() && kind_ != StripKind::TimeDigits && kind_ != StripKind::TimeColon)
                for (const QString& n : names.split(QLatin1Char(','))) style.names.push_back(n.trimmed().toStdString());
            style.eleventh = EleventhEdit->text().toStdString();
            const std::string family = FontBox->currentText().toStdString();
            // The font is looked up again only when the family changes, so a new size or colour
            // reuses the loaded one. Because font_ is emptied first, a failed lookup leaves it
            // null and the next redraw tries again, even if fontFamily_ still holds the earlier
            // name.
            if (!font_ || family != fontFamily_) {
                font_.reset();
                font_ = std::make_unique<StripFont>(FindFont(family));
                fontFamily_ = family;
            }
            font_->Render(kind_, style, strip_);
            // Stored after the rendering succeeded, so that Key and Recipe describe the pixels now
            // in strip_.
            style_ = style;
            hasStrip_ = true;
        }
    } catch (const Exception& e) {
        problem = QString::fromStdString(Describe(e.Data(), CurrentWindowLanguage()));
    }
    if (hasStrip_) {
        Picture->setPixmap(QPixmap::fromImage(SharpImage(ToQImage(strip_), WholeDeviceRatio(this), devicePixelRatioF())));
        Message->setText(QCoreApplication::translate("Captions", "%1 × %2 ピクセル").arg(strip_.GetWidth()).arg(strip_.GetHeight()));
    } else {
        // The old picture goes away with the failure, so that it is not taken for the result of
        // the current controls.
        Picture->clear();
        Message->setText(problem);
    }
    // OK depends on a drawn strip, so an accepted dialog has one to give.
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(hasStrip_);
}

}  // namespace qv
