/*
 * Converts the customer records between three forms: the server's JSON, database rows and the
 * members of the structs. The fromJson and fromMap functions build a new record and return it;
 * toJson and toMap leave the record unchanged and build a new object or row. The rec helpers do
 * the member-level reading and writing, while the code here decides which names are used and what
 * is left out when unset. The forms do not all carry the same members, so a trip through one of
 * them can drop data. Nested lists are converted by the functions of their element type.
 */
#include "model/customer_records.h"

namespace {

// An unset number becomes a JSON null, so it is not mistaken for a real 0.
Json jnum(const std::optional<int64_t> &v) { return v ? Json(*v) : Json(nullptr); }
// The row counterpart of jnum: an unset number gives a default-built DbValue instead of an
// invented 0.
DbValue dnum(const std::optional<int64_t> &v) { return v ? DbValue(*v) : DbValue(); }

} // namespace

// --- AddressPojo -------------------------------------------------------------

AddressPojo AddressPojo::fromJson(const Json &o)
{
    AddressPojo a;
    // Only the two coordinates are read with a replacement text, an empty one; the members below
    // have none.
    a.latitude = rec::textFormOrWhenNull(o, "latitude", QString());
    a.longitude = rec::textFormOrWhenNull(o, "longitude", QString());
    a.addressTag = rec::text(o, "address_tag");
    a.address = rec::text(o, "address");
    a.city = rec::text(o, "city");
    a.landmark = rec::text(o, "landmark");
    a.homeNo = rec::text(o, "home_no");
    a.state = rec::text(o, "state");
    a.zipcode = rec::text(o, "zipcode");
    return a;
}

Json AddressPojo::toJson() const
{
    Json o = Json::object();
    o["latitude"] = rec::j(latitude);
    o["longitude"] = rec::j(longitude);
    o["address_tag"] = rec::j(addressTag);
    o["address"] = rec::j(address);
    o["city"] = rec::j(city);
    // From here on an unset member goes out as an empty text, while those above are passed on as
    // they are. The difference between unset and empty is therefore lost for these four.
    o["landmark"] = rec::j(landmark.value_or(QString()));
    o["home_no"] = rec::j(homeNo.value_or(QString()));
    o["state"] = rec::j(state.value_or(QString()));
    o["zipcode"] = rec::j(zipcode.value_or(QString()));
    return o;
}

// Joins house number, landmark and street address only; city, state and zipcode are not part of
// it. With no house number, "Near Park" and "Main Road" give "Near Park, Main Road".
QString AddressPojo::addressText() const
{
    QString out;
    const QString home = homeNo.value_or(QString());
    const QString mark = landmark.value_or(QString());
    // The separator is added together with its part, so a missing part leaves no stray comma in
    // front of the next one.
    if (!home.isEmpty()) out += home + QStringLiteral(", ");
    if (!mark.isEmpty()) out += mark + QStringLiteral(", ");
    return out + address.value_or(QString());
}

// --- CardPojo ----------------------------------------------------------------

CardPojo CardPojo::fromJson(const Json &o)
{
    CardPojo c;
    c.id = rec::textForm(o, "id");
    c.customerId = rec::textForm(o, "customer_id");
    c.outletId = rec::textForm(o, "outlet_id");
    c.cardNumber = rec::text(o, "card_number");
    c.cardIssueDate = rec::text(o, "card_issue_date");
    c.cardExpiryDate = rec::text(o, "card_expiry_date");
    c.currentBalance = rec::textFormIfPresent(o, "current_balance");
    c.createdAt = rec::text(o, "created_at");
    c.updatedAt = rec::text(o, "updated_at");
    return c;
}

Json CardPojo::toJson() const
{
    Json o = Json::object();
    o["id"] = rec::j(id);
    o["customer_id"] = rec::j(customerId);
    o["outlet_id"] = rec::j(outletId);
    o["card_number"] = rec::j(cardNumber);
    o["card_issue_date"] = rec::j(cardIssueDate);
    o["card_expiry_date"] = rec::j(cardExpiryDate);
    o["created_at"] = rec::j(createdAt);
    o["updated_at"] = rec::j(updatedAt);
    o["current_balance"] = rec::j(currentBalance);
    return o;
}

// --- OptionsData / FieldPojo -------------------------------------------------

OptionsData OptionsData::fromJson(const Json &o)
{
    OptionsData d;
    d.optionText = rec::text(o, "option_text");
    return d;
}

Json OptionsData::toJson() const
{
    Json o = Json::object();
    o["option_text"] = rec::j(optionText);
    return o;
}

FieldPojo FieldPojo::fromJson(const Json &o)
{
    FieldPojo f;
    // The number may come under either name, since toSendJson writes "field_id" and toJson writes
    // "id". Presence alone decides: {"field_id": 7, "id": 3} gives 7, and a "field_id" that is
    // there but null still keeps "id" from being looked at.
    f.id = o.contains("field_id") ? rec::wholeNumber(o, "field_id") : rec::wholeNumber(o, "id");
    f.fieldBelongsTo = rec::text(o, "field_belongs_to");
    f.fieldName = rec::text(o, "field_name");
    f.isRequired = rec::wholeNumber(o, "is_required");
    f.fieldType = rec::text(o, "field_type");
    f.optionsData = rec::list<OptionsData>(o, "options_data", OptionsData::fromJson);
    f.defaultValue = rec::text(o, "default_value");
    f.value = rec::text(o, "value");
    return f;
}

Json FieldPojo::toJson() const
{
    Json o = Json::object();
    o["id"] = jnum(id);
    o["field_belongs_to"] = rec::j(fieldBelongsTo);
    o["field_name"] = rec::j(fieldName);
    o["is_required"] = jnum(isRequired);
    o["field_type"] = rec::j(fieldType);
    // An empty list is still written, as []; only an unset one is left out. toMap is stricter and
    // drops both.
    if (optionsData) o["options_data"] = rec::jlist(*optionsData);
    o["default_value"] = rec::j(defaultValue);
    o["value"] = rec::j(value);
    return o;
}

Json FieldPojo::toSendJson() const
{
    Json o = Json::object();
    // The name differs from the "id" of toJson; fromJson accepts both.
    o["field_id"] = jnum(id);
    o["field_belongs_to"] = rec::j(fieldBelongsTo);
    o["value"] = rec::j(value);
    return o;
}

QString customFieldsWire(const std::vector<FieldPojo> &fields)
{
    // Starting from an explicit array makes an empty field list come out as "[]"; a default Json
    // would be dumped as "null".
    Json list = Json::array();
    for (const FieldPojo &f : fields) list.push_back(f.toSendJson());
    return QString::fromStdString(list.dump());
}

FieldPojo FieldPojo::fromMap(const RowMap &row)
{
    FieldPojo f;
    const DbValue &idv = row.get(QStringLiteral("id"));
    // The column must hold a whole number or null. Null leaves the id unset, and a text such as
    // "7" is refused, not converted.
    if (auto n = std::get_if<int64_t>(&idv)) f.id = *n;
    else if (!isNull(idv)) throw RecordTypeError("column id is not a whole number");
    f.fieldType = rec::colText(row, "field_type");
    f.fieldName = rec::colText(row, "field_name");
    f.fieldBelongsTo = rec::colText(row, "field_belongs_to");
    // The column is text; toMap stores the number and it reads back as digits.
    if (const OptText req = rec::colText(row, "is_required")) {
        // Surrounding blanks are tolerated, so " 1 " gives 1. A text that is empty or not a
        // number, such as "yes", throws, which keeps a damaged row from passing as an optional
        // field.
        bool ok = false;
        const qlonglong n = req->trimmed().toLongLong(&ok);
        if (!ok) throw RecordTypeError("column is_required is not a whole number");
        f.isRequired = n;
    }
    f.defaultValue = rec::colText(row, "default_value");
    f.value = rec::colText(row, "value");
    // Null and empty text both mean a field without options, which matches toMap leaving the
    // column out for an empty list. An empty list therefore comes back from the table as unset.
    const QString options = rec::colText(row, "options_data").value_or(QString());
    if (!options.isEmpty()) {
        const Json list = rec::parse(options);
        if (!list.is_array()) throw RecordTypeError("column options_data is not a list");
        // Built aside and moved in only once complete; one entry that cannot be read makes the
        // whole row fail.
        std::vector<OptionsData> out;
        for (const auto &e : list) out.push_back(OptionsData::fromJson(rec::requireObject(e, "options_data")));
        f.optionsData = std::move(out);
    }
    return f;
}

RowMap FieldPojo::toMap() const
{
    RowMap r;
    r.set(QStringLiteral("id"), dnum(id));
    r.set(QStringLiteral("field_belongs_to"), rec::dv(fieldBelongsTo));
    r.set(QStringLiteral("field_name"), rec::dv(fieldName));
    r.set(QStringLiteral("field_type"), rec::dv(fieldType));
    r.set(QStringLiteral("default_value"), rec::dv(defaultValue));
    // Unlike default_value, an unset value leaves its column out of the row altogether.
    if (value) r.set(QStringLiteral("value"), rec::dv(value));
    r.set(QStringLiteral("is_required"), dnum(isRequired));
    if (optionsData && !optionsData->empty())
        r.set(QStringLiteral("options_data"), rec::dump(rec::jlist(*optionsData)));
    return r;
}

// --- CustomerPojo ------------------------------------------------------------

CustomerPojo CustomerPojo::fromJson(const Json &o)
{
    CustomerPojo c;
    c.id = rec::textForm(o, "id");
    c.name = rec::text(o, "name");
    c.address = rec::text(o, "address");
    c.addressJson = rec::list<AddressPojo>(o, "address_json", AddressPojo::fromJson);
    c.email = rec::text(o, "email");
    c.phoneNo = rec::text(o, "phone_no");
    c.taxId = rec::text(o, "tax_id");
    c.dueAmt = rec::textFormIfPresent(o, "due_amt");
    c.points = rec::textForm(o, "points");
    c.walletCreditCustomer = rec::textFormIfPresent(o, "wallet_credit_customer");
    c.cardIssueDate = rec::textFormIfPresent(o, "card_issue_date");
    c.cardExpiryDate = rec::textFormIfPresent(o, "card_expiry_date");
    c.cardno = rec::textFormIfPresent(o, "cardno");
    // The server sends "0000-00-00" for an unknown birth date.
    if (o.contains("birth_date") && !o.at("birth_date").is_null()) {
        // Reached only when the member exists and is not null, because at() throws on a missing
        // key. "1990-05-14" is kept as it is.
        const QString birth = rec::textForm(o, "birth_date");
        if (birth != QStringLiteral("0000-00-00")) c.birthDate = birth;
    }
    // Always set after this, if only to an empty list, whereas addressJson and
    // customerCustomFields can stay unset. As a result toJson writes "card_data": [] for a
    // customer read without cards.
    c.cardData = rec::list<CardPojo>(o, "card_data", CardPojo::fromJson).value_or(std::vector<CardPojo>{});
    c.walletBalance = rec::textFormIfPresent(o, "wallet_balance");
    c.customerCustomFields = rec::list<FieldPojo>(o, "customer_custom_fields", FieldPojo::fromJson);
    return c;
}

// Writes only part of the record. The due amount, wallet members, birth date and the customer's
// own card number and card dates are not written, so reading this JSON back does not restore them.
Json CustomerPojo::toJson() const
{
    Json o = Json::object();
    o["id"] = rec::j(id);
    o["name"] = rec::j(name);
    o["address"] = rec::j(address);
    if (addressJson) o["address_json"] = rec::jlist(*addressJson);
    o["email"] = rec::j(email);
    o["phone_no"] = rec::j(phoneNo);
    o["tax_id"] = rec::j(taxId);
    o["points"] = rec::j(points);
    if (cardData) o["card_data"] = rec::jlist(*cardData);
    if (customerCustomFields) o["customer_custom_fields"] = rec::jlist(*customerCustomFields);
    return o;
}

// Rebuilds the little that the row form holds. Without canteen the result has just name and phone,
// with id and cardData unset; with canteen cardData is always set, possibly to an empty list.
CustomerPojo CustomerPojo::fromMap(const RowMap &row, bool canteen)
{
    CustomerPojo c;
    c.name = rec::colText(row, "cust_name");
    c.phoneNo = rec::colText(row, "cust_phone");
    if (!canteen) return c;
    // These columns can be missing, since toMap leaves them out for a customer without an id or a
    // card; the member then stays unset.
    if (row.contains(QStringLiteral("cust_id"))) c.id = rec::colText(row, "cust_id");
    CardPojo card;
    if (row.contains(QStringLiteral("card_no"))) card.cardNumber = rec::colText(row, "card_no");
    if (row.contains(QStringLiteral("balance"))) card.currentBalance = rec::colText(row, "balance");
    if (row.contains(QStringLiteral("membership_id"))) card.id = rec::colText(row, "membership_id");
    c.cardData = std::vector<CardPojo>{};
    // The card number decides whether there is a card. A row with a balance of "250" but an empty
    // card_no gives an empty list, and the balance is dropped with the card.
    if (card.cardNumber && !card.cardNumber->isEmpty()) c.cardData->push_back(card);
    return c;
}

RowMap CustomerPojo::toMap(bool canteen) const
{
    RowMap r;
    r.set(QStringLiteral("cust_name"), rec::dv(name));
    r.set(QStringLiteral("cust_phone"), rec::dv(phoneNo));
    r.set(QStringLiteral("cust_alt_phone"), QString(""));
    // Written whatever the canteen flag says, though fromMap reads it back only for a canteen
    // outlet.
    if (id && !id->isEmpty()) r.set(QStringLiteral("cust_id"), rec::dv(id));
    if (canteen && cardData && !cardData->empty()) {
        // A row has room for one card, so only the first is stored and further ones are lost in
        // this form. The check for an empty list must come first, as front() on one is undefined.
        const CardPojo &card = cardData->front();
        r.set(QStringLiteral("card_no"), rec::dv(card.cardNumber));
        r.set(QStringLiteral("balance"), rec::dv(card.currentBalance));
        r.set(QStringLiteral("membership_id"), rec::dv(card.id));
    }
    return r;
}

// --- LedgerPojo --------------------------------------------------------------

LedgerPojo LedgerPojo::fromJson(const Json &o)
{
    LedgerPojo l;
    l.id = rec::textForm(o, "id");
    l.customerId = rec::textForm(o, "customer_id");
    l.customerMembershipId = rec::textForm(o, "customer_membership_id");
    // The amount and the balances are taken over as separate texts. They are not recalculated or
    // checked against each other, so the entry shows what the server booked.
    l.amount = rec::textForm(o, "amount");
    l.currentBalance = rec::textForm(o, "current_balance");
    l.addedBalance = rec::textForm(o, "added_balance");
    l.newBalance = rec::textForm(o, "new_balance");
    l.minusBalance = rec::textForm(o, "minus_balance");
    l.userId = rec::textForm(o, "user_id");
    l.orderId = rec::textForm(o, "order_id");
    l.outletId = rec::textForm(o, "outlet_id");
    l.transactionType = rec::text(o, "transaction_type");
    l.transactionDateTime = rec::text(o, "transaction_date_time");
    l.paymentMode = rec::textForm(o, "payment_mode");
    l.comment = rec::text(o, "comment");
    l.createdAt = rec::text(o, "created_at");
    l.updatedAt = rec::text(o, "updated_at");
    l.orderNo = rec::text(o, "order_no");
    l.orderTime = rec::text(o, "order_time");
    l.currency = rec::text(o, "currency");
    l.paymentModeText = rec::text(o, "payment_mode_text");
    return l;
}

// Writes all 21 members under the names fromJson reads, whether they are set or not.
Json LedgerPojo::toJson() const
{
    Json o = Json::object();
    o["id"] = rec::j(id);
    o["customer_id"] = rec::j(customerId);
    o["customer_membership_id"] = rec::j(customerMembershipId);
    o["amount"] = rec::j(amount);
    o["transaction_type"] = rec::j(transactionType);
    o["current_balance"] = rec::j(currentBalance);
    o["added_balance"] = rec::j(addedBalance);
    o["new_balance"] = rec::j(newBalance);
    o["minus_balance"] = rec::j(minusBalance);
    o["transaction_date_time"] = rec::j(transactionDateTime);
    o["outlet_id"] = rec::j(outletId);
    o["user_id"] = rec::j(userId);
    o["payment_mode"] = rec::j(paymentMode);
    o["order_id"] = rec::j(orderId);
    o["comment"] = rec::j(comment);
    o["created_at"] = rec::j(createdAt);
    o["updated_at"] = rec::j(updatedAt);
    o["order_no"] = rec::j(orderNo);
    o["order_time"] = rec::j(orderTime);
    o["currency"] = rec::j(currency);
    o["payment_mode_text"] = rec::j(paymentModeText);
    return o;
}

// --- CountryPojo -------------------------------------------------------------

CountryPojo CountryPojo::fromJson(const Json &o)
{
    CountryPojo c;
    c.id = rec::textForm(o, "id");
    c.name = rec::text(o, "name");
    return c;
}

Json CountryPojo::toJson() const
{
    Json o = Json::object();
    o["id"] = rec::j(id);
    o["name"] = rec::j(name);
    return o;
}

// One record is one state, and the row says so: "id" and "name" of the JSON become state_id and
// state_name.
RowMap CountryPojo::toMap() const
{
    RowMap r;
    r.set(QStringLiteral("state_id"), rec::dv(id));
    r.set(QStringLiteral("state_name"), rec::dv(name));
    return r;
}
