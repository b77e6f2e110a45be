/*
 * Draws a till count from a JSON array of rows and rebuilds its whole content after every change.
 * A tapped line goes through select(), keypad text through keyChanged(); both alter the state and
 * end in redraw(), which computes the total and builds app bar, list, keypad and footer anew.
 * submit() hands back the rows with the total the last redraw() stored, so a change to m_rows must
 * be followed by redraw(). Pointers to the built widgets should not be kept past the next
 * redraw().
 */
#include "ui/dayclose/denomination_dialog.h"

#include "provider/place_order_provider.h"
#include "database/key_const.h"
#include "rules/day_close_rules.h"
#include "rules/print_format.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_key_pad.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString tk(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// A row that is no object, lacks the key or holds null there gives an empty string, so callers
// need no test of their own.
QString member(const Json &row, const char *key)
{
    if (!row.is_object() || !row.contains(key) || row[key].is_null()) return {};
    return rec::textForm(row[key]);
}

// A line that selects itself when tapped.
class DenominationLine : public QFrame {
public:
    DenominationLine(int index, std::function<void(int)> tap, QWidget *parent)
        : QFrame(parent), m_index(index), m_tap(std::move(tap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // The tap ends in redraw(), which discards this very line; it uses deleteLater(), so the
        // object still exists when the call returns here.
        if (m_tap) m_tap(m_index);
        e->accept();
    }

private:
    int m_index;
    std::function<void(int)> m_tap;
};

QLabel *text(const QString &t, const char *name, QWidget *parent, const QString &style = {})
{
    auto *l = trevko::plainLabel(t, name, parent);
    // border:none comes first so that a style passed in can override it: the later declaration
    // wins, as with the 1px border of the count boxes.
    l->setStyleSheet(QStringLiteral("border:none; ") + style);
    return l;
}

} // namespace

// Anything but an array becomes an empty array, so the size checks and indexing elsewhere need no
// type test.
DenominationDialog::DenominationDialog(Json rows, QWidget *parent)
    : QFrame(parent), m_rows(rows.is_array() ? std::move(rows) : Json::array())
{
    setObjectName(QStringLiteral("DenominationDialog"));
    setStyleSheet(QStringLiteral("#DenominationDialog { background:%1; }").arg(trevko::css(trevko::theme().pageBg)));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    redraw();
    QPointer<DenominationDialog> self(this);
    // The pad is passed as a lookup, not as a pointer, because every redraw() replaces it and
    // m_pad then refers to the new one.
    attachKeyboard(this, [self]() -> TrevkoKeyPadBase * { return self ? self->m_pad.data() : nullptr; },
                   [self] {
                       if (self) self->submit();
                   });
}

// An index outside the rows is ignored and the current choice stays. The redraw moves the
// highlight and loads the new row's count into the keypad.
void DenominationDialog::select(int index)
{
    if (index < 0 || index >= int(m_rows.size())) return;
    m_selected = index;
    redraw();
}

void DenominationDialog::keyChanged(const QString &t)
{
    // No row to count: the keypad has nothing to change.
    if (m_selected < 0 || m_selected >= int(m_rows.size())) return;
    dayClose::applyCount(m_rows[size_t(m_selected)], t);
    redraw();
}

void DenominationDialog::submit()
{
    QVariantMap result;
    result.insert(QStringLiteral("list"), rec::dump(m_rows));
    result.insert(QStringLiteral("total"), m_total);
    trevkoNav::closeDialog(this, QVariant(result));
}

void DenominationDialog::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    const QSize s = trevko::screenSize(this);
    // Only a flip between portrait and landscape needs new widgets; the layouts absorb other
    // changes. Going from 800x1280 to 1280x800 redraws, going from 1280x800 to 1366x768 does not.
    if ((s.width() <= s.height()) != m_portrait) redraw();
}

void DenominationDialog::redraw()
{
    // Widgets go by deleteLater() because redraw() can be running inside a handler of one of them,
    // such as a tapped line or the keypad. takeAt() hands over the layout item, so that is deleted
    // directly.
    while (QLayoutItem *it = m_root->takeAt(0)) {
        if (QWidget *w = it->widget()) w->deleteLater();
        delete it;
    }
    const QSize s = trevko::screenSize(this);
    m_portrait = s.width() <= s.height();
    // The currency is fetched on the first call and kept for later redraws. The stored setting
    // gets a space appended, the provider's text is used as it is.
    if (!m_started) {
        m_currency = PlaceOrderProvider::current() ? PlaceOrderProvider::current()->currency
                                                   : KeyConst::retriveString(QStringLiteral("currency")) + QLatin1Char(' ');
        m_started = true;
    }
    // Must come before footerUI(), which prints m_total.
    m_total = dayClose::denominationTotal(m_rows);

    QPointer<DenominationDialog> self(this);
    m_root->addWidget(trevkoAppBar::trevkoAP(tk("count_till"), this, nullptr, [self] {
        if (self) trevkoNav::closeDialog(self);
    }));
    auto *body = new QWidget(this);
    // The cast to the shared base is needed because the two layout pointers have no common type in
    // a conditional expression. Portrait stacks list and keypad, landscape sets them side by side.
    auto *box = m_portrait ? static_cast<QBoxLayout *>(new QVBoxLayout(body)) : new QHBoxLayout(body);
    box->setContentsMargins(10, 10, 10, 10);
    box->setSpacing(10);
    box->addWidget(listUI(), 1);
    // The old keypad's text goes with it, so the new one starts from the selected row's count. The
    // size test covers an empty array, where m_selected is 0 but there is no row 0.
    const QString count = m_selected < int(m_rows.size()) ? member(m_rows[size_t(m_selected)], "count") : QString();
    auto *pad = new TrevkoKeyPad1([self](const QString &t) {
        if (self) self->keyChanged(t);
    }, count, true, std::nullopt, body);
    pad->setObjectName(QStringLiteral("denominationPad"));
    m_pad = pad;
    box->addWidget(pad, 1);
    m_root->addWidget(body, 1);
    m_root->addWidget(footerUI());
}

QWidget *DenominationDialog::listUI()
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *head = new QWidget(page);
    auto *hh = new QHBoxLayout(head);
    hh->setContentsMargins(8, 6, 8, 6);
    // The stretches 2, 1, 1 and the side margins of 8 are repeated in each row below, which keeps
    // the columns under their heads; change both together.
    hh->addWidget(text(tk("denominations"), "headDenomination", head, QStringLiteral("font-weight:700;")), 2);
    auto *hc = text(tk("count"), "headCount", head, QStringLiteral("font-weight:700;"));
    hc->setAlignment(Qt::AlignCenter);
    hh->addWidget(hc, 1);
    auto *ht = text(tk("txt_total"), "headTotal", head, QStringLiteral("font-weight:700;"));
    ht->setAlignment(Qt::AlignCenter);
    hh->addWidget(ht, 1);
    col->addWidget(head);
    auto *div = new QFrame(page);
    div->setFrameShape(QFrame::HLine);
    col->addWidget(div);
    PrintFormat fmt(this);
    QPointer<DenominationDialog> self(this);
    const trevko::ThemeColors &t = trevko::theme();
    // The chosen row: the divider grey under dark text; the dark theme's divider is a light grey,
    // so under its white text a faint white instead.
    const QColor chosen = t.dark ? trevko::withOpacity(t.onSurface, 0.16) : t.divider;
    // The count boxes take the theme's surface: white under the dark theme's white text could not be read.
    const QString boxStyle =
        QStringLiteral("border:1px solid #c8c8c8; border-radius:4px; padding:4px; background:%1;").arg(trevko::css(t.surface));
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const Json &r = m_rows[size_t(i)];
        auto *line = new DenominationLine(i, [self](int k) {
            if (self) self->select(k);
        }, page);
        line->setObjectName(QStringLiteral("denomination%1").arg(i));
        if (i == m_selected)
            line->setStyleSheet(QStringLiteral("#%1 { background:%2; }")
                                    .arg(line->objectName(), trevko::css(chosen)));
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(8, 6, 8, 6);
        h->addWidget(text(member(r, "key"), "denominationKey", line, QStringLiteral("font-size:16px;")), 2);
        auto *c = text(member(r, "count"), "denominationCount", line, boxStyle);
        c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(c, 1);
        // A missing or null total is shown as 0. Text that parses as a number goes through
        // numberText() first; other text reaches setFormat() unchanged instead of turning into 0.
        const QString total = r.contains("total") && !r["total"].is_null() ? member(r, "total") : QStringLiteral("0");
        bool ok = false;
        const double tv = total.toDouble(&ok);
        auto *tl = text(m_currency + fmt.setFormat(ok ? rec::numberText(tv) : total), "denominationTotal", line, boxStyle);
        tl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(tl, 1);
        col->addWidget(line);
    }
    col->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

QWidget *DenominationDialog::footerUI()
{
    auto *f = new QFrame(this);
    f->setObjectName(QStringLiteral("denominationFooter"));
    // On the theme's surface, under the theme's text.
    f->setStyleSheet(QStringLiteral("#denominationFooter { background:%1; border-top:1px solid %2; }")
                         .arg(trevko::css(trevko::theme().surface), trevko::css(trevko::theme().divider)));
    auto *h = new QHBoxLayout(f);
    h->setContentsMargins(12, 8, 12, 8);
    PrintFormat fmt(this);
    const QString formatted = fmt.setFormat(rec::numberText(m_total));
    // In portrait one label takes the spare width and the button keeps its own. In landscape label
    // and sum share one half, and the button fills the other through its stretch of 1.
    if (m_portrait) {
        h->addWidget(text(QStringLiteral("Total ") + m_currency + formatted, "denominationSum", f,
                          QStringLiteral("font-weight:800; font-size:17px;")), 1);
    } else {
        auto *half = new QWidget(f);
        auto *hh = new QHBoxLayout(half);
        hh->setContentsMargins(0, 0, 0, 0);
        hh->addWidget(text(tk("txt_total"), "denominationSumLabel", half, QStringLiteral("font-weight:700; font-size:17px;")));
        auto *v = text(formatted, "denominationSum", half, QStringLiteral("font-weight:800; font-size:17px;"));
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        hh->addWidget(v, 1);
        h->addWidget(half, 1);
    }
    auto *submit = new QPushButton(tk("btn_submit"), f);
    submit->setObjectName(QStringLiteral("denominationSubmit"));
    submit->setMinimumHeight(44);
    submit->setStyleSheet(QStringLiteral("QPushButton { color:white; background:%1; border:none; border-radius:8px;"
                                         " font-weight:700; padding:0 24px; }")
                              .arg(trevko::css(trevko::baseColor())));
    QPointer<DenominationDialog> self(this);
    connect(submit, &QPushButton::clicked, this, [self] {
        if (self) self->submit();
    });
    h->addWidget(submit, m_portrait ? 0 : 1);
    return f;
}
