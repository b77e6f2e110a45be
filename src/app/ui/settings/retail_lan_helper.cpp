/*
 * Lets the user pick this device's part in the LAN and puts the choice into effect.
 * showLanTerminalModeDialog is a coroutine: it waits for LanRoleDialog and, for a client, for
 * MasterAddressDialog as well, and writes the settings once the answers are in. The stored role,
 * the auto_captain flag and the running LAN server change together, so a device that leaves the
 * server role also closes its server. The two dialogs store nothing themselves; they hand their
 * answer back through closeDialog.
 */
#include "ui/settings/retail_lan_helper.h"

#include "apis/api_response.h"
#include "database/key_const.h"
#include "services/app_scope.h"
#include "ui/common/alert_dialog_style.h"
#include "services/waiter_service.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantMap>

namespace retailLanHelper {

QString roleLabel(const QString &role)
{
    // The match is exact and case-sensitive; an empty or unknown role falls through to
    // "Standalone".
    if (role == QLatin1String("server")) return QStringLiteral("Server");
    if (role == QLatin1String("client")) return QStringLiteral("Client");
    return QStringLiteral("Standalone");
}

QString dialogTitle(const QString &storedRole)
{
    QString t = QStringLiteral("LAN terminal mode");
    // With "server" stored the title reads "LAN terminal mode  (now: Server)". With nothing stored
    // the suffix is left out, as roleLabel would otherwise report "Standalone" for a role nobody
    // has chosen.
    if (!storedRole.isEmpty()) t += QStringLiteral("  (now: ") + roleLabel(storedRole) + QStringLiteral(")");
    return t;
}

WaiterService *appLanServer()
{
    AppScope *scope = AppScope::current();
    // Callers must test the result, since there is no server to return while no scope exists.
    return scope ? &scope->waiterService() : nullptr;
}

namespace {
// A till that is no longer the master serves no counter: the counters
// still pointed at it are told to go and cannot connect again.
void stopLanServer()
{
    // Does nothing when there is no server or it is not running, so each role change can call it
    // without checking first.
    if (WaiterService *lan = appLanServer(); lan && lan->running) lan->closeSocket();
}
} // namespace

QCoro::Task<std::optional<QString>> showLanTerminalModeDialog(QWidget *context)
{
    // The widget can be destroyed while the coroutine waits for a dialog. The guarded pointer then
    // turns null, where the plain one would dangle.
    QPointer<QWidget> ctx(context);
    const QString stored = KeyConst::retriveString(QStringLiteral("retail_role"));
    if (!ctx) co_return std::nullopt;
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, new LanRoleDialog(dialogTitle(stored)));
    // The type test matters: a result that is not a string could convert to an empty one, match
    // neither role below and switch the device to standalone.
    if (!ctx || !r || r->typeId() != QMetaType::QString) co_return std::nullopt;
    const QString choice = r->toString();

    if (choice == QLatin1String("server")) {
        KeyConst::saveString(QStringLiteral("retail_role"), QStringLiteral("server"));
        KeyConst::saveVal(QStringLiteral("auto_captain"), true);
        if (ctx) {
            // The role and the flag are already stored at this point, so they hold even when there
            // is no app-wide server to initialise.
            if (WaiterService *lan = appLanServer()) lan->initState(true);
            ApiResponse().showMsg(ctx, QStringLiteral("This device is now the LAN server (master)."));
        }
        co_return QStringLiteral("server");
    }
    if (choice == QLatin1String("client")) {
        // The last used address and port fill the dialog in advance; port 80 is offered when none
        // was stored.
        QString port = KeyConst::retriveString(QStringLiteral("kserver_port"));
        if (port.isEmpty()) port = QStringLiteral("80");
        auto *address = new MasterAddressDialog(KeyConst::retriveString(QStringLiteral("kserver_ip")), port);
        const DialogResult a = co_await trevkoAlert::openAlertDialog(ctx, address);
        // Cancelling here abandons the whole change: nothing has been written yet, so the former
        // role, address and server stay as they were.
        if (!a || a->typeId() != QMetaType::QVariantMap) co_return std::nullopt;
        const QVariantMap m = a->toMap();
        const QString ip = m.value(QStringLiteral("ip")).toString().trimmed();
        QString p = m.value(QStringLiteral("port")).toString().trimmed();
        if (ip.isEmpty()) co_return std::nullopt;
        if (p.isEmpty()) p = QStringLiteral("80");
        KeyConst::saveString(QStringLiteral("kserver_ip"), ip);
        KeyConst::saveString(QStringLiteral("kserver_port"), p);
        KeyConst::saveString(QStringLiteral("retail_role"), QStringLiteral("client"));
        KeyConst::saveVal(QStringLiteral("auto_captain"), false);
        stopLanServer();
        // The settings are stored even if the calling widget has gone in the meantime; the message
        // is all that needs it.
        if (ctx) ApiResponse().showMsg(ctx, QStringLiteral("This device is now a client of ") + ip + QStringLiteral("."));
        co_return QStringLiteral("client");
    }
    // Any string other than "server" or "client" ends here. LanRoleDialog sends "standalone" as
    // its one remaining value.
    KeyConst::saveString(QStringLiteral("retail_role"), QStringLiteral("standalone"));
    KeyConst::saveVal(QStringLiteral("auto_captain"), false);
    stopLanServer();
    if (ctx) ApiResponse().showMsg(ctx, QStringLiteral("This device now bills standalone."));
    co_return QStringLiteral("standalone");
}

} // namespace retailLanHelper

LanRoleDialog::LanRoleDialog(const QString &title, QWidget *parent) : QFrame(parent)
{
    trevko::dialogSurface(this, QStringLiteral("LanRoleDialog"));
    setMinimumWidth(360);
    auto *col = new QVBoxLayout(this);
    auto *head = new QLabel(title, this);
    head->setObjectName(QStringLiteral("lanRoleTitle"));
    head->setStyleSheet(AlertDialogStyle::titleStyle(this));
    col->addWidget(head);
    struct Row {
        const char *value, *icon, *title, *subtitle;
    };
    // The first column is what the dialog closes with and what showLanTerminalModeDialog compares
    // against. Changing "server" or "client" here alone would make that row select standalone.
    const Row rows[] = {
        {"standalone", "computer", "Standalone", "This device bills on its own"},
        {"server", "dns", "Server (this is the master)", "Other tills bill through this device"},
        {"client", "lan", "Client (bill via master)", "Sends each sale to the master device"},
    };
    for (const Row &r : rows) {
        auto *b = new QPushButton(this);
        b->setObjectName(QStringLiteral("role_") + QLatin1String(r.value));
        b->setIcon(trevko::icon(QString::fromLatin1(r.icon), 22, trevko::baseColor()));
        b->setIconSize(QSize(22, 22));
        b->setText(QStringLiteral("  ") + QString::fromUtf8(r.title) + QStringLiteral("\n  ") + QString::fromUtf8(r.subtitle));
        b->setStyleSheet(QStringLiteral("text-align:left;padding:10px;"));
        b->setFlat(true);
        // The handler needs its own copy, because the row table is local to the constructor and
        // gone by the time of a click.
        const QString value = QString::fromLatin1(r.value);
        connect(b, &QPushButton::clicked, this, [this, value] { trevkoNav::closeDialog(this, QVariant(value)); });
        col->addWidget(b);
    }
}

MasterAddressDialog::MasterAddressDialog(const QString &ip, const QString &port, QWidget *parent) : QFrame(parent)
{
    trevko::dialogSurface(this, QStringLiteral("MasterAddressDialog"));
    setMinimumWidth(340);
    auto *col = new QVBoxLayout(this);
    auto *head = new QLabel(QStringLiteral("Master device address"), this);
    head->setStyleSheet(AlertDialogStyle::titleStyle(this));
    col->addWidget(head);
    col->addWidget(new QLabel(QStringLiteral("Master IP (e.g. 192.168.1.10)"), this));
    m_ip = new QLineEdit(ip, this);
    m_ip->setObjectName(QStringLiteral("masterIp"));
    col->addWidget(m_ip);
    col->addWidget(new QLabel(QStringLiteral("Port"), this));
    m_port = new QLineEdit(port, this);
    m_port->setObjectName(QStringLiteral("masterPort"));
    col->addWidget(m_port);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("masterCancel"));
    auto *saveBtn = new QPushButton(QStringLiteral("Save"), this);
    saveBtn->setObjectName(QStringLiteral("masterSave"));
    buttons->addWidget(cancel);
    buttons->addWidget(saveBtn);
    col->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    connect(saveBtn, &QPushButton::clicked, this, &MasterAddressDialog::save);
}

void MasterAddressDialog::save()
{
    // An address of blanks only is no address: the dialog answers nothing.
    if (m_ip->text().trimmed().isEmpty()) {
        trevkoNav::closeDialog(this);
        return;
    }
    // The texts go out as typed, and the port may be blank; showLanTerminalModeDialog trims them
    // and fills in the port.
    QVariantMap m;
    m.insert(QStringLiteral("ip"), m_ip->text());
    m.insert(QStringLiteral("port"), m_port->text());
    trevkoNav::closeDialog(this, QVariant(m));
}

void MasterAddressDialog::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    // Puts the cursor in the address field on each showing, so typing can start there at once.
    m_ip->setFocus();
}
