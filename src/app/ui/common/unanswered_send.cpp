#include "ui/common/unanswered_send.h"

#include "apis/endpoint.h"
#include "apis/request_outcome.h"
#include "database/key_const.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_alert.h"

#include <QPointer>
#include <QVariant>

namespace unansweredSend {

namespace {
QString storeKey(const QString &key) { return QStringLiteral("unanswered_send_") + key; }
} // namespace

QString keyFor(const QString &request, const QString &subject) { return request + QLatin1Char('_') + subject; }

QString billReturnKey(const QString &billNo) { return keyFor(QStringLiteral("create_sale_return"), billNo); }

bool pending(const QString &key) { return KeyConst::retriveString(storeKey(key)) == QLatin1String("yes"); }

void note(const QString &key, const Json &reply)
{
    const bool unknown = api::outcomeUnknown(reply);
    // A failure without an answer (no network before it went) says nothing
    // of the earlier send: its mark stays.
    if (!unknown && api::isClientCode(reply)) return;
    KeyConst::saveString(storeKey(key), unknown ? QStringLiteral("yes") : QString());
}

void keep(const QString &key, bool open) { KeyConst::saveString(storeKey(key), open ? QStringLiteral("yes") : QString()); }

QCoro::Task<bool> mayGo(QWidget *context, const QString &key, const QString &check)
{
    if (!pending(key)) co_return true;
    QPointer<QWidget> ctx(context);
    auto yes = [ctx] {
        if (DialogHost *top = DialogHost::topmost(ctx)) top->closeWith(QVariant(QStringLiteral("yes")));
    };
    auto no = [ctx] {
        if (DialogHost *top = DialogHost::topmost(ctx)) top->closeWith(QVariant(QStringLiteral("no")));
    };
    const DialogResult r = co_await TrevkoAlert::customAlertDialog(
        QStringLiteral("Send again?"),
        QStringLiteral("The last send got no answer: the server may have recorded it. ") + check, yes, no, context);
    // Only an answer clears the mark: a "yes" that no send follows (a check
    // after it failed, the cashier cancelled a later step) leaves the earlier
    // send as unknown as it was.
    co_return ctx && r && r->typeId() == QMetaType::QString && r->toString() == QLatin1String("yes");
}

} // namespace unansweredSend
