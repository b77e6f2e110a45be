/*
 * Lets the cashier spread a limited number of free units over the items an offer allows, then
 * passes each choice to a callback and closes. The dialog opens without rows; load() runs shortly
 * after, reads the limit and the candidates, and redraw() builds one row with a stepper per
 * candidate. plus() and minus() keep the chosen ids, quantities and total in step and draw again
 * after a change. save() starts a callback per chosen item and waits for them before it closes.
 * Callers reach the dialog through the opener installed at the end.
 */
#include "ui/placeorder/offer_item_dialog.h"

#include "apis/api_response.h"
#include "database/db_dishes.h"
#include "helper/app_localizations.h"
#include "helper/color_helper.h"
#include "flows/item_punch_helper.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_qty.h"
#include "ui/placeorder/entry_dialog_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

OfferItemDialog::OfferItemDialog(Json offerMatch, punchdialogs::FreeItemCallback onItem, QWidget *parent)
    : QWidget(parent), m_match(std::move(offerMatch)), m_onItem(std::move(onItem))
{
    // Its own panel: the billing screen's tiles must not show behind the title and list.
    entrydlg::setSurface(this, QStringLiteral("OfferItemDialog"), 10);
    auto *lay = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel(QStringLiteral("%"), this);
    icon->setObjectName(QStringLiteral("offerIcon"));
    icon->setStyleSheet(QStringLiteral("font-weight:bold; color:%1;").arg(ColorHelper::BLUE1().name()));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setStyleSheet(QStringLiteral("font-weight:bold;"));
    head->addWidget(icon);
    head->addWidget(m_title, 1);
    lay->addLayout(head);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(420);
    m_rows = new QWidget(scroll);
    m_rowsLayout = new QVBoxLayout(m_rows);
    // This stretch stays the last item for good: it pushes the rows to the top, and redraw() stops
    // clearing when it alone is left.
    m_rowsLayout->addStretch(1);
    scroll->setWidget(m_rows);
    lay->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    auto *close = new TrevkoGRAYButton(tr(QStringLiteral("txt_close")), [this] { closeWithout(); });
    close->setObjectName(QStringLiteral("close"));
    auto *saveBtn = new TrevkoButton(tr(QStringLiteral("txt_save")), [this] { save(); });
    saveBtn->setObjectName(QStringLiteral("save"));
    buttons->addWidget(close, 1);
    buttons->addWidget(saveBtn, 1);
    lay->addLayout(buttons);

    // Can be set before load(), as the text comes from the offer record and not from m_limit.
    m_title->setText(titleText());
    QPointer<OfferItemDialog> guard(this);
    // Reading the candidates waits until the event loop runs. The m_loaded test avoids a second
    // read when load() has already been called directly.
    QTimer::singleShot(10, this, [guard] {
        if (guard && !guard->m_loaded) guard->load();
    });
}

// Gives back the key itself while the translations are not set up, so texts are never blank for
// that reason.
QString OfferItemDialog::tr(const QString &key) const
{
    if (!AppLocalizations::isInitialized()) return key;
    return AppLocalizations::of(this).translate(key);
}

QString OfferItemDialog::titleText() const
{
    QString allow = tr(QStringLiteral("allow_items"));
    const int at = allow.indexOf(QStringLiteral("{{no}}"));
    // 6 is the length of the placeholder "{{no}}". With a free_item_qty of 2, "up to {{no}}"
    // becomes "up to 2"; a translation without the placeholder is used unchanged.
    if (at >= 0) allow.replace(at, 6, rec::textFormOr(m_match, "free_item_qty", QString()));
    return tr(QStringLiteral("select_items")) + QStringLiteral(" (") + allow + QStringLiteral(")");
}

void OfferItemDialog::load()
{
    // Without a usable number the limit is 0, and plus() then answers each tap with the message.
    m_limit = int(rec::wholeNumber(m_match, "free_item_qty", true).value_or(0));
    const QString ids = rec::textFormOr(m_match, "free_item_id", QString());
    const QString orderType = ItemPunchHelper::currentOrderType();
    m_candidates = DBDishes::getItemList(this, ids, orderType.isEmpty() ? std::nullopt : std::optional<QString>(orderType));
    m_loaded = true;
    redraw();
}

QString OfferItemDialog::quantityOf(const QString &dishid) const
{
    const int i = m_ids.indexOf(dishid);
    return i < 0 ? QStringLiteral("0") : m_qty.at(i);
}

// m_ids and m_qty run in parallel and m_total is the sum of the quantities. With a limit of 3,
// tapping A, A, B gives ids A and B, quantities 2 and 1, and a total of 3; a fourth tap only shows
// the message.
void OfferItemDialog::plus(const QString &dishid)
{
    const int i = m_ids.indexOf(dishid);
    const int n = i < 0 ? 0 : m_qty.at(i).toInt();
    // n is 0 when the tapped item does not hold the unit, so the choice moves: with A chosen, a
    // tap on B leaves B alone. Another tap on the chosen item has n 1 and falls through to the
    // message.
    if (n == 0 && m_limit == 1) {
        // With one free unit the rows act as radio buttons.
        m_chosen.clear();
        m_ids.clear();
        m_qty.clear();
        for (const DishPojo &d : m_candidates) {
            if (d.dishid.value_or(QString()) == dishid) {
                m_chosen.push_back(d);
                break;
            }
        }
        m_ids << dishid;
        m_qty << QStringLiteral("1");
        m_total = 1;
    } else if (m_total < m_limit) {
        ++m_total;
        if (i >= 0) {
            m_qty[i] = QString::number(n + 1);
        } else {
            for (const DishPojo &d : m_candidates) {
                if (d.dishid.value_or(QString()) == dishid) {
                    m_chosen.push_back(d);
                    break;
                }
            }
            m_ids << dishid;
            m_qty << QStringLiteral("1");
        }
    } else {
        QString msg = tr(QStringLiteral("item_select_error_msg"));
        const int at = msg.indexOf(QStringLiteral("{{no}}"));
        if (at >= 0) msg.replace(at, 6, QString::number(m_limit));
        ApiResponse().showMsg(this, msg);
    }
    redraw();
}

void OfferItemDialog::minus(const QString &dishid)
{
    const int i = m_ids.indexOf(dishid);
    // An item that was not chosen leaves before m_total is lowered, so the total cannot drop below
    // the sum of the quantities.
    if (i < 0) return;
    const int n = m_qty.at(i).toInt();
    --m_total;
    // The last unit removes the entry altogether, so an id in m_ids has a quantity of at least 1
    // and contains() is enough to mark a row.
    if (n <= 1) {
        m_ids.removeAt(i);
        m_qty.removeAt(i);
        // The bound keeps the erase inside m_chosen, which gains an entry only when the id is
        // found among the candidates.
        if (size_t(i) < m_chosen.size()) m_chosen.erase(m_chosen.begin() + i);
    } else {
        m_qty[i] = QString::number(n - 1);
    }
    redraw();
}

void OfferItemDialog::redraw()
{
    m_title->setText(titleText());
    while (m_rowsLayout->count() > 1) {
        QLayoutItem *item = m_rowsLayout->takeAt(0);
        if (QWidget *w = item->widget()) {
            // Out of the tree at once (a finder sees only the new ones); freed
            // later, as the old control may be the one being tapped.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    int at = 0;
    for (const DishPojo &d : m_candidates) {
        const QString id = d.dishid.value_or(QString());
        auto *row = new QWidget(m_rows);
        row->setObjectName(QStringLiteral("row_") + id);
        auto *h = new QHBoxLayout(row);
        auto *name = new QLabel(d.dishname.value_or(QString()), row);
        name->setObjectName(QStringLiteral("name_") + id);
        const bool chosen = m_ids.contains(id);
        name->setProperty("chosen", chosen);
        QString style = QStringLiteral("font-size:18px;");
        if (chosen) style += QStringLiteral(" color:%1;").arg(ColorHelper::BLUE1().name());
        name->setStyleSheet(style);
        QPointer<OfferItemDialog> guard(this);
        // A tap makes redraw() discard this very stepper, so the lambdas hold their own copies of
        // the guard and the id.
        auto *qty = new TrevkoQty(
            quantityOf(id), [guard, id] { if (guard) guard->plus(id); }, [guard, id] { if (guard) guard->minus(id); },
            row);
        qty->setObjectName(QStringLiteral("qty_") + id);
        h->addWidget(name, 1);
        h->addWidget(qty);
        // The running index places each row after the earlier ones and before the stretch.
        m_rowsLayout->insertWidget(at++, row);
    }
}

void OfferItemDialog::closeWithout() { trevkoNav::closeDialog(this, std::nullopt); }

QCoro::Task<void> OfferItemDialog::save()
{
    // A second tap while the callbacks run must not hand the items over twice.
    if (m_saving) co_return;
    m_saving = true;
    QPointer<OfferItemDialog> guard(this);
    std::vector<QCoro::Task<void>> running;
    // Copies, because the dialog may change or be closed while the callbacks run.
    const QStringList ids = m_ids;
    const QStringList qty = m_qty;
    const Json match = m_match;
    punchdialogs::FreeItemCallback cb = m_onItem;
    if (cb) {
        // QCoro tasks start when called, so all callbacks are under way before the first is
        // awaited. With nothing chosen there are none, and the dialog still closes with "added".
        for (int i = 0; i < ids.size(); ++i) running.push_back(cb(ids.at(i), match, qty.at(i).toInt()));
    }
    for (QCoro::Task<void> &t : running) co_await std::move(t);
    // If the dialog was closed during the wait, there is no flag left to reset and nothing to
    // close.
    if (!guard) co_return;
    guard->m_saving = false;
    trevkoNav::closeDialog(guard.data(), QVariant(QStringLiteral("added")));
}

QCoro::Task<DialogResult> OfferItemDialog::open(QWidget *context, punchdialogs::FreeItemPickerArgs args)
{
    auto *dialog = new OfferItemDialog(std::move(args.offerMatch), std::move(args.onItem));
    DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog, true);
    co_return r;
}

namespace {
// The constant exists for its initialiser, which installs the opener during static initialisation.
const bool g_installed = punchdialogs::install([](punchdialogs::Openers &o) { o.freeItemPicker = &OfferItemDialog::open; });
} // namespace
