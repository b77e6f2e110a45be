#include "ui/common/item_add_guard.h"

#include "apis/api_service.h"
#include "apis/cuisine_dish_api.h"
#include "apis/request_outcome.h"
#include "ui/common/unanswered_send.h"

#include <QPointer>
#include <QWidget>

#include <exception>

namespace itemAdd {

QString key(const QString &code, const QString &name)
{
    const QString c = code.trimmed();
    return unansweredSend::keyFor(QStringLiteral("add_item"),
                                  c.isEmpty() ? QStringLiteral("name:") + name.trimmed().toLower() : c);
}

QCoro::Task<ReadBack> readBack(QString code)
{
    ReadBack out;
    Json record;
    try {
        record = co_await cuisineDishAPI::getItemByBarcodeServer(code);
    } catch (const std::exception &e) {
        out.reason = QString::fromUtf8(e.what());
        co_return out;
    }
    if (api::successCode(record) == 1 && record.contains("item") && record["item"].is_object()) {
        out.held = true;
        out.item = record["item"];
        co_return out;
    }
    out.absent = !api::isClientCode(record) && record.is_object() && record.contains("success");
    out.reason = api::isClientCode(record) ? api::clientCodeText(nullptr, record) : api::refusalReason(record);
    co_return out;
}

QCoro::Task<Before> beforeAdd(QWidget *context, QString code, QString name)
{
    Before out;
    code = code.trimmed();
    const QString k = key(code, name);
    if (!unansweredSend::pending(k)) co_return out;
    if (code.isEmpty()) {
        QPointer<QWidget> ctx(context);
        const bool go = co_await unansweredSend::mayGo(context, k, QStringLiteral("Check the item list before adding it again."));
        if (!go || !ctx) out.go = Go::Stop;
        co_return out;
    }
    const ReadBack back = co_await readBack(code);
    if (back.held) {
        unansweredSend::keep(k, false);
        out.go = Go::Held;
        out.item = back.item;
    } else if (back.absent) {
        unansweredSend::keep(k, false);
    } else {
        out.go = Go::Stop;
        out.say = QStringLiteral("The item may already be on the server, but it could not be read: ") + back.reason
                  + QStringLiteral(". Try again.");
    }
    co_return out;
}

} // namespace itemAdd
