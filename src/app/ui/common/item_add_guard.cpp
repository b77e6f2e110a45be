/*
 * Decides whether an item may be added while an earlier send may still be unanswered. beforeAdd
 * builds the mark's key and a reader around readBack, hands both to the shared record guard, and
 * turns its answer into this namespace's own types.
 */
#include "ui/common/item_add_guard.h"

#include "apis/api_service.h"
#include "apis/cuisine_dish_api.h"
#include "apis/request_outcome.h"
#include "ui/common/record_add_guard.h"
#include "ui/common/unanswered_send.h"

#include <QWidget>

#include <exception>

namespace itemAdd {

QString key(const QString &code, const QString &name)
{
    const QString c = code.trimmed();
    // The "name:" prefix keeps a name apart from an equal code. Names are lowercased, so "Tea "
    // becomes "name:tea", while a code keeps its case.
    return unansweredSend::keyFor(QStringLiteral("add_item"),
                                  c.isEmpty() ? QStringLiteral("name:") + name.trimmed().toLower() : c);
}

QCoro::Task<ReadBack> readBack(QString code)
{
    ReadBack out;
    Json record;
    // Zero lies outside 200 to 299, so a call that sets no status cannot count as answered.
    const auto status = std::make_shared<int>(0);
    try {
        record = co_await cuisineDishAPI::getItemByBarcodeServer(code, status);
    } catch (const std::exception &e) {
        out.reason = QString::fromUtf8(e.what());
        co_return out;
    }
    if (api::successCode(record) == 1 && record.contains("item") && record["item"].is_object()) {
        out.held = true;
        out.item = record["item"];
        co_return out;
    }
    // An error status is a refusal, whatever its body says.
    const bool answered = *status >= 200 && *status < 300;
    // Anything short of a well-formed server reply leaves both held and absent false, which means
    // unknown, not "none".
    out.absent = answered && !api::isClientCode(record) && record.is_object() && record.contains("success");
    out.reason = recordAdd::refusalOf(record);
    co_return out;
}

namespace {
QCoro::Task<recordAdd::ReadBack> readBackRecord(QString code)
{
    const ReadBack back = co_await readBack(code);
    co_return recordAdd::ReadBack{back.held, back.absent, back.item, back.reason};
}
} // namespace

QCoro::Task<Before> beforeAdd(QWidget *context, QString code, QString name)
{
    code = code.trimmed();
    recordAdd::Reader reader;
    // Without a code the reader stays empty, as there is nothing to look the item up by.
    if (!code.isEmpty())
        reader = [code] { return readBackRecord(code); };
    // Named first: a temporary inside an awaited call is destroyed twice by GCC 12.
    QCoro::Task<recordAdd::Before> asking = recordAdd::beforeAdd(context, key(code, name), reader, QStringLiteral("item"));
    const recordAdd::Before b = co_await std::move(asking);
    Before out;
    // Any outcome other than Add or Held becomes Stop, so an unexpected one blocks the add.
    out.go = b.go == recordAdd::Go::Add ? Go::Add : b.go == recordAdd::Go::Held ? Go::Held : Go::Stop;
    out.item = b.record;
    out.say = b.say;
    co_return out;
}

} // namespace itemAdd
