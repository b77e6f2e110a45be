/*
 * Builds the dialogs from one shared pattern: the constructor fills the frame's body with
 * controls, adds the buttons and connects them to labelui::closeLater, which carries the result as
 * a QVariant. A cancel or close button passes no value, so an opener can tell it from a confirmed
 * result. Typed numbers leave the settings dialog as text and cross to the opener as a map, which
 * toMap writes and fromMap reads back. The printing dialog differs, as its button just calls back
 * and the bar is driven from outside through setProgress.
 */
#include "ui/labels/label_dialogs.h"

#include "labels/label_template_factory.h"
#include "ui/common/trevko_theme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeF>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The colours are read from the theme when this is called, so a field keeps the colours that
// applied when it was built.
QString fieldStyle()
{
    const auto &t = trevko::theme();
    return QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 4px; padding: 4px 8px; font-size: 14px;"
                          " color: %2; background: transparent; } QLineEdit:focus { border: 2px solid %3; }")
        .arg(trevko::css(t.divider), trevko::css(t.onSurface), trevko::css(trevko::baseColor()));
}

// A labelled, single-line, dense number field.
QLineEdit *numField(QGridLayout *grid, int row, int column, const QString &label, const QString &value,
                    const QString &name, QWidget *parent)
{
    auto *l = new QLabel(label, parent);
    l->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(trevko::css(trevko::mediumGrey())));
    auto *e = new QLineEdit(value, parent);
    e->setObjectName(name);
    // This is a hint for on-screen keyboards and no validator: other characters can still be
    // typed, and the text is handed on as it stands.
    e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    e->setStyleSheet(fieldStyle());
    // A logical row takes two grid rows, the label above its field: row 0 uses grid rows 0 and 1,
    // row 1 uses 2 and 3.
    grid->addWidget(l, row * 2, column);
    grid->addWidget(e, row * 2 + 1, column);
    return e;
}

// Texts and values are paired by index, so both lists must have the same length and order. The
// value is stored as item data, which lets the caller read a number back without parsing the shown
// text.
QComboBox *choice(const QStringList &texts, const QVariantList &values, const QVariant &current, const QString &name,
                  QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    for (int i = 0; i < texts.size(); ++i) c->addItem(texts[i], values[i]);
    const int at = c->findData(current);
    // A current value that isn't listed falls back to the first entry. A template with 600 dpi
    // would show 203, and confirming the dialog would then return 203.
    c->setCurrentIndex(at < 0 ? 0 : at);
    return c;
}

} // namespace

// --- field chooser -----------------------------------------------------------------

LabelFieldSheet::LabelFieldSheet(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("LabelFieldSheet"));
    setAttribute(Qt::WA_StyledBackground);
    const auto &t = trevko::theme();
    setStyleSheet(QStringLiteral("#LabelFieldSheet { background: %1; border-top-left-radius: 12px;"
                                 " border-top-right-radius: 12px; } QLabel { color: %2; }"
                                 "QPushButton { text-align: left; border: none; padding: 6px 20px; font-size: 14px;"
                                 " color: %2; background: transparent; }"
                                 "QPushButton:hover { background: %3; }")
                      .arg(trevko::css(t.surface), trevko::css(t.onSurface),
                           trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 16, 0, 12);
    col->setSpacing(0);
    auto *title = new QLabel(QStringLiteral("Add field"), this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; padding: 0 20px 8px 20px;"));
    col->addWidget(title);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const LabelFieldChoice &f : LabelDesign::fields()) {
        auto *row = new QPushButton(f.label, list);
        row->setObjectName(QStringLiteral("field_") + f.key);
        // In a QDialog a push button is auto-default, so Enter could press it; the rows opt out of
        // that.
        row->setAutoDefault(false);
        row->setMinimumHeight(34);
        // The key is copied into the handler because f belongs to the loop and is gone by the time
        // a row is clicked.
        connect(row, &QPushButton::clicked, this, [this, key = f.key] { labelui::closeLater(this, QVariant(key)); });
        rows->addWidget(row);
    }
    // The list was created without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(list);
    labelui::clearScrollBackground(scroll);
    scroll->setMinimumHeight(360);
    col->addWidget(scroll, 1);
}

// --- label settings ------------------------------------------------------------------

LabelSettingsDialog::LabelSettingsDialog(const LabelTemplate &tpl, QWidget *parent)
    : LabelDialogFrame(QStringLiteral("Label settings"), parent)
{
    setObjectName(QStringLiteral("LabelSettingsDialog"));
    setFixedWidth(440);
    // The values are copied out of the template and the template itself isn't kept, so edits stay
    // within the controls until "Apply" hands them over.
    const LabelSettingsInput in = LabelSettingsInput::of(tpl);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    m_width = numField(grid, 0, 0, QStringLiteral("Width (mm)"), in.widthMm, QStringLiteral("widthMm"), this);
    m_height = numField(grid, 0, 1, QStringLiteral("Height (mm)"), in.heightMm, QStringLiteral("heightMm"), this);
    body()->addLayout(grid);

    auto *choices = new QHBoxLayout;
    choices->addWidget(new QLabel(QStringLiteral("Labels across: "), this));
    // The item data holds the plain number, so "2-up" yields 2 in input().
    m_columns = choice({QStringLiteral("1-up"), QStringLiteral("2-up"), QStringLiteral("3-up")}, {1, 2, 3}, in.columns,
                       QStringLiteral("columns"), this);
    choices->addWidget(m_columns);
    choices->addSpacing(16);
    choices->addWidget(new QLabel(QStringLiteral("DPI: "), this));
    m_dpi = choice({QStringLiteral("203"), QStringLiteral("300")}, {203, 300}, in.dpi, QStringLiteral("dpi"), this);
    choices->addWidget(m_dpi);
    choices->addStretch(1);
    body()->addLayout(choices);

    auto *grid2 = new QGridLayout;
    grid2->setHorizontalSpacing(12);
    grid2->setVerticalSpacing(4);
    m_gap = numField(grid2, 0, 0, QStringLiteral("Gap between labels (mm)"), in.gapMm, QStringLiteral("gapMm"), this);
    m_columnGap =
        numField(grid2, 0, 1, QStringLiteral("Column gap (mm)"), in.columnGapMm, QStringLiteral("columnGapMm"), this);
    m_leftOffset = numField(grid2, 1, 0, QStringLiteral("Left offset / calibration (mm)"), in.leftOffsetMm,
                            QStringLiteral("leftOffsetMm"), this);
    body()->addLayout(grid2);

    auto *help = new QLabel(QStringLiteral("You design one label; N-up prints that many side by side per row. Gap = "
                                           "space between labels on the roll. Left offset nudges printing to align "
                                           "on the stock."),
                            this);
    help->setObjectName(QStringLiteral("help"));
    help->setWordWrap(true);
    help->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(trevko::css(trevko::mediumGrey())));
    body()->addWidget(help);

    QPushButton *cancel = addButton(QStringLiteral("Cancel"), QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { labelui::closeLater(this); });
    QPushButton *apply = addButton(QStringLiteral("Apply"), QStringLiteral("apply"), true);
    // The controls are read at the moment of the click, so the map holds what is shown then,
    // whatever happens before the dialog really closes.
    connect(apply, &QPushButton::clicked, this, [this] { labelui::closeLater(this, QVariant(toMap(input()))); });
}

// Reads back the seven controls the constructor created; their pointers have no default value, so
// this depends on the constructor having set them all. The measurements stay as typed, with no
// check or conversion, while the two choices come from the item data as numbers.
LabelSettingsInput LabelSettingsDialog::input() const
{
    LabelSettingsInput in;
    in.widthMm = m_width->text();
    in.heightMm = m_height->text();
    in.gapMm = m_gap->text();
    in.columnGapMm = m_columnGap->text();
    in.leftOffsetMm = m_leftOffset->text();
    in.columns = m_columns->currentData().toInt();
    in.dpi = m_dpi->currentData().toInt();
    return in;
}

// A QVariantMap fits into the QVariant a dialog closes with, without registering
// LabelSettingsInput as a meta type. The keys must match those in fromMap exactly: a key changed
// on one side would silently read back as a default.
QVariantMap LabelSettingsDialog::toMap(const LabelSettingsInput &in)
{
    return {{QStringLiteral("widthMm"), in.widthMm},
            {QStringLiteral("heightMm"), in.heightMm},
            {QStringLiteral("gapMm"), in.gapMm},
            {QStringLiteral("columnGapMm"), in.columnGapMm},
            {QStringLiteral("leftOffsetMm"), in.leftOffsetMm},
            {QStringLiteral("columns"), in.columns},
            {QStringLiteral("dpi"), in.dpi}};
}

// The reverse of toMap. A missing measurement becomes an empty text, and missing choices become 1
// column and 203 dpi. These defaults apply just to absent keys: an entry that is present but can't
// be read as a number gives 0.
LabelSettingsInput LabelSettingsDialog::fromMap(const QVariantMap &map)
{
    LabelSettingsInput in;
    in.widthMm = map.value(QStringLiteral("widthMm")).toString();
    in.heightMm = map.value(QStringLiteral("heightMm")).toString();
    in.gapMm = map.value(QStringLiteral("gapMm")).toString();
    in.columnGapMm = map.value(QStringLiteral("columnGapMm")).toString();
    in.leftOffsetMm = map.value(QStringLiteral("leftOffsetMm")).toString();
    in.columns = map.value(QStringLiteral("columns"), 1).toInt();
    in.dpi = map.value(QStringLiteral("dpi"), 203).toInt();
    return in;
}

// --- preview ---------------------------------------------------------------------------

LabelPreviewDialog::LabelPreviewDialog(const QString &title, const QByteArray &png, int shownWidth, QWidget *parent)
    : LabelDialogFrame(title, parent)
{
    setObjectName(QStringLiteral("LabelPreviewDialog"));
    QPixmap pic;
    // Data that can't be decoded leaves the pixmap null. The block below is then skipped, and the
    // dialog still opens with an empty picture area and its "Close" button.
    pic.loadFromData(png, "PNG");
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("previewScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The area's height is fixed to the picture further down, so there is nothing to scroll
    // vertically.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *image = new QLabel;
    image->setObjectName(QStringLiteral("previewImage"));
    image->setStyleSheet(QStringLiteral("background: white; padding: 8px;"));
    if (!pic.isNull() && pic.width() > 0) {
        // The height follows from the picture's proportions: an 800 x 200 picture shown 400 wide
        // becomes 100 high. A very flat picture could round down to 0, hence the minimum of 1
        // where h is used.
        const int h = int(double(pic.height()) * shownWidth / pic.width());
        image->setPixmap(pic.scaled(shownWidth, qMax(1, h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // The extra 16 is the 8 px style sheet padding on both sides, so 400 x 100 gives a label
        // of 416 x 116.
        image->setFixedSize(shownWidth + 16, qMax(1, h) + 16);
    }
    image->setProperty("shownWidth", shownWidth);
    // The area isn't set to resize its widget, so the picture keeps its fixed size and a wide one
    // scrolls sideways instead of being squeezed.
    scroll->setWidget(image);
    labelui::clearScrollBackground(scroll);
    // The width is capped at 780: a picture shown 600 wide asks for 616, one shown 900 wide asks
    // for 780 and scrolls. The height below tests against the same limit, so the two must change
    // together.
    scroll->setMinimumWidth(qMin(shownWidth + 16, 780));
    // Room for the sideways scroll bar when the row is wider than the dialog.
    scroll->setFixedHeight(image->height() + (shownWidth + 16 > 780 ? scroll->horizontalScrollBar()->sizeHint().height() : 0));
    body()->addWidget(scroll);
    QPushButton *close = addButton(QStringLiteral("Close"), QStringLiteral("close"));
    connect(close, &QPushButton::clicked, this, [this] { labelui::closeLater(this); });
}

// --- new label: size -------------------------------------------------------------------

LabelSizeDialog::LabelSizeDialog(QWidget *parent) : LabelDialogFrame(QStringLiteral("New label — pick a size"), parent)
{
    setObjectName(QStringLiteral("LabelSizeDialog"));
    setMinimumWidth(320);
    int i = 0;
    // Used for the presets and for the custom entry. The inner handler copies the size, since the
    // arguments are gone when the button is clicked.
    auto option = [this](const QString &text, const QString &name, QSizeF value) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 10px 8px;"
                                        " font-size: 15px; color: %1; background: transparent; }"
                                        "QPushButton:hover { background: %2; }")
                             .arg(trevko::css(trevko::theme().onSurface),
                                  trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
        connect(b, &QPushButton::clicked, this, [this, value] { labelui::closeLater(this, QVariant(value)); });
        body()->addWidget(b);
    };
    // The counter gives the buttons the names preset_0, preset_1 and so on in the factory's order,
    // so reordering the presets moves the names to other sizes.
    for (const LabelTemplateFactory::SizeMm &s : LabelTemplateFactory::presets())
        option(LabelTemplateFactory::presetText(s), QStringLiteral("preset_%1").arg(i++), QSizeF(s.widthMm, s.heightMm));
    // (-1, -1) is what Qt treats as an invalid size, so isValid() is enough to tell this entry
    // from a real size.
    option(QStringLiteral("Custom…"), QStringLiteral("custom"), QSizeF(-1, -1));
}

// Starts from 50 x 25. The typed texts go to the factory unchecked, and the size it makes of them
// is the result; the dialog has no rule of its own about what is acceptable.
LabelCustomSizeDialog::LabelCustomSizeDialog(QWidget *parent) : LabelDialogFrame(QStringLiteral("Custom size (mm)"), parent)
{
    setObjectName(QStringLiteral("LabelCustomSizeDialog"));
    setFixedWidth(340);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    QLineEdit *w = numField(grid, 0, 0, QStringLiteral("Width"), QStringLiteral("50"), QStringLiteral("width"), this);
    QLineEdit *h = numField(grid, 0, 1, QStringLiteral("Height"), QStringLiteral("25"), QStringLiteral("height"), this);
    body()->addLayout(grid);
    QPushButton *cancel = addButton(QStringLiteral("Cancel"), QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { labelui::closeLater(this); });
    QPushButton *create = addButton(QStringLiteral("Create"), QStringLiteral("create"), true);
    // The two fields are captured as pointers, which is sound because they are children of the
    // dialog and the connection ends with it.
    connect(create, &QPushButton::clicked, this, [this, w, h] {
        const LabelTemplateFactory::SizeMm s = LabelTemplateFactory::customSize(w->text(), h->text());
        labelui::closeLater(this, QVariant(QSizeF(s.widthMm, s.heightMm)));
    });
}

// --- rename and delete -----------------------------------------------------------------

LabelRenameDialog::LabelRenameDialog(const QString &name, QWidget *parent) : LabelDialogFrame(QStringLiteral("Rename"), parent)
{
    setObjectName(QStringLiteral("LabelRenameDialog"));
    setFixedWidth(360);
    m_name = new QLineEdit(name, this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setStyleSheet(fieldStyle());
    body()->addWidget(m_name);
    QPushButton *cancel = addButton(QStringLiteral("Cancel"), QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { labelui::closeLater(this); });
    QPushButton *save = addButton(QStringLiteral("Save"), QStringLiteral("save"), true);
    // A name made up of spaces closes with an empty string rather than being refused, so the
    // opener has to decide what an empty name means.
    connect(save, &QPushButton::clicked, this, [this] { labelui::closeLater(this, QVariant(m_name->text().trimmed())); });
}

// The focus is set on showing rather than in the constructor, and after the base class has handled
// the event, so that typing goes straight to the name.
void LabelRenameDialog::showEvent(QShowEvent *e)
{
    LabelDialogFrame::showEvent(e);
    m_name->setFocus();
}

// Takes the name just for the title; what gets deleted is the opener's concern. Cancelling carries
// no value, so testing the result for true is enough.
LabelDeleteDialog::LabelDeleteDialog(const QString &name, QWidget *parent)
    : LabelDialogFrame(QStringLiteral("Delete \"") + name + QStringLiteral("\"?"), parent)
{
    setObjectName(QStringLiteral("LabelDeleteDialog"));
    setMinimumWidth(320);
    QPushButton *cancel = addButton(QStringLiteral("Cancel"), QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { labelui::closeLater(this); });
    QPushButton *del = addButton(QStringLiteral("Delete"), QStringLiteral("delete"), true);
    connect(del, &QPushButton::clicked, this, [this] { labelui::closeLater(this, QVariant(true)); });
}

// --- printing progress ---------------------------------------------------------------

LabelPrintProgressDialog::LabelPrintProgressDialog(std::function<void()> onCancel, QWidget *parent)
    : LabelDialogFrame(QStringLiteral("Printing labels"), parent)
{
    setObjectName(QStringLiteral("LabelPrintProgressDialog"));
    setFixedWidth(360);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progress"));
    // A thousand steps let the bar move smoothly on long jobs, whatever the number of rows.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; border-radius: 3px; }"
                                        "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                             .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.2)),
                                  trevko::css(trevko::baseColor())));
    body()->addWidget(m_bar);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("progressText"));
    body()->addWidget(m_text);
    QPushButton *cancel = addButton(QStringLiteral("Cancel"), QStringLiteral("cancel"));
    // The dialog stays until the job has stopped.
    connect(cancel, &QPushButton::clicked, this, [onCancel = std::move(onCancel)] {
        // An empty std::function would throw when called, so having no callback is allowed and
        // makes the button do nothing. Nothing here disables the button, so the callback must cope
        // with being called again.
        if (onCancel) onCancel();
    });
    // Gives the bar and the text their first state, "0 / 0 rows"; both widgets must exist by now.
    setProgress(0, 0);
}

// Scales the count to the bar's 0 to 1000: 3 of 8 rows gives 375. Starting with 1000.0 keeps the
// sum in floating point, where an integer 3 / 8 would be 0. A total of 0 shows an empty bar
// instead of dividing by it. done should not exceed total: QProgressBar ignores a value beyond its
// range, while the text would still change.
void LabelPrintProgressDialog::setProgress(int done, int total)
{
    m_done = done;
    m_total = total;
    m_bar->setValue(total > 0 ? int(1000.0 * done / total) : 0);
    m_text->setText(QString::number(done) + QStringLiteral(" / ") + QString::number(total) + QStringLiteral(" rows"));
}
