/*
 * Drives the load-and-draw cycle of a list screen: a queued start draws the busy marker, the
 * subclass's request() is awaited, and its reply decides what the body shows. The kept reply and
 * the rows are the only input to the content; redraw() discards the whole body and builds it again
 * from them, so a change to either shows only after a redraw. Loads may overlap, and a ticket
 * taken before the wait lets only the newest store its reply. The coroutines hold a QPointer
 * because the screen may be deleted while they wait.
 */
#include "screens/itemmaster/master_list.h"

#include "apis/api_service.h"
#include "helper/clock.h"
#include "screens/itemmaster/master_widgets.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"

#include <QDebug>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

MasterListScreen::MasterListScreen(Config config, QWidget *parent) : QWidget(parent), m_config(std::move(config))
{
    setObjectName(m_config.objectName);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#%1 { background: %2; }")
                      .arg(m_config.objectName, trevko::css(trevko::theme().pageBg)));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // Queued because request(), rowUI() and addClick() are pure virtual here: the subclass is not
    // yet constructed while this constructor runs.
    QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
}

MasterListScreen::~MasterListScreen() = default;

QCoro::Task<void> MasterListScreen::start()
{
    QPointer<MasterListScreen> self(this);
    if (m_config.firstLoadMs > 0) {
        co_await Clock::current().delay(std::chrono::milliseconds(m_config.firstLoadMs));
        if (!self) co_return;
    }
    redraw();
    co_await getData();
}

QCoro::Task<void> MasterListScreen::getData()
{
    QPointer<MasterListScreen> self(this);
    const int ticket = m_loadTickets.begin();
    if (m_config.clearRows) m_rows = Json::array();
    Json reply;
    try {
        reply = co_await request();
    } catch (const std::exception &e) {
        // A list of the wrong shape counts as a failed load.
        qWarning().noquote() << objectName() << "load failed:" << e.what();
        // This differs from the 101 that redraw() tests for, so a failed load leads to the add
        // button and not to the retry panel.
        reply = Json{{"success", 102}};
    }
    if (!self) co_return;
    // Loads overlap when forms close one after the other: an answer asked
    // before a newer load must not bring back rows the server has changed.
    if (!m_loadTickets.isLatest(ticket)) co_return;
    if (reply.is_array()) {
        // The empty object marks "answered"; an absent reply would keep the busy marker.
        // listArrived() runs before redraw(), so rowUI() can use what it prepares.
        m_reply = Json::object();
        m_rows = reply;
        listArrived(reply);
    } else if (reply.is_object()) {
        m_reply = reply;
    }
    ++m_loads;
    redraw();
    emit loadFinished();
}

void MasterListScreen::retry()
{
    // Dropping the reply is what brings the busy marker back; an ordinary reload keeps it.
    m_reply.reset();
    redraw();
    getData();
}

QCoro::Task<void> MasterListScreen::openForm(QWidget *form, bool reloadOnlyOnTrue)
{
    QPointer<MasterListScreen> self(this);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, form, true);
    if (!self) co_return;
    // The type is tested first because QVariant::toBool() is also true for a text such as "yes".
    const bool saved = r && r->typeId() == QMetaType::Bool && r->toBool();
    if (reloadOnlyOnTrue && !saved) co_return;
    co_await getData();
}

void MasterListScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (masterUi::isPortrait(this) != m_portrait) redraw();
}

void MasterListScreen::redraw()
{
    m_portrait = masterUi::isPortrait(this);
    if (m_body) {
        // deleteLater() and not delete: retry() gets here from a callback of a widget inside this
        // very body.
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("listBody"));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_body = body;
    m_root->addWidget(body, 1);
    if (m_portrait) col->addWidget(masterUi::appBar(this, masterUi::tx(m_config.titleKey)));

    const bool hasRows = m_rows.is_array() && !m_rows.empty();
    masterUi::Panel panel = masterUi::softPanel(body, QStringLiteral("listPanel"), 10, hasRows ? 10 : panelSpacing());
    col->addWidget(panel.scroll, 1);
    if (!m_reply) {
        QWidget *p = TrevkoProgress::CustProgress(panel.frame);
        p->setParent(panel.frame);
        panel.column->addWidget(p);
        return;
    }
    if (api::successCode(*m_reply) == 101) {
        QPointer<MasterListScreen> self(this);
        auto *none = new NoInternetDialog([self] { if (self) self->retry(); }, panel.frame);
        none->setMinimumHeight(260);
        panel.column->addWidget(none);
        return;
    }
    QPointer<MasterListScreen> self(this);
    panel.column->addWidget(masterUi::addRow(masterUi::tx(m_config.addKey), [self] { if (self) self->addClick(); },
                                             panel.frame));
    if (!m_rows.is_array()) return;
    int i = 0;
    for (const Json &row : m_rows) {
        QWidget *w = rowUI(row, i, panel.frame);
        if (w) panel.column->addWidget(w);
        // Counts rows without a widget too, so the index stays the position in m_rows.
        ++i;
    }
}
