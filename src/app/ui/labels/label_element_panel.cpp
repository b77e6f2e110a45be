/*
 * Shows controls for the selected element and sends each edit straight to the model. sync compares
 * a short key of the selection with the one last built: a different key rebuilds the content, the
 * same key merely updates some shown values in place. That split matters while the user is typing
 * or dragging a slider, since a rebuild would replace the very control in use. Controls get their
 * starting values before their signals are connected, so building the panel doesn't write to the
 * model. Object names link the builders to the later refresh.
 */
#include "ui/labels/label_element_panel.h"

#include "ui/common/trevko_theme.h"
#include "ui/labels/label_ui.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// QSlider works in whole numbers, so tenths of a point are used to allow sizes such as 12.5.
constexpr int kSliderSteps = 10; // slider units per point

// The key holds what decides which controls exist: the element, its type and whether its data is a
// field (f) or fixed text (s). Text, font and dimensions are left out on purpose, as a change in
// them must not cause a rebuild. No selection gives an empty key.
QString shapeOf(const LabelElement *e)
{
    if (!e) return {};
    return e->id + QLatin1Char('|') + labelElementTypeName(e->type) + QLatin1Char('|')
           + (e->binding.kind == BindingKind::field ? QLatin1Char('f') : QLatin1Char('s'));
}

QString fieldStyle()
{
    const auto &t = trevko::theme();
    return QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 4px; padding: 3px 8px; font-size: 13px;"
                          " color: %2; background: transparent; } QLineEdit:focus { border: 2px solid %3; }")
        .arg(trevko::css(t.divider), trevko::css(t.onSurface), trevko::css(trevko::baseColor()));
}

QLabel *small(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(trevko::css(trevko::mediumGrey())));
    return l;
}

// Returns the widget and hands its layout back through col. The widget owns the layout, so the
// caller just adds to it.
QWidget *section(QWidget *parent, QVBoxLayout **col)
{
    auto *w = new QWidget(parent);
    *col = new QVBoxLayout(w);
    (*col)->setContentsMargins(0, 2, 0, 2);
    (*col)->setSpacing(4);
    return w;
}

QToolButton *stepButton(const QString &icon, const QString &name, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(trevko::icon(icon, 18, trevko::theme().icon));
    b->setAutoRaise(true);
    return b;
}

} // namespace

LabelElementPanel::LabelElementPanel(LabelDesignerModel *model, QWidget *parent) : QScrollArea(parent), m_model(model)
{
    setObjectName(QStringLiteral("elementPanel"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMaximumHeight(280);
    setAttribute(Qt::WA_StyledBackground);
    // Builds the first content, so the panel matches the model from the start.
    sync();
}

// Asks for the content's height plus 4, up to the same 280 as the maximum height: content of 150
// gives 154, content of 400 gives 280 and scrolls.
QSize LabelElementPanel::sizeHint() const
{
    const int h = m_content ? m_content->sizeHint().height() + 4 : 0;
    return QSize(QScrollArea::sizeHint().width(), std::min(h, 280));
}

void LabelElementPanel::sync()
{
    const QString shape = shapeOf(m_model->sel());
    // With nothing selected the first key is empty, just like the initial m_shape, so the test for
    // missing content is what forces the first build.
    if (shape != m_shape || !m_content) {
        m_shape = shape;
        rebuild();
    } else {
        refreshValues();
    }
}

void LabelElementPanel::rebuild()
{
    // The control whose signal led here may still be running: let it go later.
    if (QWidget *old = takeWidget()) old->deleteLater();
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("panelContent"));
    auto *col = new QVBoxLayout(m_content);
    col->setContentsMargins(12, 8, 12, 8);
    col->setSpacing(6);
    const LabelElement *e = m_model->sel();
    // With no selection the content is still created, only empty, so m_content is set from here
    // on.
    if (e) {
        auto *head = new QHBoxLayout;
        auto *title = new QLabel(LabelDesign::typeLabel(e->type) + QStringLiteral(" properties"), m_content);
        title->setObjectName(QStringLiteral("panelHeading"));
        title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
        head->addWidget(title, 1);
        auto *del = new QToolButton(m_content);
        del->setObjectName(QStringLiteral("delete"));
        del->setToolTip(QStringLiteral("Delete"));
        del->setIcon(trevko::icon(QStringLiteral("delete"), 20, trevko::redColor()));
        del->setAutoRaise(true);
        connect(del, &QToolButton::clicked, this, [this] { m_model->deleteSelected(); });
        head->addWidget(del);
        col->addLayout(head);

        // Barcodes and QR codes share an editor. Text gets the data, text and size sections, a
        // code gets data, code and size, and other types get just the size.
        const bool coded = e->type == LabelElementType::barcode || e->type == LabelElementType::qr;
        if (e->type == LabelElementType::text || coded) col->addWidget(bindingEditor(*e, m_content));
        if (e->type == LabelElementType::text) col->addWidget(textEditor(*e, m_content));
        if (coded) col->addWidget(barcodeEditor(*e, m_content));
        col->addWidget(sizeEditor(*e, m_content));
    }
    col->addStretch(1);
    // setWidget deletes the widget it replaces at once, which is why the old content was taken out
    // first.
    setWidget(m_content);
    labelui::clearScrollBackground(this);
    setVisible(e != nullptr);
    // The size hint depends on the new content, so the surrounding layout has to be told to ask
    // again.
    updateGeometry();
}

QWidget *LabelElementPanel::bindingEditor(const LabelElement &e, QWidget *parent)
{
    QVBoxLayout *col = nullptr;
    QWidget *w = section(parent, &col);
    w->setObjectName(QStringLiteral("bindingEditor"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Data: "), w));
    auto *kind = new QComboBox(w);
    kind->setObjectName(QStringLiteral("dataKind"));
    kind->addItem(QStringLiteral("Item field"), QStringLiteral("field"));
    kind->addItem(QStringLiteral("Fixed text"), QStringLiteral("static"));
    const bool isField = e.binding.kind == BindingKind::field;
    kind->setCurrentIndex(isField ? 0 : 1);
    // activated fires on a choice by the user and not on setCurrentIndex, so showing a value can't
    // be mistaken for an edit.
    connect(kind, &QComboBox::activated, this, [this, kind](int) {
        // A changed kind also changes the key, so the next sync rebuilds the panel and swaps the
        // field list for the text box or back.
        m_model->setDataKind(kind->currentData().toString() == QLatin1String("field"));
    });
    row->addWidget(kind);
    row->addStretch(1);
    col->addLayout(row);

    if (isField) {
        auto *field = new QComboBox(w);
        field->setObjectName(QStringLiteral("field"));
        for (const LabelFieldChoice &f : LabelDesign::fields()) field->addItem(f.label, f.key);
        // A field that isn't in the list gives -1, which leaves the box blank rather than showing
        // a wrong field.
        field->setCurrentIndex(field->findData(m_model->shownField()));
        connect(field, &QComboBox::activated, this,
                [this, field](int) { m_model->setField(field->currentData().toString()); });
        col->addWidget(field);
    } else {
        col->addWidget(small(QStringLiteral("Text"), w));
        auto *text = new QLineEdit(e.binding.text.value_or(QString()), w);
        text->setObjectName(QStringLiteral("text"));
        text->setStyleSheet(fieldStyle());
        // textEdited reports typing by the user and not setText, so setting the text in code
        // wouldn't reach the model.
        connect(text, &QLineEdit::textEdited, this, [this](const QString &t) { m_model->setText(t); });
        col->addWidget(text);
    }
    // The format applies to text elements bound to a field; fixed text and codes get no format
    // box.
    if (isField && e.type == LabelElementType::text) {
        col->addWidget(small(QStringLiteral("Format (e.g. MRP ₹{value}, {value:dd/MM/yy})"), w));
        auto *format = new QLineEdit(e.binding.format.value_or(QString()), w);
        format->setObjectName(QStringLiteral("format"));
        format->setStyleSheet(fieldStyle());
        connect(format, &QLineEdit::textEdited, this, [this](const QString &t) { m_model->setFormat(t); });
        col->addWidget(format);
    }
    return w;
}

QWidget *LabelElementPanel::textEditor(const LabelElement &e, QWidget *parent)
{
    QVBoxLayout *col = nullptr;
    QWidget *w = section(parent, &col);
    w->setObjectName(QStringLiteral("textEditor"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Size"), w));
    auto *slider = new QSlider(Qt::Horizontal, w);
    slider->setObjectName(QStringLiteral("size"));
    slider->setRange(5 * kSliderSteps, 28 * kSliderSteps);
    // The slider covers 50 to 280, so 12.5 pt sits at 125. A size of 40 pt is clamped to 280 on
    // the slider, while the text beside it still says 40pt.
    slider->setValue(int(std::lround(std::clamp(e.font.sizePt, 5.0, 28.0) * kSliderSteps)));
    row->addWidget(slider, 1);
    auto *value = new QLabel(QString::number(e.font.sizePt, 'f', 0) + QStringLiteral("pt"), w);
    value->setObjectName(QStringLiteral("sizeText"));
    value->setMinimumWidth(40);
    row->addWidget(value);
    // Connected after setValue, so merely selecting a 40 pt element doesn't write the clamped 28
    // back to the model. The number beside the slider isn't set here; refreshValues does that on
    // the next sync.
    connect(slider, &QSlider::valueChanged, this, [this, slider](int v) {
        slider->setToolTip(QString::number(double(v) / kSliderSteps, 'f', 0));
        m_model->setFontSize(double(v) / kSliderSteps);
    });
    col->addLayout(row);

    auto *row2 = new QHBoxLayout;
    auto *bold = new QPushButton(QStringLiteral("Bold"), w);
    bold->setObjectName(QStringLiteral("bold"));
    bold->setCheckable(true);
    bold->setChecked(e.font.bold);
    bold->setAutoDefault(false);
    bold->setStyleSheet(labelui::outlinedButtonStyle());
    connect(bold, &QPushButton::toggled, this, [this](bool on) { m_model->setBold(on); });
    row2->addWidget(bold);
    row2->addSpacing(12);
    auto *group = new QButtonGroup(w);
    group->setExclusive(true);
    const std::pair<const char *, const char *> aligns[] = {
        {"left", "format_align_left"}, {"center", "format_align_center"}, {"right", "format_align_right"}};
    // "left" has to stay first, because the fallback after the loop checks the group's first
    // button.
    for (const auto &[value2, icon] : aligns) {
        auto *b = new QToolButton(w);
        const QString a = QString::fromLatin1(value2);
        b->setObjectName(QStringLiteral("align_") + a);
        b->setCheckable(true);
        b->setChecked(e.align == a);
        b->setIcon(trevko::icon(QString::fromLatin1(icon), 18, trevko::theme().icon));
        b->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; padding: 4px 10px; }"
                                        "QToolButton:checked { background: %2; }")
                             .arg(trevko::css(trevko::theme().divider),
                                  trevko::css(trevko::withOpacity(trevko::baseColor(), 0.18))));
        group->addButton(b);
        // clicked is used rather than toggled, so that fallback changes what is shown without
        // changing the element.
        connect(b, &QToolButton::clicked, this, [this, a] { m_model->setAlign(a); });
        row2->addWidget(b);
    }
    // Exactly one is selected: an alignment outside the three shows as left.
    if (!group->checkedButton()) group->buttons().first()->setChecked(true);
    row2->addStretch(1);
    col->addLayout(row2);
    return w;
}

QWidget *LabelElementPanel::barcodeEditor(const LabelElement &e, QWidget *parent)
{
    QVBoxLayout *col = nullptr;
    QWidget *w = section(parent, &col);
    w->setObjectName(QStringLiteral("barcodeEditor"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Type: "), w));
    auto *sym = new QComboBox(w);
    sym->setObjectName(QStringLiteral("symbology"));
    sym->addItems(LabelDesign::symbologies());
    // The box isn't editable, so a name missing from the list is ignored and the first entry stays
    // selected.
    sym->setCurrentText(m_model->shownSymbology());
    connect(sym, &QComboBox::activated, this, [this, sym](int) { m_model->setSymbology(sym->currentText()); });
    row->addWidget(sym);
    row->addStretch(1);
    // The switch for the printed number is offered for barcodes and not for QR codes.
    if (e.type == LabelElementType::barcode) {
        auto *show = new QCheckBox(QStringLiteral("Show no."), w);
        show->setObjectName(QStringLiteral("showText"));
        show->setChecked(e.barcode.showText);
        connect(show, &QCheckBox::toggled, this, [this](bool on) { m_model->setShowText(on); });
        row->addWidget(show);
    }
    col->addLayout(row);
    return w;
}

QWidget *LabelElementPanel::sizeEditor(const LabelElement &e, QWidget *parent)
{
    QVBoxLayout *col = nullptr;
    QWidget *w = section(parent, &col);
    w->setObjectName(QStringLiteral("sizeEditor"));
    auto *row = new QHBoxLayout;
    // The key prefixes the object names, so "w" gives w_minus, w_value and w_plus; refreshValues
    // looks up the value labels by these names. The click handlers pass on just the side and the
    // direction, leaving the amount to the model.
    auto stepper = [&](const QString &label, const QString &key, double value, bool width) {
        row->addWidget(new QLabel(label, w));
        QToolButton *minus = stepButton(QStringLiteral("remove"), key + QStringLiteral("_minus"), w);
        auto *v = new QLabel(QString::number(value, 'f', 1), w);
        v->setObjectName(key + QStringLiteral("_value"));
        v->setMinimumWidth(36);
        v->setAlignment(Qt::AlignCenter);
        QToolButton *plus = stepButton(QStringLiteral("add"), key + QStringLiteral("_plus"), w);
        connect(minus, &QToolButton::clicked, this, [this, width] { m_model->stepSize(width, false); });
        connect(plus, &QToolButton::clicked, this, [this, width] { m_model->stepSize(width, true); });
        row->addWidget(minus);
        row->addWidget(v);
        row->addWidget(plus);
    };
    stepper(QStringLiteral("W "), QStringLiteral("w"), e.w, true);
    row->addSpacing(16);
    stepper(QStringLiteral("H "), QStringLiteral("h"), e.h, false);
    row->addStretch(1);
    col->addLayout(row);
    return w;
}

// Runs when the selection kept its key. Controls are found by object name, and those the current
// type lacks are skipped, so a name changed in a builder would silently stop its updates. The line
// edits are left alone, which keeps the cursor in place while typing.
void LabelElementPanel::refreshValues()
{
    const LabelElement *e = m_model->sel();
    if (!e || !m_content) return;
    if (auto *l = m_content->findChild<QLabel *>(QStringLiteral("w_value"))) l->setText(QString::number(e->w, 'f', 1));
    if (auto *l = m_content->findChild<QLabel *>(QStringLiteral("h_value"))) l->setText(QString::number(e->h, 'f', 1));
    if (auto *l = m_content->findChild<QLabel *>(QStringLiteral("sizeText")))
        l->setText(QString::number(e->font.sizePt, 'f', 0) + QStringLiteral("pt"));
    if (auto *c = m_content->findChild<QComboBox *>(QStringLiteral("field"))) {
        // Holds back the box's signals until the end of this block, so an update from the model
        // isn't announced as a change.
        const QSignalBlocker block(c);
        c->setCurrentIndex(c->findData(m_model->shownField()));
    }
    if (auto *c = m_content->findChild<QComboBox *>(QStringLiteral("symbology"))) {
        const QSignalBlocker block(c);
        c->setCurrentText(m_model->shownSymbology());
    }
}
