/*
 * Carries a stock in or a request from "done" to the point where the screen may send it. Rules in
 * stockdoc decide the next step from the party list and the choice, and the methods here carry it
 * out through toasts, m_party or the confirmation dialog. A step that only prepares, such as
 * loading a list, ends with no value, so the user has to press "done" again. Once a value comes
 * back, the screen takes the party's part of the body from supplierPart or requestPart.
 */
#include "screens/inventory/party_documents.h"

#include "apis/api_response.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/add_inv_confirmation_dialog.h"

#include <QWidget>

namespace {

QString setting(const char *key) { return KeyConst::retriveString(QString::fromLatin1(key)); }

// A button text other than "yes" or "no", an empty one included, counts as closed, so nothing is
// sent by accident of an unknown answer.
stockdoc::Answer answerOf(const AddInvDialog::Answer &a)
{
    if (a.btn == QLatin1String("yes")) return stockdoc::Answer::Yes;
    if (a.btn == QLatin1String("no")) return stockdoc::Answer::No;
    return stockdoc::Answer::Closed;
}

// RequestParty calls this on m_sendTo while it builds m_party. That works because m_sendTo is
// declared before m_party; the parameter has already been moved from by then.
party::Side sideOf(const QString &sendTo)
{
    return sendTo == QLatin1String("supplier") ? party::Side::Supplier : party::Side::Location;
}

} // namespace

// --- stock in ------------------------------------------------------------------------

SupplierParty::SupplierParty(QWidget *owner, std::function<void(int)> busy, std::function<void()> changed)
    : m_owner(owner), m_party(owner, party::Side::Supplier, std::move(busy), std::move(changed))
{
}

QCoro::Task<std::optional<SupplierParty::Send>>
SupplierParty::confirmStockIn(stockdoc::ConfirmForm (*formOf)(stockdoc::StockInCase))
{
    // This object lives beside the screen and goes with it, so after a wait even m_owner may not
    // be read. The local copy can still be tested.
    QPointer<QWidget> owner = m_owner;
    // The case is fixed before the dialog opens, so the answer is judged by the same case that
    // chose the message.
    const stockdoc::StockInCase c = stockdoc::stockInCase(m_party.list(), m_party.chosen().has_value());
    const stockdoc::ConfirmForm form = formOf(c);
    const AddInvDialog::Answer a =
        co_await AddInvDialog::open(owner, trevko::tr(form.messageKey), trevko::tr(form.noLabelKey), form.showNote);
    if (!owner) co_return std::nullopt;
    switch (stockdoc::stockInAnswer(c, answerOf(a), m_party.chosen().has_value())) {
    // "no_complete": a plain purchase, whatever supplier might be chosen later.
    case stockdoc::StockInStep::SendPlain: co_return Send{false, QString()};
    case stockdoc::StockInStep::SendWithSupplier: co_return Send{true, a.note};
    case stockdoc::StockInStep::LoadAndPick: co_await m_party.load(true); break;
    case stockdoc::StockInStep::Nothing: break;
    }
    co_return std::nullopt;
}

std::optional<stockdoc::SupplierPart> SupplierParty::supplierPart(const QString &note) const
{
    // No chosen supplier gives no part at all, rather than a part with an empty party id.
    if (!m_party.chosen()) return std::nullopt;
    return stockdoc::SupplierPart{note, setting("restaurant_address"), m_party.chosenId(), clockNow().date()};
}

// --- request ---------------------------------------------------------------------------

RequestParty::RequestParty(QString sendTo, QWidget *owner, std::function<void(int)> busy,
                           std::function<void()> changed)
    : m_sendTo(std::move(sendTo)), m_owner(owner),
      m_party(owner, sideOf(m_sendTo), std::move(busy), std::move(changed))
{
}

QCoro::Task<std::optional<QString>> RequestParty::confirmRequest(bool hasLines, QString message, QString closeLabel)
{
    QPointer<QWidget> owner = m_owner;
    auto toast = [&owner](const char *key) { ApiResponse().showMsg(owner, trevko::tr(QString::fromLatin1(key))); };
    // Every step but Confirm ends the call without a note, so the dialog below is reached only
    // with lines and a chosen party. One load call serves both sides, as m_party was built for its
    // side.
    switch (stockdoc::requestDone(hasLines, toSupplier(), m_party.list(), m_party.chosen().has_value())) {
    case stockdoc::RequestStep::FillData: toast("txt_fill_data"); co_return std::nullopt;
    case stockdoc::RequestStep::EmptySupplier: toast("empty_supplier"); co_return std::nullopt;
    case stockdoc::RequestStep::EmptyLocation: toast("empty_location"); co_return std::nullopt;
    case stockdoc::RequestStep::LoadSuppliers:
    case stockdoc::RequestStep::LoadLocations: co_await m_party.load(true); co_return std::nullopt;
    case stockdoc::RequestStep::OpenPicker: co_await m_party.pick(); co_return std::nullopt;
    case stockdoc::RequestStep::Confirm: break;
    }
    const AddInvDialog::Answer a = co_await AddInvDialog::open(owner, message, closeLabel, true);
    // The owner is tested first. An empty note after "yes" is still a value and means send; only a
    // missing value means stop.
    if (!owner || a.btn != QLatin1String("yes")) co_return std::nullopt;
    co_return a.note;
}

stockdoc::RequestPart RequestParty::requestPart(const QString &note) const
{
    stockdoc::RequestPart part;
    part.note = note;
    part.shippingAddress = setting("restaurant_address");
    part.sendTo = m_sendTo;
    part.partyId = m_party.chosenId();
    part.today = clockNow().date();
    return part;
}

void RequestParty::afterRequest(bool withList)
{
    if (!toSupplier()) return;
    if (withList) m_party.reset();
    else m_party.clearChosen();
}
