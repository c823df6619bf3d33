/*
 * Lets a person set the lettering of a whole clock face and see it on a preview of the screen.
 * style_ holds the style being edited: SetStyle writes a complete style into the controls, and
 * ReadControls copies most controls back, while the font and the colours are stored by their own
 * handlers. The flag showing_ keeps the first direction from setting off the second. Edits by hand
 * start a short timer that ends in Redraw, and SetStyle calls Redraw directly. Redraw applies the
 * style to the design, updates the preview and the legibility warnings, and enables OK only if the
 * style could be applied.
 */
#include "app/StyleDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "app/Captions.h"
#include "app/ColourField.h"
#include "app/Controls.h"
#include "app/Dialogs.h"
#include "app/ExportWarnings.h"
#include "app/Language.h"
#include "app/PageLayout.h"
#include "clock/DesignCheck.h"
#include "clock/FaceRecipe.h"
#include "clock/Screen.h"
#include "platform/Exceptions.h"
#include "text/TextStrip.h"

namespace qv {

namespace {

// The labels in front of the rows are as wide as the colour fields' own labels, so that the
// rows line up.
constexpr int kRowLabelWidth = 130;
// Changes within this many milliseconds redraw once.
constexpr int kRedrawDelay = 30;
// The templates' pictures: the preview at a third of its size.
constexpr int kTemplateWidth = kScreenWidth / 3;
constexpr int kTemplateHeight = kScreenHeight / 3;
// The part of a font name that names its style.
constexpr char kStyleKey[] = ":style=";

// The ready-made weekday names in the order of the names box; the box's last choice is typed.
constexpr WeekdayNames kNameChoices[] = {WeekdayNames::Japanese, WeekdayNames::EnglishUpper,
                                         WeekdayNames::EnglishTitle};
// Equals the number of entries in kNameChoices, because the typed choice is added to the names box
// right after them. A new ready-made list must raise this number too, or ReadControls would treat
// the wrong item as typed.
constexpr int kTypedNames = 3;

// The templates' names, by id.
struct TemplateWord {
    // Must match the id of an entry in FaceTemplates; TemplateName looks the word up by it.
    const char* id;
    // The source text, not yet translated: the macro around it merely marks it for the translation
    // files, and TemplateName translates it when asked.
    const char* name;
};
constexpr TemplateWord kTemplateWords[] = {
    {"classic", QT_TRANSLATE_NOOP("Captions", "定番")},
    {"amber-shadow", QT_TRANSLATE_NOOP("Captions", "琥珀と影")},
    {"ink", QT_TRANSLATE_NOOP("Captions", "墨")},
    {"serif", QT_TRANSLATE_NOOP("Captions", "明朝風")},
    {"japanese", QT_TRANSLATE_NOOP("Captions", "和文")},
    {"mono", QT_TRANSLATE_NOOP("Captions", "等幅")},
};

QLabel* RowLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFixedWidth(kRowLabelWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The range set here also limits what SetStyle can show, as a spin box clamps a value outside it.
QSpinBox* SpinBox(QWidget* parent, const char* name, int low, int high, const QString& suffix) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(low, high);
    box->setSuffix(suffix);
    return box;
}

HexColourField* ColourRow(QWidget* parent, const char* name, const QString& caption,
                        const QString& tip) {
    auto* field = new HexColourField(caption, QCoreApplication::translate("Captions", "選ぶ…"), parent);
    field->setObjectName(QString::fromLatin1(name));
    // Pins the size the field has after construction, so that the row's layout neither stretches
    // nor squeezes it and the labels stay aligned.
    field->setFixedSize(field->size());
    field->Edit->setToolTip(tip);
    return field;
}

// The family of a font name ("DejaVu Sans:style=Bold" → "DejaVu Sans") and its style ("Bold";
// empty when the name gives none).
std::pair<std::string, std::string> SplitFont(const std::string& font) {
    const size_t at = font.find(kStyleKey);
    if (at == std::string::npos) return {font, std::string()};
    // sizeof counts the terminating zero, hence the minus one: the key is 7 characters long. In
    // "DejaVu Sans:style=Bold" it is found at 11, so the family is the first 11 characters and the
    // style starts at 18.
    return {font.substr(0, at), font.substr(at + sizeof(kStyleKey) - 1)};
}

// A picture to show the templates on when the design has no background: a calm blue-grey
// gradient, light at the top, screen-sized.
void MakeNeutralBackground(TBitmap& picture) {
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    picture.SetSize(kScreenWidth, kScreenHeight);
    TCanvas& canvas = picture.Canvas();
    canvas.BrushStyle = TBrushStyle::bsSolid;
    for (int32_t y = 0; y < kScreenHeight; ++y) {
        // Runs from 0 in the top row to 255 in the bottom one; dividing by the height less one
        // makes the last row reach the full 255. The colour thus goes from 150, 165, 185 at the
        // top to 80, 90, 110 at the bottom.
        const int32_t t = y * 255 / (kScreenHeight - 1);
        canvas.BrushColor = RGB(static_cast<uint8_t>(150 - t * 70 / 255), static_cast<uint8_t>(165 - t * 75 / 255),
                                static_cast<uint8_t>(185 - t * 75 / 255));
        // The rectangle's lower edge is exclusive, so y to y + 1 fills a single row.
        canvas.FillRect(Rect(0, y, kScreenWidth, y + 1));
    }
}

// The grey frame, one pixel wide, keeps the swatch visible when its colour is close to that of the
// button behind it.
QPixmap SwatchPixmap(TColor colour) {
    QImage swatch(24, 12, QImage::Format_RGB32);
    swatch.fill(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    for (int x = 0; x < swatch.width(); ++x) {
        swatch.setPixel(x, 0, qRgb(64, 64, 64));
        swatch.setPixel(x, swatch.height() - 1, qRgb(64, 64, 64));
    }
    for (int y = 0; y < swatch.height(); ++y) {
        swatch.setPixel(0, y, qRgb(64, 64, 64));
        swatch.setPixel(swatch.width() - 1, y, qRgb(64, 64, 64));
    }
    return QPixmap::fromImage(swatch);
}

}  // namespace

// The comparison goes through string_view so that the characters are compared and not the
// pointers. An id without a word in the table is shown as it is, so a new template still gets a
// caption.
QString TemplateName(const char* id) {
    for (const TemplateWord& word : kTemplateWords)
        if (std::string_view(word.id) == id) return Translated(word.name);
    return QString::fromUtf8(id);
}

// The order matters: the controls come first, then the layout that measures them, then the
// connections, and last SetStyle, which fills the controls and draws. The timer must exist before
// SetStyle, because Redraw stops it.
FaceStyleDialog::FaceStyleDialog(const ClockDesign& design, const FaceStyle& style,
                           DialogProvider& dialogs, const PreviewTime& time, QWidget* parent)
    : QDialog(parent), design_(design), dialogs_(dialogs), time_(time), style_(style) {
    setObjectName(QStringLiteral("StyleDialog"));
    setWindowTitle(QCoreApplication::translate("Captions", "文字の体裁"));

    FamilyBox = new QComboBox(this);
    FamilyBox->setObjectName(QStringLiteral("FamilyBox"));
    for (const std::string& family : FontFamilies()) FamilyBox->addItem(QString::fromStdString(family));
    FamilyBox->setMaxVisibleItems(20);
    FontStyleBox = new QComboBox(this);
    FontStyleBox->setObjectName(QStringLiteral("FontStyleBox"));
    TimeSizeBox = SpinBox(this, "TimeSizeBox", 1, kMaxStripFontSize, QStringLiteral(" px"));
    DateSizeBox = SpinBox(this, "DateSizeBox", 1, kMaxStripFontSize, QStringLiteral(" px"));

    FillField = ColourRow(this, "FillField", QCoreApplication::translate("Captions", "文字の色"), QCoreApplication::translate("Captions", "文字の色を 16 進 6 桁 (RRGGBB) で入力し、Enter で決めます"));
    OutlineField = ColourRow(this, "OutlineField", QCoreApplication::translate("Captions", "縁取り"), QCoreApplication::translate("Captions", "縁取りの色を 16 進 6 桁 (RRGGBB) で"));
    OutlineWidthBox = SpinBox(this, "OutlineWidthBox", 0, kMaxStripOutline, QStringLiteral(" px"));
    OutlineWidthBox->setSpecialValueText(QCoreApplication::translate("Captions", "なし"));
    ShadowBox = new QCheckBox(QCoreApplication::translate("Captions", "付ける"), this);
    ShadowBox->setObjectName(QStringLiteral("ShadowBox"));
    ShadowXBox = SpinBox(this, "ShadowXBox", -kMaxStripShadow, kMaxStripShadow, QStringLiteral(" px"));
    ShadowYBox = SpinBox(this, "ShadowYBox", -kMaxStripShadow, kMaxStripShadow, QStringLiteral(" px"));
    ShadowField = ColourRow(this, "ShadowField", QCoreApplication::translate("Captions", "影の色"), QCoreApplication::translate("Captions", "影の色を 16 進 6 桁 (RRGGBB) で"));
    EdgesBox = new QComboBox(this);
    EdgesBox->setObjectName(QStringLiteral("EdgesBox"));
    EdgesBox->addItem(QCoreApplication::translate("Captions", "くっきり（透過色で抜く）"));
    EdgesBox->addItem(QCoreApplication::translate("Captions", "なめらか（下地の色になじませる）"));
    MatteField = ColourRow(this, "MatteField", QCoreApplication::translate("Captions", "なじませる色"), QCoreApplication::translate("Captions", "縁をなじませる色。文字の後ろに来る背景の色にします"));
    NamesBox = new QComboBox(this);
    NamesBox->setObjectName(QStringLiteral("NamesBox"));
    for (const WeekdayNames names : kNameChoices) {
        QStringList shown;
        // Empty entries are left out of the caption, which would otherwise show stray spaces.
        for (const std::string& name : WeekdayNamesOf(names))
            if (!name.empty()) shown << QString::fromStdString(name);
        NamesBox->addItem(shown.join(QLatin1Char(' ')));
    }
    // Lands at index kTypedNames, behind the ready-made lists.
    NamesBox->addItem(QCoreApplication::translate("Captions", "入力する"));
    NamesEdit = new QLineEdit(this);
    NamesEdit->setObjectName(QStringLiteral("NamesEdit"));
    NamesEdit->setPlaceholderText(QStringLiteral("SUN,MON,TUE,WED,THU,FRI,SAT"));
    NamesEdit->setMinimumWidth(260);
    NamesEdit->setToolTip(QCoreApplication::translate("Captions", "日曜日から順に7つか8つ、カンマで区切って"));
    GapBox = SpinBox(this, "GapBox", 0, kMaxStripGap, QStringLiteral(" px"));

    Picture = new TImage(this);
    Picture->setObjectName(QStringLiteral("Picture"));
    ShowPictureAt(1);
    Picture->Bitmap();  // white until the style is drawn
    Message = new QLabel(this);
    Message->setObjectName(QStringLiteral("Message"));
    Message->setWordWrap(true);
    Message->setStyleSheet(QStringLiteral("color: #a00000"));
    Legibility = new QLabel(this);
    Legibility->setObjectName(QStringLiteral("Legibility"));
    Legibility->setWordWrap(true);
    AddOutlineButton = new QPushButton(QCoreApplication::translate("Captions", "黒い縁取り 2 px を付ける"), this);
    AddOutlineButton->setObjectName(QStringLiteral("AddOutlineButton"));
    // Push buttons in a dialog are auto-default in Qt, so without this Enter could press this
    // button when it has the focus.
    AddOutlineButton->setAutoDefault(false);

    auto* templates = new QHBoxLayout;
    for (const FaceTemplate& t : FaceTemplates()) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("Template_") + QString::fromUtf8(t.id));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(kTemplateWidth, kTemplateHeight));
        button->setText(TemplateName(t.id));
        button->setToolTip(QCoreApplication::translate("Captions", "この体裁にします（あとで変えられます）"));
        // Kept in the order of FaceTemplates, since ShowTemplates pairs buttons and templates by
        // index.
        TemplateButtons.push_back(button);
        templates->addWidget(button);
        // The handler holds its own copy of the template's style, so it does not depend on the
        // loop variable. Choosing a template replaces the whole style, including earlier edits.
        connect(button, &QToolButton::clicked, this, [this, style = t.style] { SetStyle(style); });
    }
    templates->addStretch();

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->setObjectName(QStringLiteral("Buttons"));
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The rows: a label as wide as the colour fields' labels, then the controls.
    auto* rows = new QVBoxLayout;
    const auto row = [&](const QString& caption, std::initializer_list<QWidget*> widgets) {
        auto* line = new QHBoxLayout;
        // A null caption means no label at all, for the colour fields that bring their own. A
        // caption that is not null, even a blank one, gets the fixed-width label, which keeps the
        // controls after it in line with the other rows.
        if (!caption.isNull()) line->addWidget(RowLabel(caption, this));
        for (QWidget* w : widgets) line->addWidget(w);
        line->addStretch();
        rows->addLayout(line);
    };
    row(QCoreApplication::translate("Captions", "フォント"), {FamilyBox});
    row(QCoreApplication::translate("Captions", "字体"), {FontStyleBox});
    row(QCoreApplication::translate("Captions", "時刻の大きさ"), {TimeSizeBox});
    row(QCoreApplication::translate("Captions", "日付の大きさ"), {DateSizeBox});
    row(QString(), {FillField});
    row(QString(), {OutlineField, OutlineWidthBox});
    row(QCoreApplication::translate("Captions", "影"), {ShadowBox, new QLabel(QStringLiteral("X"), this), ShadowXBox,
                   new QLabel(QStringLiteral("Y"), this), ShadowYBox});
    row(QString(), {ShadowField});
    row(QCoreApplication::translate("Captions", "エッジ"), {EdgesBox});
    row(QString(), {MatteField});
    row(QCoreApplication::translate("Captions", "曜日の名前"), {NamesBox});
    row(QStringLiteral(""), {NamesEdit});
    row(QCoreApplication::translate("Captions", "曜日の前の間隔"), {GapBox});
    rows->addStretch();

    auto* top = new QHBoxLayout;
    top->addLayout(rows);
    auto* pictureColumn = new QVBoxLayout;
    pictureColumn->addWidget(Picture);
    pictureColumn->addStretch();
    top->addLayout(pictureColumn);
    auto* legibilityRow = new QHBoxLayout;
    legibilityRow->addWidget(Legibility, 1);
    legibilityRow->addWidget(AddOutlineButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QCoreApplication::translate("Captions", "ひな形（選んでから変えられます）"), this));
    layout->addLayout(templates);
    layout->addWidget(Message);
    layout->addLayout(legibilityRow);
    layout->addWidget(Buttons);
    // Done once the layout is complete, because the fit is judged by the whole dialog's size hint.
    EnlargePictureWithinScreen();

    redrawTimer_ = new QTimer(this);
    redrawTimer_->setSingleShot(true);
    redrawTimer_->setInterval(kRedrawDelay);
    connect(redrawTimer_, &QTimer::timeout, this, [this] { Redraw(); });

    const auto read = [this] { ReadControls(); };
    // The font's name changes only when a person chooses a family or a style, so that a name
    // given otherwise (a style the list lacks, a font file) stays as it was.
    const auto readFont = [this] {
        if (showing_) return;
        const std::string family = FamilyBox->currentText().toStdString();
        const std::string fontStyle = FontStyleBox->currentText().toStdString();
        // Joins what SplitFont takes apart: family "DejaVu Sans" and style "Bold" give "DejaVu
        // Sans:style=Bold". A family without listed styles is stored by its name alone.
        style_.font = fontStyle.empty() ? family : family + kStyleKey + fontStyle;
        style_.fontFile = {};  // an installed font now, not the file the style held
        ReadControls();
    };
    connect(FamilyBox, &QComboBox::currentIndexChanged, this, [this, readFont] {
        if (showing_) return;
        // The style list belongs to the family, so it is refilled before the name is put together.
        // FillFontStyles silences the style box meanwhile, and the font is read once, with both
        // boxes settled.
        FillFontStyles();
        readFont();
    });
    connect(FontStyleBox, &QComboBox::currentIndexChanged, this, readFont);
    for (QSpinBox* box : {TimeSizeBox, DateSizeBox, OutlineWidthBox, ShadowXBox, ShadowYBox, GapBox})
        connect(box, &QSpinBox::valueChanged, this, read);
    connect(ShadowBox, &QCheckBox::toggled, this, read);
    connect(EdgesBox, &QComboBox::currentIndexChanged, this, read);
    connect(NamesBox, &QComboBox::currentIndexChanged, this, read);
    connect(NamesEdit, &QLineEdit::textChanged, this, read);
    // The colours: typed (Enter or leaving the field) or chosen in the colour dialog.
    const std::pair<HexColourField*, TColor*> fields[] = {
        {FillField, &style_.fill}, {OutlineField, &style_.outline},
        {ShadowField, &shadowColour_}, {MatteField, &matte_}};
    for (const auto& entry : fields) {
        HexColourField* const field = entry.first;
        // Points into this dialog's own members, which live as long as the connections do. Fill
        // and outline go straight into style_; the shadow and matte colours are kept beside it,
        // because the style has no place for them while shadow or blending is off.
        TColor* const colour = entry.second;
        connect(field, &HexColourField::ColourTyped, this, [this, colour](TColor c) {
            *colour = c;
            ReadControls();
        });
        connect(field, &HexColourField::DialogRequested, this, [this, colour] {
            // No colour comes back when the choice is abandoned, and the old one then stays
            // without a redraw.
            if (const std::optional<TColor> c = dialogs_.ChooseColour(this, *colour)) {
                *colour = *c;
                ReadControls();
            }
        });
    }
    connect(AddOutlineButton, &QPushButton::clicked, this, [this] {
        // Works on a copy with just the outline changed and sends it through SetStyle, so that the
        // width box and the colour field follow. Black and 2 px are what the button's caption
        // promises.
        FaceStyle outlined = style_;
        outlined.outline = clBlack;
        outlined.outlineWidth = 2;
        SetStyle(outlined);
    });

    SetStyle(style);
    // Drawn once, as the templates' pictures depend on the design and the time but not on the
    // style being edited.
    ShowTemplates();
}

FaceStyleDialog::~FaceStyleDialog() = default;

// style_ takes the given style whole before the controls are touched. What a control cannot show
// exactly, such as a font that is not installed, therefore stays in style_ until a person changes
// something.
void FaceStyleDialog::SetStyle(const FaceStyle& style) {
    style_ = style;
    // A style without a shadow or matte leaves the remembered colour alone, so switching the
    // effect on again brings back the last one used.
    if (style.shadow) shadowColour_ = style.shadow->colour;
    if (style.matte) matte_ = *style.matte;
    // Setting the controls emits the same signals as a person's edits. Without the flag the first
    // changed box would make ReadControls overwrite style_ with the old values of the boxes not
    // yet filled.
    showing_ = true;
    const auto [family, fontStyle] = SplitFont(style.font);
    const QString familyText = QString::fromStdString(family);
    // A family missing from the list is put at its front, so that the box shows the style's real
    // font name and not another family.
    if (FamilyBox->findText(familyText) < 0) FamilyBox->insertItem(0, familyText);
    FamilyBox->setCurrentIndex(FamilyBox->findText(familyText));
    FillFontStyles();
    const QString styleText = QString::fromStdString(fontStyle);
    // FillFontStyles has just rebuilt the list for this family, so a style name it lacks is added
    // afterwards; done earlier, the entry would be cleared again.
    if (!styleText.isEmpty() && FontStyleBox->findText(styleText) < 0) FontStyleBox->addItem(styleText);
    // A name without a style finds no entry, and -1 becomes the first item. That affects the
    // display alone: style_.font is not rewritten while showing_ is set.
    FontStyleBox->setCurrentIndex(std::max(FontStyleBox->findText(styleText), 0));
    TimeSizeBox->setValue(style.timeSize);
    DateSizeBox->setValue(style.dateSize);
    OutlineWidthBox->setValue(style.outlineWidth);
    ShadowBox->setChecked(style.shadow.has_value());
    const TextShadow shadow = style.shadow.value_or(TextShadow{});
    ShadowXBox->setValue(shadow.dx);
    ShadowYBox->setValue(shadow.dy);
    EdgesBox->setCurrentIndex(style.matte ? 1 : 0);
    const std::optional<WeekdayNames> kind = WeekdayNamesKind(style.names);
    // Names that match no ready-made list give the end of the array. The difference in the next
    // step is then 3, which is kTypedNames, the item for typed names.
    const auto* choice = kind ? std::find(std::begin(kNameChoices), std::end(kNameChoices), *kind)
                              : std::end(kNameChoices);
    NamesBox->setCurrentIndex(static_cast<int>(choice - std::begin(kNameChoices)));
    // Trailing empty names beyond the seventh are dropped from the text, so seven names and an
    // empty eighth appear without a comma at the end. A filled eighth name stays.
    QStringList names;
    for (const std::string& name : style.names) names << QString::fromStdString(name);
    while (names.size() > 7 && names.back().isEmpty()) names.removeLast();
    NamesEdit->setText(names.join(QLatin1Char(',')));
    // Shows a long list from its first name, since setting the text leaves the cursor at the end.
    NamesEdit->setCursorPosition(0);
    GapBox->setValue(style.weekdayGap);
    // Lowered before the colours and the picture are brought up to date, and from here on edits
    // count again.
    showing_ = false;
    ShowColours();
    Redraw();
}

// Rebuilds the style list for the family now in the family box, so that box must be set first. It
// does not touch style_; the caller decides whether the font's name changes.
void FaceStyleDialog::FillFontStyles() {
    const QString current = FontStyleBox->currentText();
    // Restored at the end rather than set to false, because SetStyle calls this with the flag
    // already raised and still has controls to fill.
    const bool wasShowing = showing_;
    showing_ = true;
    FontStyleBox->clear();
    for (const std::string& s : FontStyles(FamilyBox->currentText().toStdString()))
        FontStyleBox->addItem(QString::fromStdString(s));
    // The same style in the new family when it has one; else Bold, else the regular one.
    int index = FontStyleBox->findText(current);
    if (index < 0) index = FontStyleBox->findText(QStringLiteral("Bold"));
    FontStyleBox->setCurrentIndex(std::max(index, 0));
    showing_ = wasShowing;
}

// Copies the controls into style_ at once but leaves the picture to the timer. Font, fill and
// outline colour are absent here because their own handlers have stored them before calling this.
void FaceStyleDialog::ReadControls() {
    if (showing_) return;
    style_.timeSize = TimeSizeBox->value();
    style_.dateSize = DateSizeBox->value();
    style_.outlineWidth = OutlineWidthBox->value();
    if (ShadowBox->isChecked())
        style_.shadow = TextShadow{ShadowXBox->value(), ShadowYBox->value(), shadowColour_};
    else
        style_.shadow.reset();
    if (EdgesBox->currentIndex() == 1)
        style_.matte = matte_;
    else
        style_.matte.reset();
    const int names = NamesBox->currentIndex();
    if (names >= 0 && names < kTypedNames) {
        style_.names = WeekdayNamesOf(kNameChoices[names]);
    } else {
        // The typed names replace the list, each one trimmed. An empty box gives one empty name,
        // as Qt's split returns a single empty part, and the number of names is not checked here.
        style_.names.clear();
        for (const QString& name : NamesEdit->text().split(QLatin1Char(',')))
            style_.names.push_back(name.trimmed().toStdString());
    }
    style_.weekdayGap = GapBox->value();
    ShowColours();
    // Starting a running timer restarts it, so the redraw comes 30 ms after the last of a quick
    // series of changes, as when a spin box's arrow is held down.
    redrawTimer_->start();
}

// Also decides which controls are enabled, and both SetStyle and ReadControls end with it, so the
// two ways of changing the style give the same state. A disabled control keeps its value for when
// it is needed again.
void FaceStyleDialog::ShowColours() {
    const std::pair<HexColourField*, TColor> shown[] = {
        {FillField, style_.fill}, {OutlineField, style_.outline},
        {ShadowField, shadowColour_}, {MatteField, matte_}};
    for (const auto& [field, colour] : shown) {
        field->ShowColour(colour);
        field->Button->setIcon(QIcon(SwatchPixmap(colour)));
    }
    OutlineField->setEnabled(OutlineWidthBox->value() > 0);
    for (QWidget* w : std::initializer_list<QWidget*>{ShadowXBox, ShadowYBox, ShadowField})
        w->setEnabled(ShadowBox->isChecked());
    MatteField->setEnabled(EdgesBox->currentIndex() == 1);
    NamesEdit->setEnabled(NamesBox->currentIndex() == kTypedNames);
}

// True from an edit until its redraw, the time in which style_ is already newer than the picture,
// the message and the OK button.
bool FaceStyleDialog::RedrawPending() const { return redrawTimer_->isActive(); }

void FaceStyleDialog::ShowPictureAt(int zoom) {
    // The handset's pixels, sharp on any screen: zoom logical pixels per screen pixel.
    Picture->setMinimumSize(0, 0);
    // Lifts the fixed size left by an earlier call; with the old limits in force the picture could
    // not take the size of another zoom.
    Picture->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    Picture->ShowEnlarged(QSize(kScreenWidth, kScreenHeight), WholeDeviceRatio(this) * zoom);
    // Fixes the new size, which makes the dialog's size hint count it; EnlargePictureWithinScreen
    // relies on that.
    Picture->setFixedSize(Picture->size());
}

void FaceStyleDialog::EnlargePictureWithinScreen() {
    const QScreen* shownOn = screen();
    if (shownOn == nullptr) return;
    // Keeps kFrameRoom free in width and in height, beyond what the size hint covers.
    const QSize available = shownOn->availableGeometry().size() - QSize(kFrameRoom, kFrameRoom);
    for (int zoom = kMaxPictureZoom; zoom > 1; --zoom) {
        ShowPictureAt(zoom);
        // expandedTo takes the larger value in each direction, so the result equals available only
        // if the dialog fits both ways. With 1000 by 700 available, a hint of 900 by 720 gives
        // 1000 by 720 and the next smaller zoom is tried.
        if (available.expandedTo(sizeHint()) == available) return;
    }
    // Zoom 1 is taken without a test, being the smallest there is.
    ShowPictureAt(1);
}

void FaceStyleDialog::Redraw() {
    // A direct call from SetStyle also covers an edit still waiting, so the timer need not fire
    // for it.
    redrawTimer_->stop();
    QString problem;
    std::optional<ClockDesign> styled;
    try {
        // If this throws, styled stays empty: the picture keeps its last state, the message gives
        // the reason and OK is disabled.
        styled = StyledFace(design_, style_);
    } catch (const Exception& e) {
        problem = QString::fromStdString(Describe(e.Data(), CurrentWindowLanguage()));
    }
    if (styled) {
        RepaintOnExit repaint{Picture};
        // UpdatePreview wants a swatch to draw on as well; the dialog does not show it, so it ends
        // with this block.
        TBitmap swatch;
        swatch.SetSize(kSwatchSize, kSwatchSize);
        UpdatePreview(*styled, swatch, Picture->Bitmap(), time_);
    }
    Message->setText(problem);
    Message->setVisible(!problem.isEmpty());
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(styled.has_value());

    // What is hard to read, and the remedy.
    QStringList lines;
    bool lowContrast = false;
    if (styled) {
        // Worded as the checks before an export word them.
        for (const DesignWarning& w : CheckDesign(*styled)) {
            // Of all the checks on the design only these two kinds are reported here, low contrast
            // and differing line heights.
            if (w.kind != DesignWarningKind::LowContrast && w.kind != DesignWarningKind::LineHeightsDiffer) continue;
            lowContrast = lowContrast || w.kind == DesignWarningKind::LowContrast;
            lines << ExportWarningLine(w);
        }
    }
    Legibility->setText(lines.join(QLatin1Char('\n')));
    Legibility->setVisible(!lines.isEmpty());
    // The outline is offered against low contrast; a warning about line heights alone does not
    // bring the button up.
    AddOutlineButton->setVisible(lowContrast);
}

void FaceStyleDialog::ShowTemplates() {
    // On the design's background; on a calm made picture when it has none.
    ClockDesign base = design_;
    // base is a copy, so the made-up background never reaches the design being edited.
    if (!base.Part(Background).loaded) {
        TBitmap neutral;
        MakeNeutralBackground(neutral);
        base.LoadPart(Background, neutral);
    }
    const std::vector<FaceTemplate>& all = FaceTemplates();
    // The second bound keeps the index within the buttons should the two lists differ in length.
    for (size_t i = 0; i < all.size() && i < TemplateButtons.size(); ++i) {
        TBitmap preview;
        preview.SetPixelFormat(TPixelFormat::pf24bit);
        preview.SetSize(kScreenWidth, kScreenHeight);
        TBitmap swatch;
        swatch.SetSize(kSwatchSize, kSwatchSize);
        try {
            // Drawn at full screen size and reduced afterwards, because the sizes in a style are
            // pixels of the real screen.
            UpdatePreview(StyledFace(base, all[i].style), swatch, preview, time_);
        } catch (const Exception& e) {
            // A template whose font is missing: its button says why and cannot be chosen.
            TemplateButtons[i]->setEnabled(false);
            TemplateButtons[i]->setToolTip(QString::fromStdString(Describe(e.Data(), CurrentWindowLanguage())));
            // Goes on with the next template, so one missing font does not take away the others'
            // pictures.
            continue;
        }
        const QImage small = ToQImage(preview).scaled(kTemplateWidth, kTemplateHeight, Qt::IgnoreAspectRatio,
                                                      Qt::SmoothTransformation);
        TemplateButtons[i]->setIcon(QIcon(QPixmap::fromImage(small)));
    }
}

void FaceStyleDialog::keyPressEvent(QKeyEvent* event) {
    // QDialog would answer Enter by pressing the default button and close the dialog. In a text
    // field Enter confirms the typed colour, so it is taken here and goes no further; with the
    // focus elsewhere the dialog's usual handling applies.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        qobject_cast<QLineEdit*>(focusWidget()) != nullptr) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qv
