/*
 * Edits the look and the texts of the PDF invoice, writing each change to the settings at once, so
 * there is no save step. The constructor shows a loading label and schedules load(), which reads
 * the stored values into members. buildRows() then makes the scrolling body from those members,
 * and does so again after a theme choice or a switch. The four text fields belong to the dialog
 * and are moved into each new body and back out before the old one is deleted. m_loaded keeps the
 * fill in load() from being stored as if it were typed.
 */
#include "ui/settings/customize_pdf_dialog.h"

#include "database/key_const.h"
#include "helper/dimen_helper.h"
#include "rules/print_customize.h"
#include "ui/settings/settings_dialog_frame.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_theme.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace {

// One circular swatch; the selection ring grows in over 180 ms.
class ThemeSwatch : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double ring READ ring WRITE setRing)
public:
    // Whether the swatch is selected is fixed for its lifetime. A new choice rebuilds the body,
    // and the newly made selected swatch starts its animation here.
    ThemeSwatch(const printcustomize::PdfTheme &theme, bool selected, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_color(theme.swatch), m_selected(selected), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("theme_") + QString::fromLatin1(theme.id));
        setFixedSize(46, 46);
        setCursor(Qt::PointingHandCursor);
        setProperty("selectedTheme", selected);
        if (selected) {
            // The name must match the Q_PROPERTY above, since the animation sets the value through
            // it and so reaches setRing().
            auto *anim = new QPropertyAnimation(this, "ring", this);
            anim->setDuration(180);
            anim->setStartValue(0.0);
            anim->setEndValue(1.0);
            // The animation deletes itself at the end; if the swatch goes first, it is deleted as
            // its child.
            anim->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
            m_ring = 0;
        }
    }
    double ring() const { return m_ring; }
    void setRing(double r)
    {
        m_ring = r;
        // Each animation step asks for a repaint, without which the growing ring would not be
        // seen.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A 38 px circle in the 46 px widget leaves 4 px on each side for the ring and the shadow.
        const QRectF circle(4, 4, 38, 38);
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, int(40 * m_ring)));
            // The shadow is 2 px larger all round and moved down by 2, so it spans 4 to 46
            // vertically and just fits the widget. It is drawn first so that the circle covers its
            // middle; its opacity grows with the ring, 20 of 255 at half way and 40 at the end.
            p.drawEllipse(circle.translated(0, 2).adjusted(-2, -2, 2, 2));
        }
        p.setBrush(m_color);
        // Used twice: an unselected light swatch gets a grey outline so that it stands out from a
        // light background, and the check mark turns dark on a light colour and white on others.
        const bool light = printcustomize::isLightSwatch(m_color);
        // The outline grows from 1 to 2.5 px with the animation and is 1.75 px at half way.
        if (m_selected) p.setPen(QPen(QColor(0x21, 0x21, 0x21), 1 + 1.5 * m_ring));
        else if (light) p.setPen(QPen(QColor(0xBD, 0xBD, 0xBD), 1));
        else p.setPen(Qt::NoPen);
        p.drawEllipse(circle);
        if (m_selected) {
            p.setPen(QPen(light ? QColor(0x21, 0x21, 0x21) : Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF c = circle.center();
            // The check mark is set from the centre (23, 23): it runs from (16, 23) down to (21,
            // 28) and up to (31, 17).
            const QPointF pts[] = {c + QPointF(-7, 0), c + QPointF(-2, 5), c + QPointF(8, -6)};
            p.drawPolyline(pts, 3);
        }
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Acts on release and only inside the widget, so a press can be cancelled by dragging
        // away.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
    }

private:
    QColor m_color;
    bool m_selected;
    // Animation progress from 0 to 1, which scales the shadow's opacity and the outline's width.
    double m_ring = 1;
    std::function<void()> m_onTap;
};

QString sectionCss()
{
    const QColor primary = trevko::baseColor();
    return QStringLiteral("QLabel { color: %1; background: %2; font-size: 11px; font-weight: 700; padding: 4px 8px; "
                          "border-radius: 4px; letter-spacing: 1px; }")
        .arg(trevko::css(primary), trevko::css(trevko::withOpacity(primary, 0.10)));
}

} // namespace

CustomizePdfDialog::CustomizePdfDialog(QWidget *parent) : TallDialogFrame(parent)
{
    setObjectName(QStringLiteral("CustomizePdfDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#CustomizePdfDialog { background: %1; border-radius: 8px; }")
                      .arg(trevko::css(trevko::theme().surface)));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(trevkoAppBar::trevkoAP(QStringLiteral("Customize PDF Invoice"), this));
    // Holds one widget at a time, m_body, which buildRows() replaces.
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(10, 10, 10, 10);
    outer->addLayout(m_content, 1);

    // The fields live as long as the dialog; the body is rebuilt around them.
    m_gstin = new QLineEdit(this);
    m_gstin->setObjectName(QStringLiteral("gstinLabel"));
    m_gstin->setPlaceholderText(QStringLiteral("GSTIN"));
    m_badge = new QLineEdit(this);
    m_badge->setObjectName(QStringLiteral("badgeLabel"));
    m_badge->setPlaceholderText(QStringLiteral("TAX INVOICE"));
    m_bank = new QPlainTextEdit(this);
    m_bank->setObjectName(QStringLiteral("bankDetails"));
    m_bank->setPlaceholderText(QStringLiteral("Bank: Demo Bank of India\nA/c name: ...\nA/c no: ...\nIFSC: ...\nUPI: ..."));
    m_terms = new QPlainTextEdit(this);
    m_terms->setObjectName(QStringLiteral("terms"));
    m_terms->setPlaceholderText(
        QStringLiteral("1. Goods once sold will not be taken back.\n2. Subject to local jurisdiction."));
    for (QWidget *w : {static_cast<QWidget *>(m_gstin), static_cast<QWidget *>(m_badge), static_cast<QWidget *>(m_bank),
                       static_cast<QWidget *>(m_terms)})
        w->hide();
    // Stored on every keystroke, in keystroke order (the stores are synchronous).
    connect(m_gstin, &QLineEdit::textEdited, this, [](const QString &t) {
        // textEdited comes from the user's typing only, so the setText() calls in load() are not
        // stored back. The default label is passed along for labelToStore() to work out what to
        // keep.
        KeyConst::saveString(QStringLiteral("pdf_label_gstin"), printcustomize::labelToStore(t, QStringLiteral("GSTIN")));
    });
    connect(m_badge, &QLineEdit::textEdited, this, [](const QString &t) {
        KeyConst::saveString(QStringLiteral("pdf_label_tax_invoice"),
                             printcustomize::labelToStore(t, QStringLiteral("TAX INVOICE")));
    });
    // QPlainTextEdit has no signal for user edits alone, and textChanged also fires when load()
    // fills the field. Storing therefore waits for m_loaded, which also stays false after a failed
    // load, so the stored text is not overwritten then.
    connect(m_bank, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loaded) KeyConst::saveString(QStringLiteral("pdf_bank_details"), m_bank->toPlainText());
    });
    connect(m_terms, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loaded) KeyConst::saveString(QStringLiteral("pdf_terms"), m_terms->toPlainText());
    });
    // m_sections is still empty here, so this first call puts up the loading label.
    buildRows();
    QPointer<CustomizePdfDialog> self(this);
    // The short delay returns control to the event loop, so the dialog need not wait for the reads
    // before it appears. With the dialog as context, the timer does not fire once it is gone.
    QTimer::singleShot(10, this, [self] {
        if (self) self->load();
    });
}

void CustomizePdfDialog::load()
{
    try {
        // Collected in a local list and moved to m_sections when complete, so a read that throws
        // half way leaves no partial sections behind.
        std::vector<PdfSection> sections;
        for (const auto &s : printcustomize::pdfSections()) {
            PdfSection out{QString::fromLatin1(s.title), {}};
            for (const auto &r : s.rows) {
                const QString key = QString::fromLatin1(r.key);
                // The key is kept beside the value because toggle() later saves by it.
                out.rows.push_back({QString::fromLatin1(r.label), key, KeyConst::retriveVal(key)});
            }
            sections.push_back(std::move(out));
        }
        m_sections = std::move(sections);
        m_gstin->setText(KeyConst::retriveString(QStringLiteral("pdf_label_gstin")));
        m_badge->setText(KeyConst::retriveString(QStringLiteral("pdf_label_tax_invoice")));
        m_bank->setPlainText(KeyConst::retriveString(QStringLiteral("pdf_bank_details")));
        m_terms->setPlainText(KeyConst::retriveString(QStringLiteral("pdf_terms")));
        m_theme = KeyConst::retriveString(QStringLiteral("pdf_theme"));
    } catch (const std::exception &e) {
        qInfo().noquote() << "CustomizePdfDialog:" << e.what();
        // Leaves without a rebuild, so the loading label stays and m_loaded remains false.
        return;
    }
    // Has to come after the fields are filled, or their textChanged handlers would store the text
    // again, and before buildRows(), which places the fields only when it is true.
    m_loaded = true;
    buildRows();
}

void CustomizePdfDialog::chooseTheme(const QString &id)
{
    KeyConst::saveString(QStringLiteral("pdf_theme"), id);
    // themePicker() compares against this member during the rebuild, so it must be set before
    // buildRows() for the ring to move.
    m_theme = id;
    buildRows();
}

void CustomizePdfDialog::toggle(int section, int row)
{
    // Section and row are positions in m_sections, the same ones rowUI() gave to the switch; a
    // position outside the list is ignored.
    if (section < 0 || section >= int(m_sections.size())) return;
    auto &rows = m_sections[size_t(section)].rows;
    if (row < 0 || row >= int(rows.size())) return;
    // Flips the value held here rather than taking the state from the switch. The rebuild then
    // makes a new switch from the held value, so the display, the member and the setting agree.
    rows[size_t(row)].value = !rows[size_t(row)].value;
    KeyConst::saveVal(rows[size_t(row)].key, rows[size_t(row)].value);
    buildRows();
}

QWidget *CustomizePdfDialog::sectionHeader(const QString &title, QWidget *parent)
{
    auto *l = new QLabel(title, parent);
    l->setObjectName(QStringLiteral("header"));
    l->setStyleSheet(sectionCss());
    return l;
}

QWidget *CustomizePdfDialog::themePicker(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("themePicker"));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 4, 0, 4);
    QPointer<CustomizePdfDialog> self(this);
    for (const auto &theme : printcustomize::pdfThemes()) {
        const QString id = QString::fromLatin1(theme.id);
        // An exact comparison: if the stored id is empty or matches no theme, no swatch is marked.
        const bool selected = id == m_theme;
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        col->addWidget(new ThemeSwatch(theme, selected, [self, id] {
            // The rebuild would remove the swatch while it is still handling its mouse event, so
            // the choice is put off until control is back in the event loop. The dialog is checked
            // at the tap and again when the timer fires.
            if (self) QTimer::singleShot(0, self, [self, id] { if (self) self->chooseTheme(id); });
        }, w), 0, Qt::AlignHCenter);
        auto *name = new QLabel(QString::fromLatin1(theme.name), w);
        name->setObjectName(QStringLiteral("themeName"));
        name->setAlignment(Qt::AlignCenter);
        QFont f = name->font();
        // The name under the selected swatch is bold, so the choice is told by more than the ring.
        f.setBold(selected);
        f.setPointSizeF(f.pointSizeF() * 0.85);
        name->setFont(f);
        col->addWidget(name);
        h->addLayout(col, 1);
    }
    return w;
}

QWidget *CustomizePdfDialog::labelRow(const QString &label, QLineEdit *field, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    h->addWidget(new QLabel(label, w), 1);
    // Moves the dialog's own field into this row for as long as the body lives; buildRows() takes
    // it back before the body is deleted. Qt hides a widget when its parent changes, hence the
    // show() below.
    field->setParent(w);
    field->setFixedSize(160, 36);
    field->setAlignment(Qt::AlignCenter);
    field->show();
    h->addWidget(field);
    return w;
}

// As in labelRow(), the field is borrowed from the dialog and not created here, so its text and
// its connections carry over from one body to the next.
QWidget *CustomizePdfDialog::textBlock(const QString &label, QPlainTextEdit *field, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 2, 0, 2);
    v->setSpacing(4);
    v->addWidget(new QLabel(label, w));
    field->setParent(w);
    const int line = field->fontMetrics().lineSpacing();
    // Lets the field be between 3 and 8 lines high plus 12 px: with a line spacing of 16 that is
    // 60 to 140 px.
    field->setMinimumHeight(line * 3 + 12);
    field->setMaximumHeight(line * 8 + 12);
    field->show();
    v->addWidget(field);
    auto *caption = new QLabel(QStringLiteral("Leave empty to hide on the invoice."), w);
    caption->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(trevko::css(trevko::theme().hint)));
    v->addWidget(caption);
    return w;
}

QWidget *CustomizePdfDialog::rowUI(int section, int row, QWidget *parent)
{
    // The reference is used during this call only. The switch handler below captures the two
    // positions instead and looks the row up again when it runs.
    const PrefModel &m = m_sections[size_t(section)].rows[size_t(row)];
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("pdfRow_") + m.key);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *h = new QHBoxLayout;
    h->setContentsMargins(4, 6, 4, 6);
    auto *title = new QLabel(printcustomize::pdfRowTitle(row, m.label), w);
    title->setObjectName(QStringLiteral("title"));
    h->addWidget(title, 1);
    QPointer<CustomizePdfDialog> self(this);
    TrevkoSwitch *sw = trevkoCustom::trevkoSwitch(m.value, [self, section, row](bool) {
        // Put off like the theme choice, because toggle() replaces the body that contains this
        // switch. The new state passed by the switch is not used, as toggle() flips the stored
        // one.
        if (self) QTimer::singleShot(0, self, [self, section, row] { if (self) self->toggle(section, row); });
    });
    sw->setObjectName(QStringLiteral("switch_") + m.key);
    // The switch is created without a parent, so it is given to the row here.
    sw->setParent(w);
    h->addWidget(sw);
    v->addLayout(h);
    auto *divider = new QFrame(w);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("border: none; background: %1;").arg(trevko::css(trevko::theme().divider)));
    v->addWidget(divider);
    return w;
}

void CustomizePdfDialog::buildRows()
{
    // The fields survive the rebuild (they keep focus and cursor).
    for (QWidget *f : {static_cast<QWidget *>(m_gstin), static_cast<QWidget *>(m_badge), static_cast<QWidget *>(m_bank),
                       static_cast<QWidget *>(m_terms)}) {
        // Until now the fields are children of rows in the old body and would be destroyed with it
        // by the deleteLater() below. This has to stay ahead of that step.
        f->setParent(this);
        f->hide();
    }
    int scrollY = 0;
    if (m_body) {
        if (auto *s = m_body->findChild<QScrollArea *>()) scrollY = s->verticalScrollBar()->value();
        m_content->removeWidget(m_body);
        // Hidden at once because the deletion happens only when control returns to the event loop;
        // until then the old body would still be visible next to the new one.
        m_body->hide();
        m_body->deleteLater();
        // Both paths below set m_body again, so it does not keep pointing at the widget being
        // deleted.
        m_body = nullptr;
    }
    // No sections means that load() has not succeeded yet. The fields taken back above stay hidden
    // under the dialog in that case.
    if (m_sections.empty()) {
        auto *loading = new QLabel(trevko::tr(QStringLiteral("loading_data")), this);
        loading->setObjectName(QStringLiteral("loading"));
        loading->setAlignment(Qt::AlignCenter);
        loading->setMinimumHeight(120);
        m_body = loading;
        m_content->addWidget(m_body);
        return;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("pdfRows"));
    // Makes the list follow the width of the scroll area, which fits with the horizontal bar being
    // switched off.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#pdfRows { border: 1px solid %1; border-radius: 6px; }")
                              .arg(trevko::css(trevko::theme().divider)));
    auto *list = new QWidget(scroll);
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(10, 8, 10, 8);
    col->setSpacing(6);
    col->addWidget(sectionHeader(QStringLiteral("COLOUR THEME"), list));
    col->addWidget(themePicker(list));
    // The text fields appear only once they hold the stored texts, so an empty field is not
    // mistaken for an empty setting.
    if (m_loaded) {
        col->addWidget(sectionHeader(QStringLiteral("LABELS"), list));
        col->addWidget(labelRow(QStringLiteral("GSTIN label"), m_gstin, list));
        col->addWidget(labelRow(QStringLiteral("Invoice badge text"), m_badge, list));
        col->addWidget(sectionHeader(QStringLiteral("BANK & TERMS"), list));
        col->addWidget(textBlock(QStringLiteral("Bank account details"), m_bank, list));
        col->addWidget(textBlock(QStringLiteral("Terms & Conditions"), m_terms, list));
    }
    for (int s = 0; s < int(m_sections.size()); ++s) {
        col->addWidget(sectionHeader(m_sections[size_t(s)].title, list));
        // The loop positions double as the address toggle() uses, so rows must be built in the
        // order of m_sections, without skipping or sorting in between.
        for (int r = 0; r < int(m_sections[size_t(s)].rows.size()); ++r) col->addWidget(rowUI(s, r, list));
    }
    // Takes the spare height, so that a short list stays at the top instead of spreading out.
    col->addStretch(1);
    // The list gets its layout and rows first and is then handed to the scroll area, which owns it
    // from here on and deletes it with the body.
    scroll->setWidget(list);
    m_body = scroll;
    m_content->addWidget(m_body, 1);
    scroll->verticalScrollBar()->setValue(scrollY);
}

#include "customize_pdf_dialog.moc"
