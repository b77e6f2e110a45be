/*
 * Searches for the weighing scale's port, then lets the user choose, test and store one. What the
 * page shows is kept in fields, and redraw() rebuilds the panel from them, so a changed field is
 * visible only after a redraw; the live weight is the exception and is also written straight into
 * its label. The constructor draws once and starts the search, which connects, listens and stores
 * the port it settles on. Tapping a radio only changes the selection: testWeight() connects to it,
 * and save() stores it and closes the page. The coroutines check a QPointer after a wait before
 * they touch the page again.
 */
#include "screens/weighScale/weigh_scale_setting_screen.h"

#include "apis/api_response.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "helper/dimen_helper.h"
#include "database/key_const.h"
#include "ui/common/routegenerator.h"
#include "scale/hardware_manager.h"
#include "scale/scale_weight_feed.h"
#include "platform/serial_port.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_radio.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

QString tx(const QWidget *w, const char *key) { return AppLocalizations::of(w).translate(QString::fromLatin1(key)); }

// A failure while listing counts as no ports, so the search goes on and the page simply shows no
// radios.
QStringList listPorts()
{
    try {
        return SerialPortList::current().ports();
    } catch (...) {
        return {};
    }
}

// Fixed to whole grams, so 1.5 reads "1.500" and the text keeps its decimals while the weight
// changes.
QString threeDecimals(double kg) { return QString::number(kg, 'f', 3); }

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: #dddddd;"));
    return line;
}

} // namespace

namespace {
// The route table knows the screen as soon as the library is loaded.
const bool g_routeRegistered = (RouteGenerator::registerScreen(
                                    QString::fromLatin1(WeighScaleSettingScreen::kRouteName),
                                    [](const RouteTarget &) {
                                        // Built without arguments, so the page takes the shared
                                        // scale service.
                                        return std::unique_ptr<QWidget>(new WeighScaleSettingScreen());
                                    }),
                                true);
} // namespace

// The service is borrowed and not deleted here; one passed in must outlive the page.
WeighScaleSettingScreen::WeighScaleSettingScreen(QWidget *parent, WeightScaleService *service)
    : QWidget(parent), m_service(service ? service : &HardwareManager::instance().service())
{
    setObjectName(QString::fromLatin1(kRouteName));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(trevkoAppBar::trevkoAP1(tx(this, "weigh_scale_settings"), this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *centre = new QWidget(scroll);
    auto *centreLayout = new QHBoxLayout(centre);
    // This stretch and the one after the box share the spare width and keep the box centred.
    centreLayout->addStretch();
    m_box = new QFrame(centre);
    m_box->setObjectName(QStringLiteral("scaleBox"));
    m_box->setStyleSheet(QStringLiteral("#scaleBox { border: 1px solid #cccccc; border-radius: 8px; }"));
    m_boxLayout = new QVBoxLayout(m_box);
    m_boxLayout->setContentsMargins(16, 16, 16, 16);
    auto *saveButton = new TrevkoButton(tx(this, "txt_save"), [this] { save(); }, m_box);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    // redraw() inserts the panel at index 0, so the final order is panel, stretch, save button.
    m_boxLayout->addStretch();
    m_boxLayout->addWidget(saveButton);
    centreLayout->addWidget(m_box, 0, Qt::AlignTop);
    centreLayout->addStretch();
    scroll->setWidget(centre);
    root->addWidget(scroll, 1);

    // Needs m_box and m_boxLayout, so it comes after both are set; it also gives the page a panel
    // before the search begins.
    redraw();
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle,
    // possibly past the life of the page.
    detectScale();
}

WeighScaleSettingScreen::~WeighScaleSettingScreen()
{
    // The scale stays connected; only this screen stops listening.
    QObject::disconnect(m_weightSub);
}

QCoro::Task<void> WeighScaleSettingScreen::detectScale()
{
    // Turns null when the page is destroyed, which makes it the one thing that can be asked after
    // the wait.
    QPointer<WeighScaleSettingScreen> guard(this);
    co_await Clock::current().delay(200ms);
    if (!guard)
        co_return;
    co_await detectWindowsScale();
}

QCoro::Task<void> WeighScaleSettingScreen::detectWindowsScale()
{
    QPointer<WeighScaleSettingScreen> guard(this);
    WeightScaleService *service = m_service;
    m_searching = true;
    redraw();
    // Listed after the redraw, so the radios for these ports appear with the redraw at the end of
    // the search.
    m_ports = listPorts();
    const QString saved = KeyConst::retriveString(QStringLiteral("weigh_scale_info"));
    qInfo().noquote() << QStringLiteral("Available ports: ") + QStringLiteral("[%1]").arg(m_ports.join(", "));

    std::optional<QString> port = co_await service->detectScaleFast();
    if (!guard)
        co_return;
    // The stored port is only a fallback for a search without result, and only if it is present
    // now: with "COM3" stored and just "COM4" listed, the user has to choose.
    if (!port && !saved.isEmpty() && m_ports.contains(saved))
        port = saved;
    if (!port) {
        m_status = QStringLiteral("Scale not auto detected. Please select port manually.");
    } else {
        const bool ok = co_await service->connect(*port);
        if (!guard)
            co_return;
        if (ok) {
            listenWeight();
            m_selected = *port;
            // Stored without a press on the save button, so a detected port is kept even if the
            // page is then left.
            KeyConst::saveString(QStringLiteral("weigh_scale_info"), *port);
            m_status = QStringLiteral("Scale detected: ") + *port;
        }
    }
    m_searching = false;
    redraw();
}

void WeighScaleSettingScreen::listenWeight()
{
    // Both the search and the test end up here; without dropping the earlier connection each
    // reading would arrive twice. Disconnecting an empty handle does nothing.
    QObject::disconnect(m_weightSub);
    m_weightSub = QObject::connect(m_service, &WeightScaleService::weightStream, this, [this](double kg, bool unitGiven) {
        // Read as the billing dialog reads it, so the test shows what would be sold.
        m_weight = threeDecimals(ScaleWeightFeed::kilogramsOf(ScaleReading{kg, unitGiven}));
        // Looked up on each reading because redraw() replaces the label, and there is none while
        // no port is selected. m_weight keeps the text for the next label.
        if (auto *w = findChild<QLabel *>(QStringLiteral("weightText")))
            w->setText(m_weight);
    });
}

QCoro::Task<void> WeighScaleSettingScreen::testWeight()
{
    QPointer<WeighScaleSettingScreen> guard(this);
    if (!m_selected) {
        ApiResponse().showMsg(this, QStringLiteral("Select device first"));
        co_return;
    }
    // Connects to the port selected at this moment, whether it came from the search or from a
    // radio.
    const bool ok = co_await m_service->connect(*m_selected);
    if (!guard)
        co_return;
    if (!ok) {
        ApiResponse().showMsg(this, QStringLiteral("Failed to connect scale"));
        co_return;
    }
    // A port chosen by hand shows its weight too (the search listens only
    // after its own connect).
    listenWeight();
}

void WeighScaleSettingScreen::save()
{
    // A selection is enough; the port need not have been tested or connected.
    if (!m_selected) {
        ApiResponse().showMsg(this, QStringLiteral("Select scale"));
        return;
    }
    // The next search reads this key as its fallback.
    KeyConst::saveString(QStringLiteral("weigh_scale_info"), *m_selected);
    trevkoNav::pop(this, QVariant(QStringLiteral("added")));
}

void WeighScaleSettingScreen::redraw()
{
    const int minW = int(DimenHelper::contextBoxWidth(this, QStringLiteral("min")));
    const int maxW = int(DimenHelper::contextBoxWidth(this, QStringLiteral("max")));
    // Sorted so that the minimum never exceeds the maximum: values of 500 and 400 give the range
    // 400 to 500.
    m_box->setMinimumWidth(std::min(minW, maxW));
    m_box->setMaximumWidth(std::max(minW, maxW));
    // Built before the old panel goes, so it can take over the same place in the layout.
    QWidget *panel = windowsUsbUI();
    if (m_panel) {
        m_boxLayout->replaceWidget(m_panel, panel);
        // Possibly redrawn from a tap inside the old panel: let it finish
        // its event before it goes.
        m_panel->hide();
        // Detached at once, so findChild() cannot return the old weight label while the deletion
        // is still pending.
        m_panel->setParent(nullptr);
        m_panel->deleteLater();
    } else {
        m_boxLayout->insertWidget(0, panel);
    }
    m_panel = panel;
    // A layout shows a new child only on a queued call; show it now so the
    // screen never draws a frame without its panel.
    panel->show();
}

// Builds a complete panel from the current fields and leaves placing it, and removing the old one,
// to redraw().
QWidget *WeighScaleSettingScreen::windowsUsbUI()
{
    auto *panel = new QWidget(m_box);
    panel->setObjectName(QStringLiteral("windowsUsbUI"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);

    auto *title = new QLabel(tx(this, "weigh_scale_usb"), panel);
    title->setObjectName(QStringLiteral("scaleTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    col->addWidget(title);

    // A running search hides the status text of an earlier one.
    if (m_searching) {
        auto *row = new QHBoxLayout;
        auto *spinner = new QLabel(QStringLiteral("\u25CC"), panel);
        row->addWidget(spinner);
        auto *text = new QLabel(QStringLiteral("Searching for weighing scale..."), panel);
        text->setObjectName(QStringLiteral("searchingText"));
        row->addWidget(text, 1);
        col->addLayout(row);
    } else if (!m_status.isEmpty()) {
        auto *status = new QLabel(m_status, panel);
        status->setObjectName(QStringLiteral("statusText"));
        status->setWordWrap(true);
        col->addWidget(status);
    }

    for (int i = 0; i < m_ports.size(); ++i) {
        // Lines go between ports only, so three ports get two.
        if (i > 0)
            col->addWidget(divider(panel));
        const QString port = m_ports[i];
        // The port is captured by value, since the loop variable is gone when the tap comes. A tap
        // does not connect: readings from the earlier connection go on until the test button is
        // used.
        auto *radio = new TrevkoRadio(m_selected == port, port, 14, [this, port] {
            m_selected = port;
            redraw();
        }, panel);
        radio->setObjectName(QStringLiteral("portRadio_%1").arg(i));
        col->addWidget(radio);
    }

    if (m_selected) {
        auto *test = new QPushButton(QStringLiteral("\u2696  Test Weight"), panel);
        test->setObjectName(QStringLiteral("testWeightButton"));
        QObject::connect(test, &QPushButton::clicked, this, [this] { testWeight(); });
        col->addWidget(test, 0, Qt::AlignLeft);

        auto *line = new QHBoxLayout;
        QFont big = font();
        big.setBold(true);
        big.setPointSize(big.pointSize() * 2);
        auto *pre = new QLabel(QStringLiteral("Weight : "), panel);
        // Starts with the last known weight, so a redraw does not throw the display back to "--".
        auto *value = new QLabel(m_weight, panel);
        value->setObjectName(QStringLiteral("weightText"));
        auto *unit = new QLabel(QStringLiteral(" kg"), panel);
        for (QLabel *l : {pre, value, unit}) {
            l->setFont(big);
            line->addWidget(l);
        }
        line->addStretch();
        col->addLayout(line);
    }
    return panel;
}
