/*
 * Shows the outlets of the signed-in brand as tappable rows. Shortly after construction fetch()
 * loads them, stores them in m_outlets and has redraw() rebuild the rows. Each row remembers its
 * index in that vector, so vector and rows must change together. A tap opens the password dialog
 * for that outlet, and leaving the page clears the stored brand.
 */
#include "screens/login/outlet_list.h"

#include "apis/authentication_api.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "database/key_const.h"
#include "ui/common/routegenerator.h"
#include "screens/login/outlet_login.h"
#include "screens/login/signin_flow.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"
#include "ui/common/tap_frame.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

void OutletList::registerRoute()
{
    // The route takes no arguments; the list is always fetched by the page itself.
    RouteGenerator::registerScreen(QStringLiteral("OutletList"),
                                   [](const RouteTarget &) { return std::unique_ptr<QWidget>(new OutletList); });
}

namespace {
// Registers the route during static initialisation; the constant exists for that side effect.
const bool g_registered = (OutletList::registerRoute(), true);

// One outlet: name, user name and address, tappable.
class OutletRow : public TapFrame {
public:
    OutletRow(const RestaurantPojo &r, std::function<void()> tap, QWidget *parent) : TapFrame(std::move(tap), parent)
    {
        setObjectName(QStringLiteral("outletRow"));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(16, 10, 16, 10);
        const QString fg = trevko::css(trevko::theme().onSurface);
        // Name, user name and address are optional in the record. A missing one gives an empty
        // label, so all three labels exist in every row.
        auto *name = new QLabel(r.name.value_or(QString()), this);
        name->setObjectName(QStringLiteral("name"));
        name->setStyleSheet(QStringLiteral("font-size: 18pt; color: %1;").arg(fg));
        auto *user = new QLabel(r.username.value_or(QString()), this);
        user->setObjectName(QStringLiteral("username"));
        user->setStyleSheet(QStringLiteral("color: %1;").arg(fg));
        auto *addr = new QLabel(r.address.value_or(QString()), this);
        addr->setObjectName(QStringLiteral("address"));
        addr->setWordWrap(true);
        addr->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(trevko::theme().hint)));
        col->addWidget(name);
        col->addWidget(user);
        col->addWidget(addr);
    }
};

} // namespace

// Builds the bar and an empty scrolling list, then schedules the first fetch.
OutletList::OutletList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OutletList"));
    trevko::pageBackground(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setFixedHeight(56);
    bar->setStyleSheet(QStringLiteral("#appBar { background: %1; }").arg(signIn::appBarColour()));
    auto *barRow = new QHBoxLayout(bar);
    auto *backBtn = new QToolButton(bar);
    backBtn->setObjectName(QStringLiteral("back"));
    backBtn->setAutoRaise(true);
    backBtn->setIcon(trevko::icon(QStringLiteral("arrow_back"), 22, Qt::white));
    connect(backBtn, &QToolButton::clicked, this, [this] { back(); });
    barRow->addWidget(backBtn);
    auto *title = new QLabel(QStringLiteral("VelnaPOS Retail"), bar);
    title->setObjectName(QStringLiteral("title"));
    title->setStyleSheet(QStringLiteral("color: white; font-size: 16pt; font-weight: 600;"));
    barRow->addWidget(title, 1);
    outer->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("outletListBody"));
    body->setStyleSheet(QStringLiteral("#outletListBody { background: transparent; }"));
    m_rows = new QVBoxLayout(body);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // This stretch keeps the rows at the top and must stay the last item: redraw() stops clearing
    // when one item is left and inserts the rows before it.
    m_rows->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // The first fetch starts just after the screen is built.
    [](QPointer<OutletList> self) -> QCoro::Task<void> {
        // The page comes in as a parameter because captures of a temporary lambda would not
        // survive this wait. It is null here if the page was closed in the meantime.
        co_await Clock::current().delay(std::chrono::milliseconds(10));
        if (self) co_await self->fetch();
    }(this);
}

// Loads the outlets and redraws. An empty result changes nothing: earlier rows stay and
// `listChanged` is not emitted.
QCoro::Task<void> OutletList::fetch()
{
    QPointer<OutletList> self(this);
    std::vector<RestaurantPojo> list = co_await authenticationAPI::getRestList(this);
    if (!self || list.empty()) co_return;
    m_outlets = std::move(list);
    redraw();
}

// Each outlet takes two places, its row and a divider. Three outlets make six widgets plus the
// stretch, seven items, so the next clearing loop runs six times and leaves the stretch.
void OutletList::redraw()
{
    while (m_rows->count() > 1) {
        // takeAt() hands over the layout item but not the widget in it, so the two are deleted
        // separately. The widget is detached to vanish at once and deleted later, in case one of
        // its own events is still running.
        QLayoutItem *it = m_rows->takeAt(0);
        if (QWidget *w = it->widget()) {
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete it;
    }
    int at = 0;
    for (size_t i = 0; i < m_outlets.size(); ++i) {
        const int row = int(i);
        auto *r = new OutletRow(m_outlets[i], [this, row] { openOutlet(row); }, m_rows->parentWidget());
        // Outlet i lands at position 2i and its divider at 2i + 1, so the second outlet takes
        // places 2 and 3.
        m_rows->insertWidget(at++, r);
        auto *div = new QFrame(m_rows->parentWidget());
        div->setFrameShape(QFrame::HLine);
        div->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(trevko::theme().divider)));
        m_rows->insertWidget(at++, div);
    }
    emit listChanged();
}

// Being public, it can be called with any number, so a row outside the list is ignored. The dialog
// gets its own copy of the outlet and is not affected by a later fetch.
void OutletList::openOutlet(int row)
{
    if (row < 0 || row >= int(m_outlets.size())) return;
    // The list does not wait for the dialog's answer.
    trevkoAlert::openAlertDialog(this, new OutletLogin(m_outlets[size_t(row)]));
}

// The brand is cleared before navigating, so the screen that follows no longer finds it in the
// settings.
void OutletList::back()
{
    KeyConst::saveString(QStringLiteral("brand_id"), QString());
    KeyConst::saveString(QStringLiteral("brandname"), QString());
    // With nothing below (the usual case) leaving the list means the sign-in.
    if (!trevkoNav::pop(this)) signIn::replaceAll(QStringLiteral("Login"));
}
