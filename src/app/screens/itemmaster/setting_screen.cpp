/*
 * Shows two chips for the decimal count and a save button, and rebuilds the whole body from
 * m_decimalValue and the window's orientation whenever either changes. The first build has no chip
 * selected; start() then fills in the current count and emits loaded(). A tap on a chip changes
 * only m_decimalValue, and save() sends it to the server before storing it locally. Both
 * coroutines check that the page still exists after waiting.
 */
#include "screens/itemmaster/setting_screen.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/waiter_api.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "provider/place_order_provider.h"
#include "screens/itemmaster/master_widgets.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_theme.h"

#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

using masterUi::tx;

namespace {

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("SettingScreen"),
                                   [](const RouteTarget &) { return std::make_unique<SettingScreen>(); });
    return true;
}();

} // namespace

SettingScreen::SettingScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    redraw();
    // Queued, so start() runs from the event loop after the constructor has returned, and the
    // creator has time to connect to loaded().
    QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
}

QCoro::Task<void> SettingScreen::start()
{
    QPointer<SettingScreen> self(this);
    co_await Clock::current().delay(std::chrono::milliseconds(10));
    if (!self) co_return;
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) {
        m_decimalValue = QString::number(p->decimals);
    } else {
        // No billing settings loaded in this window: the stored count itself.
        bool ok = false;
        // Text that is not a whole number gives an empty value, which matches neither chip; " 3 "
        // is trimmed and read as 3.
        const int n = KeyConst::retriveString(QStringLiteral("dval")).trimmed().toInt(&ok);
        m_decimalValue = ok ? QString::number(n) : QString();
    }
    redraw();
    emit loaded();
}

// Nothing is sent or stored here; leaving the page without save() drops the choice.
void SettingScreen::choose(const QString &value)
{
    m_decimalValue = value;
    redraw();
}

QCoro::Task<void> SettingScreen::save()
{
    QPointer<SettingScreen> self(this);
    // The two PIN settings travel in the same call as the decimal count, so their stored values
    // are read and sent along as the texts "true" or "false".
    const QString admin = KeyConst::retriveVal(QStringLiteral("askpin")) ? QStringLiteral("true") : QStringLiteral("false");
    const QString cashier =
        KeyConst::retriveVal(QStringLiteral("cashierPin")) ? QStringLiteral("true") : QStringLiteral("false");
    // Taken before the wait: if "2" is being saved and the user taps the other chip meanwhile, "2"
    // is still what gets stored below.
    const QString value = m_decimalValue;
    const Json reply = co_await cuisineDishAPI::updateDecimalVal(this, value, admin, cashier);
    if (!self) co_return;
    // Any code but 1 ends here, with the local setting untouched and saved() not emitted.
    if (api::successCode(reply) != 1) co_return;
    ApiResponse().showMsg(this, tx("update_success_msg"));
    // Must come before getConfig(), which would otherwise reload with the old count.
    KeyConst::saveString(QStringLiteral("dval"), value);
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) {
        // A failed reload is only logged: the server and the local setting already hold the new
        // count, so saved() is still emitted.
        try {
            co_await p->getConfig();
        } catch (const std::exception &e) {
            qWarning().noquote() << "decimal setting: billing settings not reloaded:" << e.what();
        }
    }
    // Checked again because getConfig() was a second wait in which the page may have gone.
    if (self) emit self->saved();
}

void SettingScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Rebuilds only when the orientation flips; redraw() updates m_portrait, so ordinary resizing
    // costs nothing more.
    if (masterUi::isPortrait(this) != m_portrait) redraw();
}

void SettingScreen::redraw()
{
    m_portrait = masterUi::isPortrait(this);
    // The old body leaves the layout at once but is deleted later, because redraw() can be running
    // inside a click on one of its own chips, and deleting that chip directly would destroy it
    // during its handler.
    if (m_body) {
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    const auto &t = trevko::theme();
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("settingBody"));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_body = body;
    m_root->addWidget(body, 1);
    if (m_portrait) col->addWidget(masterUi::appBar(this, QStringLiteral("VelnaPOS Retail")));

    auto *outer = new QWidget(body);
    auto *outerLay = new QVBoxLayout(outer);
    outerLay->setContentsMargins(10, 10, 10, 10);
    auto *card = new QFrame(outer);
    card->setObjectName(QStringLiteral("decimalCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#decimalCard { background: %1; border: 1px solid %2; border-radius: 8px; }")
                            .arg(trevko::css(t.pageBg), trevko::css(trevko::withOpacity(t.divider, 0.35))));
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(14);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, int(255 * 0.06)));
    card->setGraphicsEffect(shadow);
    auto *c = new QVBoxLayout(card);
    c->setContentsMargins(16, 16, 16, 16);
    c->setSpacing(0);
    c->addWidget(new ItemMasterSectionTitle(tx("decimal_value"), QStringLiteral("pin"), card));
    c->addSpacing(10);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    QPointer<SettingScreen> self(this);
    // Selection compares text, so a stored count such as 0 highlights neither chip but stays in
    // m_decimalValue, and save() would send it unless a chip is tapped.
    auto *two = new ItemMasterChip(tx("txt_point2"), m_decimalValue == QLatin1String("2"),
                                   [self] { if (self) self->choose(QStringLiteral("2")); }, card);
    two->setObjectName(QStringLiteral("twoDecimals"));
    auto *three = new ItemMasterChip(tx("txt_points3"), m_decimalValue == QLatin1String("3"),
                                     [self] { if (self) self->choose(QStringLiteral("3")); }, card);
    three->setObjectName(QStringLiteral("threeDecimals"));
    chips->addWidget(two);
    chips->addWidget(three);
    chips->addStretch(1);
    c->addLayout(chips);
    c->addSpacing(20);
    c->addWidget(ItemMasterTheme::saveBtn(tx("txt_save"), [self] { if (self) self->save(); }, card));
    outerLay->addWidget(card);
    outerLay->addStretch(1);
    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("settingScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(outer);
    col->addWidget(scroll, 1);
}
