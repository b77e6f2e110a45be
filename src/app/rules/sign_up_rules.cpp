/*
 * Holds the sign-up decisions that need no widget. The values of a SignUpForm are checked, turned
 * into a JSON object to send, and the answer to it is mapped to an Outcome for the screen to act
 * on. Nothing is kept between calls, so the caller fills the form, deviceDetails included, before
 * registrationFields reads it.
 */
#include "rules/sign_up_rules.h"

#include "apis/request_outcome.h"
#include "model/send_order_pojo.h"

namespace signup {

namespace {
std::string s(const QString &t) { return t.toStdString(); }
} // namespace

std::optional<QString> emailError(const QString &text)
{
    if (text.isEmpty()) return QStringLiteral("empty_email");
    if (!text.contains(QLatin1Char('@')) || !text.contains(QLatin1Char('.'))) return QStringLiteral("invalid_email");
    return std::nullopt;
}

QString deviceDetails(const QString &computerName, int processors)
{
    // A computer named "till" with 4 processors gives the device_name "till 4"; the other two
    // members stay "till".
    const Json details{{"device_name", s(computerName + QLatin1Char(' ') + QString::number(processors))},
                       {"manufacturer", s(computerName)},
                       {"market_name", s(computerName)}};
    return QString::fromStdString(details.dump());
}

Json registrationFields(const SignUpForm &f)
{
    Json j = Json::object();
    j["email"] = s(f.email);
    j["name"] = s(f.brandName);
    j["phone_number"] = s(f.phone);
    j["type_of_business"] = s(f.typeId);
    j["contact_person_name"] = s(f.contactName);
    // The form has one phone number, so it is sent under both keys.
    j["contact_person_number"] = s(f.phone);
    j["address"] = s(f.address);
    j["latitude"] = s(f.latitude);
    j["longitude"] = s(f.longitude);
    j["country"] = s(f.countryName);
    j["city"] = s(f.city);
    j["radiopre"] = "yes";
    j["country_code"] = s(f.dialCode);
    j["approx_outlets"] = s(f.approxOutlets);
    j["is_verified"] = "no";
    j["timezone_id"] = "";
    j["platform_type"] = SendOrderPojo::kPlatformTag;
    j["device_details"] = s(f.deviceDetails);
    return j;
}

Outcome outcomeOf(const Json &reply)
{
    if (!reply.is_object() || !reply.contains("success")) return {};
    // A lost answer may have registered the brand: the request said so, and
    // a failure would say otherwise.
    if (api::outcomeUnknown(reply)) return {};
    // Reading a non-string as std::string would throw, so such a "msg" counts as empty, like a
    // missing one.
    const auto msgIt = reply.find("msg");
    const QString msg = msgIt != reply.end() && msgIt->is_string() ? QString::fromStdString(msgIt->get<std::string>())
                                                                   : QString();
    if (rec::textForm(reply["success"]) == QLatin1String("1")) {
        if (msg == QLatin1String("new") || msg == QLatin1String("existing")) return {Outcome::Kind::SuccessDialog, msg};
        if (!msg.isEmpty()) return {Outcome::Kind::MessageAndClose, msg};
        return {Outcome::Kind::Close, {}};
    }
    return {Outcome::Kind::Failed, msg};
}

QUrl termsUrl()
{
    // An unset variable and an empty one both read as empty text, so either leads to the built-in
    // page.
    const QString configured = qEnvironmentVariable("VELNAPOS_TERMS_URL");
    return QUrl(configured.isEmpty() ? QStringLiteral("https://www.velnapos.com/terms-and-conditions") : configured);
}

} // namespace signup
