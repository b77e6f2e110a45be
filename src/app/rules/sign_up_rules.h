#pragma once
// The brand sign-up's rules without its widgets: the field checks, the
// device details, the "register_brand" fields and what a reply leads to.

#include "model/record_rules.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace signup {

// The form's values as they are sent.
struct SignUpForm {
    QString brandName;
    QString email;
    QString phone;
    QString typeId;
    QString contactName;
    QString address;
    QString latitude;
    QString longitude;
    QString countryName;
    QString city;
    QString dialCode;
    QString approxOutlets = QStringLiteral("1");
    QString deviceDetails;
};

// The translation key of the e-mail field's error: "empty_email" for an
// empty text, "invalid_email" when it lacks "@" or "." anywhere.
std::optional<QString> emailError(const QString &text);

// {"device_name":"<name> <processors>","manufacturer":"<name>","market_name":"<name>"}
QString deviceDetails(const QString &computerName, int processors);

// The "register_brand" fields, in the order sent.
Json registrationFields(const SignUpForm &form);

// What the screen does with the reply.
struct Outcome {
    enum class Kind {
        Nothing,     // no "success", or no answer: nothing more is said
        SuccessDialog, // "msg" "new" or "existing": the success dialog, then close
        MessageAndClose, // another "msg": shown, then close
        Close,       // no "msg": close without a word
        Failed,      // refused: `text` shown ("" means the generic failure text)
    };
    Kind kind = Kind::Nothing;
    QString text;
};
Outcome outcomeOf(const Json &reply);

// The terms-and-conditions page (VELNAPOS_TERMS_URL overrides it).
QUrl termsUrl();

// The country the dial-code picker starts on.
inline constexpr const char *kStartCountry = "IN";

} // namespace signup
