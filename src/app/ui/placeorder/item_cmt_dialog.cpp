/*
 * Shows one tappable row per comment and keeps the ticks in the list it was given, not in the
 * widgets. A tap runs toggle(), which flips the record and rebuilds the rows through redraw(), so
 * the drawing follows the list. Submit packs the list and its joined texts with result();
 * openComments() waits for that map and turns it back into an ItemCommentResult. The dialog keeps
 * a plain pointer to the list, so the list must outlive it.
 */
#include "ui/placeorder/item_cmt_dialog.h"

#include "flows/punch_dialogs.h"
#include "ui/common/base_text.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/entry_dialog_helpers.h"
#include "ui/common/tap_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString val(const OptText &t) { return t.value_or(QString()); }

// Clears widgets that sit directly in the layout, which is how redraw() adds its rows.
// deleteLater() is needed because toggle() gets here from inside the tap handler of a row that is
// being removed.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *it = layout->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            w->hide();
            w->setObjectName(QString());
            w->deleteLater();
        }
        delete it;
    }
}

} // namespace

ItemCmtDialog::ItemCmtDialog(std::vector<ItemCmtPojo> *comments, QWidget *parent)
    : QWidget(parent), m_comments(comments)
{
    entrydlg::setSurface(this, QStringLiteral("ItemCmtDialog"), 8);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 10);
    col->addWidget(trevkoAppBar::trevkoAP1(trevko::tr(QStringLiteral("select_comment")), this, nullptr,
                                           [this] { trevkoNav::closeDialog(this); }));
    const auto [scroll, body, bodyCol] = entrydlg::scrolledBody(this);
    m_body = body;
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(4);
    bodyCol->addLayout(m_rows);
    auto *submit = new TrevkoButton(trevko::tr(QStringLiteral("btn_submit")).toUpper(),
                                    [this] { trevkoNav::closeDialog(this, QVariant(result())); }, m_body);
    submit->setObjectName(QStringLiteral("submit"));
    bodyCol->addWidget(submit);
    bodyCol->addStretch(1);
    scroll->setWidget(m_body);
    col->addWidget(scroll, 1);
    redraw();
}

void ItemCmtDialog::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // At least 40 % of the window's width.
    const int w = int(trevko::screenSize(this).width() / 2.5);
    m_body->setMinimumWidth(w);
    // A width of 1000 gives the body at least 400 and the dialog at least 420.
    setMinimumWidth(w + 20);
}

// With "A" and "C" ticked and "B" not, the result is "A,C". A ticked comment without a text still
// takes its place, as an empty piece between the commas.
QString ItemCmtDialog::selectedText(const std::vector<ItemCmtPojo> &comments)
{
    QStringList out;
    for (const ItemCmtPojo &c : comments)
        if (c.isSelected) out << val(c.comment);
    return out.join(QLatin1Char(','));
}

void ItemCmtDialog::toggle(size_t index)
{
    if (!m_comments || index >= m_comments->size()) return;
    (*m_comments)[index].isSelected = !(*m_comments)[index].isSelected;
    redraw();
}

QVariantMap ItemCmtDialog::result() const
{
    QVariantMap m;
    // Works on a copy, so ticks made later do not change a result already handed out. Without a
    // list the map holds an empty list and "".
    const std::vector<ItemCmtPojo> list = m_comments ? *m_comments : std::vector<ItemCmtPojo>{};
    m.insert(QStringLiteral("list"), QVariant::fromValue(list));
    m.insert(QStringLiteral("selcmt"), selectedText(list));
    return m;
}

void ItemCmtDialog::redraw()
{
    clearLayout(m_rows);
    if (!m_comments) return;
    // The ticked comment's blue, on the theme's own background.
    const QColor blue = trevko::baseText();
    for (size_t i = 0; i < m_comments->size(); ++i) {
        const ItemCmtPojo &c = (*m_comments)[i];
        // The row remembers its index, not a pointer to the record; toggle() checks the index
        // against the list again at the tap.
        auto *row = new TapFrame([this, i] { toggle(i); }, m_body);
        row->setObjectName(QStringLiteral("comment%1").arg(i));
        row->setProperty("ticked", c.isSelected);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(6, 8, 6, 8);
        auto *text = new QLabel(val(c.comment), row);
        text->setObjectName(QStringLiteral("text"));
        text->setFont(trevko::font(18));
        text->setStyleSheet(QStringLiteral("color: %1;").arg(
            trevko::css(c.isSelected ? blue : trevko::theme().onSurface)));
        line->addWidget(text, 1);
        if (c.isSelected) {
            auto *mark = new QLabel(row);
            mark->setObjectName(QStringLiteral("mark"));
            mark->setPixmap(trevko::iconPixmap(QStringLiteral("check"), 22, blue));
            line->addWidget(mark);
        }
        m_rows->addWidget(row);
    }
}

namespace {

QCoro::Task<std::optional<punchdialogs::ItemCommentResult>> openComments(QWidget *ctx,
                                                                          punchdialogs::ItemCommentArgs args)
{
    // The dialog ticks this list in place; it lives until the dialog closes.
    auto list = std::make_shared<std::vector<ItemCmtPojo>>(std::move(args.comments));
    auto *dlg = new ItemCmtDialog(list.get());
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, dlg);
    const std::optional<QVariantMap> m = punchdialogs::asMap(r);
    // Closing without submitting brings no map. The ticks made until then go with this coroutine's
    // own list.
    if (!m) co_return std::nullopt;
    punchdialogs::ItemCommentResult out;
    out.list = m->value(QStringLiteral("list")).value<std::vector<ItemCmtPojo>>();
    out.selcmt = m->value(QStringLiteral("selcmt")).toString();
    co_return out;
}

// Initialising this constant hooks openComments() into the openers at program start, before a flow
// can ask for the dialog.
const bool registered = punchdialogs::install([](punchdialogs::Openers &o) { o.itemComment = openComments; });

} // namespace
