#pragma once
// A customer and what hangs on one: addresses, membership cards, custom
// fields, wallet-ledger entries and the states of the outlet's country.

#include "model/record_rules.h"
#include "model/row.h"

#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

struct AddressPojo {
    OptText latitude;
    OptText longitude;
    OptText addressTag;
    OptText address;
    OptText city;
    OptText landmark;
    OptText homeNo;
    OptText state;
    OptText zipcode;

    static AddressPojo fromJson(const Json &o);
    Json toJson() const;
    // One-line address of the customer forms: "12, Near Park, Main Road".
    QString addressText() const;

    bool operator==(const AddressPojo &) const = default;
};

struct CardPojo {
    OptText id;
    OptText customerId;
    OptText outletId;
    OptText cardNumber;
    OptText cardIssueDate;
    OptText cardExpiryDate;
    OptText currentBalance;
    OptText createdAt;
    OptText updatedAt;

    static CardPojo fromJson(const Json &o);
    Json toJson() const;

    bool operator==(const CardPojo &) const = default;
};

struct OptionsData {
    OptText optionText;

    static OptionsData fromJson(const Json &o);
    Json toJson() const;

    bool operator==(const OptionsData &) const = default;
};

struct FieldPojo {
    std::optional<int64_t> id;
    OptText fieldBelongsTo;
    OptText fieldName;
    std::optional<int64_t> isRequired;
    OptText fieldType;
    std::optional<std::vector<OptionsData>> optionsData;
    OptText defaultValue;
    OptText value;
    // Editing state of the customer forms: nothing yet, the edited or chosen
    // text, or the chosen option texts of a checkbox field. Never converted.
    std::variant<std::monostate, QString, QStringList> inputState;

    static FieldPojo fromJson(const Json &o);
    Json toJson() const;
    // The form sent to the server: only the id, the owner and the value.
    Json toSendJson() const;
    static FieldPojo fromMap(const RowMap &row);
    RowMap toMap() const;

    bool operator==(const FieldPojo &) const = default;
};

// The form field "customer_custom_fields": the JSON text of a list with the
// send form of each field, in list order.
QString customFieldsWire(const std::vector<FieldPojo> &fields);

struct CustomerPojo {
    OptText id;
    OptText name;
    OptText address;
    std::optional<std::vector<AddressPojo>> addressJson;
    OptText email;
    OptText phoneNo;
    OptText taxId;
    OptText dueAmt;
    OptText points;
    OptText walletCreditCustomer;
    OptText cardIssueDate;
    OptText cardExpiryDate;
    OptText cardno;
    OptText birthDate;
    std::optional<std::vector<CardPojo>> cardData;
    OptText walletBalance;
    std::optional<std::vector<FieldPojo>> customerCustomFields;

    static CustomerPojo fromJson(const Json &o);
    Json toJson() const;
    // Row of tblcustomer; the card columns only count on a canteen outlet.
    static CustomerPojo fromMap(const RowMap &row, bool canteen);
    RowMap toMap(bool canteen) const;

    bool operator==(const CustomerPojo &) const = default;
};

struct LedgerPojo {
    OptText id;
    OptText customerId;
    OptText customerMembershipId;
    OptText amount;
    OptText currentBalance;
    OptText addedBalance;
    OptText newBalance;
    OptText minusBalance;
    OptText userId;
    OptText orderId;
    OptText outletId;
    OptText transactionType;
    OptText transactionDateTime;
    OptText paymentMode;
    OptText comment;
    OptText createdAt;
    OptText updatedAt;
    OptText orderNo;
    OptText orderTime;
    OptText currency;
    OptText paymentModeText;

    static LedgerPojo fromJson(const Json &o);
    Json toJson() const;

    bool operator==(const LedgerPojo &) const = default;
};

struct CountryPojo {
    OptText id;
    OptText name;

    static CountryPojo fromJson(const Json &o);
    Json toJson() const;
    RowMap toMap() const;

    bool operator==(const CountryPojo &) const = default;
};
