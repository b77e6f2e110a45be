/*
 * Moves customer data between custom field definitions, server replies and customer records. One
 * definition list runs through the field functions: fill loads inputState from a stored customer,
 * customFieldsInUse judges it, and collect copies it into value and gathers what is sent. A
 * definition whose inputState is std::monostate has no input, and these three pass over it. The
 * add and card readers check "success" before they read a customer. A RecordTypeError is logged
 * and leaves the customer unset, so a malformed record does not throw into the form.
 */
#include "rules/customer_form.h"

#include "database/db_customer.h"
#include "helper/app_const.h"

#include <exception>
#include <variant>

namespace customerForm {

namespace {

bool isCheckbox(const FieldPojo &f) { return f.fieldType.value_or(QString()) == QLatin1String("checkbox"); }
bool isRadio(const FieldPojo &f) { return f.fieldType.value_or(QString()) == QLatin1String("radio_button"); }
bool isRequired(const FieldPojo &f) { return f.isRequired.value_or(0) == 1; }

// A missing or null "message" gives an empty text. Callers have already made sure that the reply
// is an object.
QString messageOf(const Json &reply)
{
    const auto it = reply.find("message");
    if (it == reply.end() || it->is_null()) return QString();
    return rec::textForm(*it);
}

// The pointer leads into `reply` itself, so it is good only while that reply lives unchanged. Null
// stands for a missing key as well as for a value that is no object.
const Json *objectMember(const Json &reply, const char *key)
{
    const auto it = reply.find(key);
    if (it == reply.end() || !it->is_object()) return nullptr;
    return &*it;
}

} // namespace

Collected collect(std::vector<FieldPojo> &defs)
{
    Collected out;
    std::vector<FieldPojo> sending;
    for (FieldPojo &f : defs) {
        if (std::holds_alternative<std::monostate>(f.inputState)) continue; // no input, never sent
        if (const auto *ticked = std::get_if<QStringList>(&f.inputState)) {
            // An empty tick list gets through only for an optional field, where the join gives ""
            // and so clears an earlier value. Ticks "Red" and "Blue" become "Red,Blue".
            if (!ticked->isEmpty() || !isRequired(f))
                f.value = ticked->join(QLatin1Char(','));
            else
                out.missing << f.fieldName.value_or(QString());
        } else if (const auto *text = std::get_if<QString>(&f.inputState)) {
            // A text holder always takes its text; an option choice only
            // when it is made or optional.
            if (!isRadio(f) || !text->isEmpty() || !isRequired(f))
                f.value = *text;
            else
                out.missing << f.fieldName.value_or(QString());
        }
        // The definition is copied here, so its value must be set by now. An empty value keeps the
        // field out of the list but not out of `defs`.
        if (!f.value.value_or(QString()).isEmpty()) sending.push_back(f);
    }
    if (!sending.empty()) out.fields = std::move(sending);
    return out;
}

QString missingMessage(const QStringList &names)
{
    return QStringLiteral("Please enter/choose value for ") + names.join(QLatin1Char(','));
}

void fill(std::vector<FieldPojo> &defs, const std::optional<std::vector<FieldPojo>> &stored)
{
    // The inputs show this customer alone: nothing of the one shown before
    // (or of a default) may be sent with it.
    for (FieldPojo &d : defs) {
        // The empty state has to stay: giving such a definition a text or a list would make
        // collect treat it as a field with an input.
        if (std::holds_alternative<std::monostate>(d.inputState)) continue;
        if (isCheckbox(d))
            d.inputState = QStringList();
        else
            d.inputState = QString();
    }
    if (!stored) return;
    for (const FieldPojo &s : *stored) {
        const QString value = s.value.value_or(QString());
        if (value.isEmpty()) continue;
        FieldPojo *def = nullptr;
        // Two unset ids would compare equal, so the definition's own id must be set before it is
        // compared. The first match wins.
        for (FieldPojo &d : defs)
            if (d.id && d.id == s.id) {
                def = &d;
                break;
            }
        if (!def || std::holds_alternative<std::monostate>(def->inputState)) continue;
        if (isCheckbox(*def)) {
            QStringList ticked;
            const QStringList parts = value.split(QLatin1Char(','));
            // Going through the options rather than the stored parts puts the ticks in option
            // order: options Red, Blue, Green with a stored "Green,Red,Pink" tick Red and Green.
            for (const OptionsData &o : def->optionsData.value_or(std::vector<OptionsData>{})) {
                const QString text = o.optionText.value_or(QString());
                if (parts.contains(text) && !ticked.contains(text)) ticked << text;
            }
            def->inputState = ticked;
        } else {
            def->inputState = value;
        }
    }
}

// QChar::isDigit takes decimal digits of other scripts too, not just 0 to 9. An empty text has
// none.
bool hasDigit(const QString &text)
{
    for (const QChar c : text)
        if (c.isDigit()) return true;
    return false;
}

bool noteRequiredFor(const QString &payModeName)
{
    return payModeName.compare(QLatin1String("foc"), Qt::CaseInsensitive) == 0 ||
           payModeName.compare(QLatin1String("rnpl"), Qt::CaseInsensitive) == 0 ||
           payModeName.compare(QLatin1String("Paytm manual"), Qt::CaseInsensitive) == 0;
}

// The phone builds on the name, so the name is worked out first. With only customFieldsInUse set,
// the phone is needed and the name is not; homeDelivery without deliveryOrder asks for no address.
CheckoutNeeds checkoutNeeds(const CheckoutContext &c)
{
    CheckoutNeeds n;
    n.name = c.deliveryOrder || c.partPaid || c.packInCart || c.travellon || c.addCustPh;
    n.phone = n.name || c.customFieldsInUse;
    n.address = c.deliveryOrder && c.homeDelivery;
    n.note = noteRequiredFor(c.payModeName);
    return n;
}

bool customFieldsInUse(const std::vector<FieldPojo> &defs)
{
    for (const FieldPojo &f : defs) {
        if (std::holds_alternative<std::monostate>(f.inputState)) continue; // no input
        if (isRequired(f)) return true;
        if (const auto *ticked = std::get_if<QStringList>(&f.inputState); ticked && !ticked->isEmpty()) return true;
        if (const auto *text = std::get_if<QString>(&f.inputState); text && !text->trimmed().isEmpty()) return true;
    }
    return false;
}

CustomerPojo newCustomer(const NewCustomer &in)
{
    CustomerPojo c;
    c.name = in.name;
    c.phoneNo = in.phone;
    c.email = in.email;
    c.address = in.address;
    if (in.birthDate) c.birthDate = in.birthDate->toString(QStringLiteral("yyyy-MM-dd"));
    // With no address typed, addressJson stays unset instead of holding one blank entry.
    if (!in.address.isEmpty()) {
        AddressPojo a;
        a.latitude = QStringLiteral("0.0");
        a.longitude = QStringLiteral("0.0");
        a.addressTag = QStringLiteral("Other");
        a.address = in.address;
        a.city = QString();
        c.addressJson = std::vector<AddressPojo>{a};
    }
    return c;
}

// For n = 1 the numbers 1 and 1.0 and the text " 1 " match; the text "1.0" and the boolean true do
// not.
bool successIs(const Json &reply, int n)
{
    if (!reply.is_object()) return false;
    const auto it = reply.find("success");
    if (it == reply.end()) return false;
    if (it->is_number()) return it->get<double>() == double(n);
    if (it->is_string()) return rec::textForm(*it).trimmed() == QString::number(n);
    return false;
}

// The message is read before the success test, so a refusal carries it too. `added` can be true
// with no customer, when the details are missing or unreadable; callers must check both.
AddReply readAddReply(const Json &reply)
{
    AddReply r;
    if (!reply.is_object()) return r;
    r.message = messageOf(reply);
    r.added = successIs(reply, 1);
    const Json *details = objectMember(reply, "customer_details");
    if (!r.added || !details) return r;
    try {
        // Built in a local first: a throw from either reading leaves r.customer unset rather than
        // half filled.
        CustomerPojo c = CustomerPojo::fromJson(*details);
        if (auto it = reply.find("customer_custom_fields"); it != reply.end() && !it->is_null())
            c.customerCustomFields = rec::list<FieldPojo>(reply, "customer_custom_fields", FieldPojo::fromJson);
        r.customer = std::move(c);
    } catch (const RecordTypeError &e) {
        AppConst::printLog(QStringLiteral("add_customer reply unreadable: ") + QString::fromUtf8(e.what()));
    }
    return r;
}

std::optional<CustomerPojo> heldCustomer(const Json &record)
{
    if (!record.is_object()) return std::nullopt;
    try {
        return CustomerPojo::fromJson(record);
    } catch (const RecordTypeError &e) {
        AppConst::printLog(QStringLiteral("search_customer element unreadable: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// At most one of refusal, invalidCard and holder is set. None is set for another "success" value
// or an unreadable holder.
CardReply readCardReply(const Json &reply, const QString &cardNumber)
{
    CardReply r;
    if (!reply.is_object()) return r;
    if (successIs(reply, 0)) {
        r.refusal = messageOf(reply);
        return r;
    }
    if (!successIs(reply, 1)) return r;
    const auto it = reply.find("customer_details");
    // Only an absent key marks the card invalid; a key that is present, even as null, goes on to
    // the reading below.
    if (it == reply.end()) {
        r.invalidCard = true;
        return r;
    }
    try {
        CustomerPojo holder = CustomerPojo::fromJson(rec::requireObject(*it, "customer_details"));
        const auto discount = reply.find("membership_card_discount");
        if (discount != reply.end() && rec::textForm(*discount) == QLatin1String("false"))
            holder.cardno.reset();
        else
            holder.cardno = cardNumber;
        r.holder = std::move(holder);
    } catch (const RecordTypeError &e) {
        AppConst::printLog(QStringLiteral("check_customer_card reply unreadable: ") + QString::fromUtf8(e.what()));
    }
    return r;
}

void storeCust(const CustomerPojo &customer)
{
    const QString phone = customer.phoneNo.value_or(QString());
    if (phone.isEmpty()) return;
    try {
        // The lookup sits inside the try as well, so a std::exception from either call ends in the
        // log and the caller carries on.
        if (!DBCustomer::isExist(phone)) DBCustomer::addCust(customer);
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("customer not kept: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace customerForm
