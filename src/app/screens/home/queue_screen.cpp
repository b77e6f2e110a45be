/*
 * Lists the parked rows and hands a chosen one back to whoever opened the page. The constructor
 * builds the bar and the body, the first show event calls load(), and load() fills m_rows and lets
 * redraw() build one tile per row. A tile knows its row only by its index into m_rows, so a change
 * of m_rows must be followed by a redraw. takeBack() ends the screen with the row as its result,
 * while deleteRow() asks first and then goes through load() again.
 */
#include "screens/home/queue_screen.h"
#include "model/bounded_json.h"

#include "database/db_queue.h"
#include "database/key_const.h"
#include "provider/place_order_provider.h"
#include "rules/print_format.h"
#include "helper/app_const.h"
#include "ui/common/routegenerator.h"
#include "ui/alertDialog/delete_alert.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a whole row act as one button. The tap counts on release and only inside the frame, so a
// press dragged off the row does nothing.
class RowTap : public QFrame {
public:
    explicit RowTap(std::function<void()> onTap) : m_onTap(std::move(onTap)) { setCursor(Qt::PointingHandCursor); }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// Exists only for its initialiser, which registers the screen by name during static
// initialisation; the value itself carries no meaning.
const bool registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("QueueScreen"),
                                   [](const RouteTarget &) { return std::make_unique<QueueScreen>(); });
    return true;
}();

} // namespace

QueueScreen::QueueScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QueueScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("queueAppBar"));
    bar->setStyleSheet(QStringLiteral("background:%1;").arg(trevko::baseColor().name()));
    auto *h = new QHBoxLayout(bar);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("queueBack"));
    back->setIcon(trevko::icon(QStringLiteral("arrow_back"), 22, Qt::white));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] { trevkoNav::pop(this); });
    h->addWidget(back);
    auto *title = new QLabel(trevko::tr(QStringLiteral("item_queue")), bar);
    title->setObjectName(QStringLiteral("queueTitle"));
    title->setStyleSheet(QStringLiteral("color:white;font-size:18px;"));
    h->addWidget(title, 1);
    col->addWidget(bar);
    m_body = new QVBoxLayout;
    col->addLayout(m_body, 1);
    redraw();
}

void QueueScreen::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Show events come again when the page is hidden and shown; only the first one loads.
    if (m_started) return;
    m_started = true;
    load();
}

QString QueueScreen::itemsText(const RowMap &row)
{
    // Text that doesn't parse to an array gives an empty string. The checks in the loop keep their
    // order because operator[] on a const value needs an object that has the key.
    // [{"dishname":"Tea"},{"qty":2},{"dishname":"Bun"}] gives "Tea, Bun".
    const Json data = rec::parseBoundedOrDiscarded(rec::colTextForm(row, "queuedata").toStdString());
    if (!data.is_array()) return QString();
    QStringList names;
    for (const Json &el : data) {
        // Only lines with a name text are shown; anything else is skipped.
        if (el.is_object() && el.contains("dishname") && el["dishname"].is_string())
            names << QString::fromStdString(el["dishname"].get<std::string>());
    }
    return names.join(QStringLiteral(", "));
}

QString QueueScreen::amountText(const RowMap &row) const
{
    // A row held before amounts were kept has none (NULL, or no column).
    const QString amount = rec::colTextFormIfPresent(row, "queueamount").value_or(QString());
    if (amount == QLatin1String("null")) return QString();
    if (amount.isEmpty()) return QString();
    const PlaceOrderProvider *p = PlaceOrderProvider::current();
    // The provider's currency is used as it stands; the stored one gets a space added, so a stored
    // "Rs" becomes "Rs " in front of the amount.
    const QString currency = p ? p->currency : KeyConst::retriveString(QStringLiteral("currency")) + QLatin1Char(' ');
    return currency + PrintFormat(const_cast<QueueScreen *>(this)).setFormat(amount);
}

QVariantMap QueueScreen::toResult(const RowMap &row)
{
    QVariantMap m;
    for (const auto &[key, value] : row.columns()) {
        QVariant v;
        if (const auto *i = std::get_if<int64_t>(&value)) v = qlonglong(*i);
        else if (const auto *d = std::get_if<double>(&value)) v = *d;
        else if (const auto *t = std::get_if<QString>(&value)) v = *t;
        // A value that is no integer, real or text leaves v invalid, but its key is still
        // inserted, so no column goes missing from the result.
        m.insert(key, v);
    }
    return m;
}

void QueueScreen::load()
{
    std::vector<RowMap> rows;
    // Purging first keeps expired carts out of the list read next. If either call throws, rows
    // stays empty and the page shows the no-data text instead of staying at the loading text.
    try {
        DBQueue::deleteQueue();
        rows = DBQueue::getOrders();
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("parked carts unreadable: ") + QString::fromUtf8(e.what()));
    }
    m_rows = std::move(rows);
    redraw();
}

QCoro::Task<void> QueueScreen::takeBack(int index)
{
    if (!m_rows || index < 0 || index >= int(m_rows->size())) co_return;
    const RowMap row = (*m_rows)[size_t(index)];
    // The row leaves the table before the page closes, so the caller receives a cart that is no
    // longer parked.
    DBQueue::deleteById(rec::colTextForm(row, "id"));
    trevkoNav::pop(this, QVariant(toResult(row)));
    co_return;
}

QCoro::Task<void> QueueScreen::deleteRow(int index)
{
    if (!m_rows || index < 0 || index >= int(m_rows->size())) co_return;
    QPointer<QueueScreen> self(this);
    // Read before the question, because the list may be reloaded while the dialog is open and the
    // index could then mean another row.
    const QString id = rec::colTextForm((*m_rows)[size_t(index)], "id");
    auto *ask = new DeleteAlert(trevko::tr(QStringLiteral("delete_alert")),
                                trevko::tr(QStringLiteral("are_you_sure_to_delete")));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, ask);
    // The page may be gone by the time the dialog answers, so self is tested first. No result, or
    // an answer other than "yes", keeps the row.
    if (!self || !r || r->toString() != QLatin1String("yes")) co_return;
    DBQueue::deleteById(id);
    // Reloading renumbers the tiles: with row 1 of 0, 1, 2 deleted, the old row 2 gets index 1.
    load();
}

void QueueScreen::redraw()
{
    // The old content disappears at once but is deleted only from the event loop, since a handler
    // of one of its own widgets may still be running.
    if (m_content) {
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    QWidget *content = nullptr;
    if (!m_rows || m_rows->empty()) {
        // Unset rows mean not loaded yet; an empty vector means loaded with nothing to show.
        auto *l = new QLabel(trevko::tr(m_rows ? QStringLiteral("txt_no_data") : QStringLiteral("loading_data")), this);
        l->setObjectName(QStringLiteral("queueMessage"));
        l->setAlignment(Qt::AlignCenter);
        content = l;
    } else {
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("queueList"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *inner = new QWidget;
        auto *rows = new QVBoxLayout(inner);
        rows->setSpacing(0);
        for (size_t i = 0; i < m_rows->size(); ++i) {
            const RowMap &row = (*m_rows)[i];
            const int index = int(i);
            QPointer<QueueScreen> self(this);
            auto *tile = new RowTap([self, index] {
                if (self) (void)self->takeBack(index);
            });
            tile->setObjectName(QStringLiteral("queueRow%1").arg(index));
            auto *h = new QHBoxLayout(tile);
            auto *del = new QToolButton(tile);
            del->setObjectName(QStringLiteral("queueDelete"));
            del->setIcon(trevko::icon(QStringLiteral("delete"), 22, Qt::red));
            del->setAutoRaise(true);
            connect(del, &QToolButton::clicked, this, [self, index] {
                if (self) (void)self->deleteRow(index);
            });
            h->addWidget(del);
            auto *items = new QLabel(itemsText(row), tile);
            items->setObjectName(QStringLiteral("queueItems"));
            items->setWordWrap(true);
            h->addWidget(items, 1);
            auto *amount = new QLabel(amountText(row), tile);
            amount->setObjectName(QStringLiteral("queueAmount"));
            amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            h->addWidget(amount);
            auto *time = new QLabel(rec::colTextForm(row, "queuetime"), tile);
            time->setObjectName(QStringLiteral("queueTime"));
            time->setAlignment(Qt::AlignCenter);
            h->addWidget(time, 1);
            rows->addWidget(tile);
            auto *div = new QFrame(inner);
            div->setFrameShape(QFrame::HLine);
            rows->addWidget(div);
        }
        rows->addStretch(1);
        // Set once its layout is in place, as QScrollArea needs it; from here on the scroll area
        // owns inner, which was made without a parent.
        scroll->setWidget(inner);
        content = scroll;
    }
    m_content = content;
    m_body->addWidget(content, 1);
}
