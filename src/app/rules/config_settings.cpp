/*
 * Turns the outlet's settings reply into stored key and text pairs. writes builds an ordered list
 * without saving anything, apply saves it, and replaceCustomFields handles the customers' custom
 * fields, which are kept apart from these keys. The order of the list matters: several keys are
 * written with a default first and again with the real value, and apply saves them in sequence, so
 * the later one stands. Switches are mostly stored as the texts "true" and "false". A key that
 * writes leaves out is not saved by apply.
 */
#include "rules/config_settings.h"

#include "database/db_cuisine.h"
#include "database/db_cust_fields.h"
#include "database/key_const.h"
#include "model/customer_records.h"
#include "rules/settings_page.h"

namespace {

// Points into the reply, so it is valid only while the reply lives. A member that holds null is
// still found; present is the test that rules null out.
const Json *member(const Json &o, const char *k)
{
    if (!o.is_object()) return nullptr;
    auto it = o.find(k);
    return it == o.end() ? nullptr : &*it;
}

bool present(const Json &o, const char *k)
{
    const Json *m = member(o, k);
    return m && !m->is_null();
}

// The member's value itself; absent or null gives empty text.
QString raw(const Json &o, const char *k)
{
    const Json *m = member(o, k);
    if (!m || m->is_null()) return {};
    return rec::textForm(*m);
}

QString tf(const Json &o, const char *k) { return rec::textForm(o, k); }

QString sw(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

// Switch rule: present, not empty and equal to `x`.
QString rule(const Json &o, const char *k, const char *x)
{
    // An absent member gives "false" and the match is exact, case included: "Enable" does not
    // switch on a rule that asks for "enable".
    const QString v = raw(o, k);
    return sw(!v.isEmpty() && v == QLatin1String(x));
}

bool is(const Json &o, const char *k, const char *x) { return raw(o, k) == QLatin1String(x); }

// The JSON text of a list member; empty text when absent, null or empty.
QString listText(const Json &o, const char *k)
{
    const Json *m = member(o, k);
    if (!m || m->is_null()) return {};
    // An empty list gives no text instead of "[]", so callers can test for emptiness.
    if (m->is_array() && m->empty()) return {};
    return rec::dump(*m);
}

} // namespace

std::vector<ConfigSettings::Write> ConfigSettings::writes(const Json &r, bool fromHome, const QString &now)
{
    std::vector<Write> w;
    w.reserve(140);
    auto put = [&w](const char *key, const QString &value) { w.emplace_back(QString::fromLatin1(key), value); };

    // Rounding.
    if (is(r, "is_rounding_on", "on") && present(r, "rounding_id") && raw(r, "rounding_id") != QLatin1String("0")) {
        // Rounding needs the switch on and an id other than "0". Otherwise only isRoundFmt is
        // written and roundinfo is not, so the flag has to be read before the details.
        Json info = Json::object();
        info["val_interval"] = ::ss(raw(r, "interval_number"));
        info["rule_tag"] = ::ss(raw(r, "rounding_tag"));
        info["rounding_id"] = ::ss(tf(r, "rounding_id"));
        put("roundinfo", rec::dump(info));
        put("isRoundFmt", sw(true));
    } else {
        put("isRoundFmt", sw(false));
    }
    // The outlet's own value wins over the general one; a null outlet value counts as absent here.
    put("show_pricewt", present(r, "outlet_show_item_price_without_tax") ? tf(r, "outlet_show_item_price_without_tax")
                                                                          : tf(r, "show_item_price_without_tax"));
    // The reverse of rule: only "false" turns it off, so an absent member gives "true".
    put("cashier_per", sw(!is(r, "allow_payment", "false")));
    put("outlet_pin", tf(r, "pin"));
    put("amount_point", member(r, "outlet_points_per_one_currency") ? tf(r, "outlet_points_per_one_currency")
                                                                     : tf(r, "points_per_one_currency"));
    {
        const QString s = raw(r, "service_charges");
        // Anything but empty or "disable" counts as on, so "10" as well as "enable" gives "true".
        put("service_charge", sw(!s.isEmpty() && s != QLatin1String("disable")));
    }
    put("askpin", rule(r, "check_pin_admin", "true"));
    put("cashierPin", rule(r, "check_pin_cashier", "true"));
    put("dval", tf(r, "decimal_value"));
    // The default goes in first and is overruled by a second write of the same key; swapped, the
    // default would win.
    put("no_decimal", sw(false));
    if (is(r, "no_decimal", "true")) put("no_decimal", sw(true));

    // Each pair is the stored key and then the reply's member; the two often differ, as in
    // "truck_inv" from "recipe_inventory".
    static const char *const identity[][2] = {
        {"restaurant_name", "name"},        {"restaurant_address", "address"},
        {"restaurant_phone", "phno"},       {"restaurant_img", "logo"},
        {"gstno", "gst_no"},                {"currency", "currency"},
        {"cash_drawer", "cash_drawer"},     {"brandname", "brand_name"},
        {"type", "type_of_business"},       {"emails", "reporting_emails"},
        {"truck_inv", "recipe_inventory"},  {"deduct", "start_stock_deduct"},
        {"footer_phone", "recipt_footer_phone"}, {"packaging_charge", "packaging_charge"},
    };
    for (const auto &p : identity) put(p[0], tf(r, p[1]));

    put("online_order", rule(r, "urbanpiper_status", "on"));
    {
        const QString foc = tf(r, "foc_amt");
        put("foc_limit_val", foc.isEmpty() ? QStringLiteral("0") : foc);
    }
    put("checkfoc", rule(r, "check_foc", "true"));
    put("cust_app", rule(r, "is_customer_app_enabled", "yes"));
    put("advance_order", tf(r, "advance_order"));
    put("max_date", tf(r, "adv_order_duration"));
    put("allow_update_order", rule(r, "allow_update_order", "enable"));
    put("item_discount", rule(r, "allow_item_wise_discount", "enable"));
    put("item_master", sw(!is(r, "item_master_on_app", "disable")));

    static const char *const payTexts[][2] = {
        {"Kiosk", "kiosk_url"},
        {"tip_cal", "tip_calculation"},
        {"tip_pref", "tip_calculation_preference"},
        {"cust_card_membership", "cust_card_membership_enable"},
        {"phonepe_status", "phonepe_enable"},
        {"phonepe_paymode", "phonepe_mapped_pay_mode"},
        {"phonepe_paymode_qrcode", "phonepe_upi_dynamic_qrcode"},
        {"paytm_status", "paytm_enable"},
        {"paytm_qrcode_status", "dynamicqr_status"},
        {"paytm_edc_status", "edc_status"},
        {"paytm_paymentreq_status", "paymentrequest_status"},
    };
    for (const auto &p : payTexts) put(p[0], tf(r, p[1]));

    // A pay mode is kept only while its own status is "true"; otherwise empty text is written, so
    // a mode from an earlier reply does not linger.
    put("paytm_paymode_qrcode", is(r, "dynamicqr_status", "true") ? tf(r, "dynamicqr_payment_mode") : QString());
    put("paytm_paymode_cm", is(r, "edc_status", "true") ? tf(r, "edc_payment_mode") : QString());
    put("paytm_terminals", is(r, "edc_status", "true") ? listText(r, "edc_terminal_id") : QString());
    put("paytm_paymode_pr",
        is(r, "paymentrequest_status", "true") ? tf(r, "paymentrequest_payment_mode") : QString());
    put("endday_restriction", raw(r, "settlement_restriction"));
    // These two are written only when the reply brings them; without them the stored values stay.
    if (present(r, "sms_setting")) put("sms_settings", tf(r, "sms_setting"));
    if (present(r, "payment_wise_charges")) put("payment_wise_charges", tf(r, "payment_wise_charges"));
    if (is(r, "bharatpe_enable", "true")) {
        if (is(r, "bharatpe_dynamicqr_status", "true"))
            put("bharatpe_paymode_qrcode", raw(r, "bharatpe_dynamicqr_payment_mode"));
        if (is(r, "bharatpe_edc_status", "true")) put("bharatpe_paymode_cm", raw(r, "bharatpe_edc_payment_mode"));
    }
    if (is(r, "nmi_enable", "true")) put("nmi_paymode", raw(r, "nmi_payment_mode"));

    // Emptied first and filled only when enabled with a non-empty value, so switching off clears
    // both.
    put("pinelab_paymode", QString());
    put("pinelab_devices", QString());
    if (is(r, "pinelabs_enable", "true")) {
        const QString mode = raw(r, "pinelabs_mapped_pay_mode");
        if (!mode.isEmpty()) put("pinelab_paymode", mode);
        const QString devices = listText(r, "pinelabs_device_extra");
        if (!devices.isEmpty()) put("pinelab_devices", devices);
    }
    put("category_tag", rule(r, "category_tag", "enable"));
    put("bingage_loyalty", rule(r, "bingage_enable", "true"));

    put("wera_food_merchantid", QString());
    {
        // The merchant id is stored only with this switch on; the empty write above clears it in
        // every other case.
        const QString wera = rule(r, "werafoods_status", "on");
        put("wera_food_order", wera);
        if (wera == QLatin1String("true") && !raw(r, "werafood_merchant_id").isEmpty())
            put("wera_food_merchantid", tf(r, "werafood_merchant_id"));
    }
    put("loyalty_offer", rule(r, "loyalty_offer_exist", "true"));
    put("qova_point", rule(r, "qova_enable", "true"));
    put("upi_id", raw(r, "upi_id").isEmpty() ? QString() : tf(r, "upi_id"));
    put("reelo", sw(false));
    if (is(r, "reelo_enable", "true")) put("reelo", sw(true));

    // The stored names follow no single pattern ("pin_end_day_status" but
    // "pin_status_orders_list"), so each pair is spelled out. raw makes an absent pin empty text,
    // which clears an earlier one.
    static const char *const pins[][2] = {
        {"pin_manual_discount", "manual_discount_pin"},
        {"pin_manual_discount_status", "manual_discount_pin_status"},
        {"pin_cancel_item_dinein", "cancel_item_dinein_pin"},
        {"pin_cancel_item_dinein_status", "cancel_item_dinein_pin_status"},
        {"pin_duplicate_print", "duplicate_print_pin"},
        {"pin_duplicate_print_status", "duplicate_print_pin_status"},
        {"pin_end_day", "end_day_pin"},
        {"pin_end_day_status", "end_day_pin_status"},
        {"pin_change_paymode", "change_pay_mode_pin"},
        {"pin_change_paymode_status", "change_pay_mode_pin_status"},
        {"pin_cancel_order", "cancel_order_pin"},
        {"pin_cancel_order_status", "cancel_order_pin_status"},
        {"pin_printer_settings", "printer_settings_pin"},
        {"pin_printer_settings_status", "printer_settings_pin_status"},
        {"pin_device_summary_status", "device_summary_pin_status"},
        {"pin_device_summary", "device_summary_pin"},
        {"cancel_previous_date_orders_status", "cancel_previous_date_orders_status"},
        {"add_wallet_balance_pin", "add_wallet_balance_pin"},
        {"pin_status_add_wallet_balance", "add_wallet_balance_pin_status"},
        {"orders_list_pin", "orders_list_pin"},
        {"pin_status_orders_list", "orders_list_pin_status"},
        {"allow_cashier_admin", "admin_access_from_order_screen_status"},
    };
    for (const auto &p : pins) put(p[0], raw(r, p[1]));

    put("razorpay_enable", raw(r, "razorpay_instore_cloud_enable"));
    put("razorpay_payment_mode", is(r, "razorpay_instore_cloud_enable", "enable")
                                     ? raw(r, "razorpay_instore_cloud_payment_mode")
                                     : QString());
    put("salseman_selection", rule(r, "salesman_selection_setting", "enable"));
    {
        const QString canteen = rule(r, "canteen_module", "enable");
        put("canteen", canteen);
        // Quick mode is switched on along with the canteen except when fromHome is set, and is
        // never switched off here.
        if (canteen == QLatin1String("true") && !fromHome) put("quick_mode", sw(true));
    }
    put("allow_other_payment_mode", rule(r, "allow_other_pay_modes", "true"));
    put("pin_report", raw(r, "report_restriction_pin"));
    put("pin_report_status", raw(r, "report_restriction_pin_status"));
    put("advance_bank_deposite", rule(r, "advance_bank_deposite", "on"));
    if (is(r, "mirvo_dinein_status", "enable")) put("dinein_view", sw(true));
    put("print_update_dinein_order", rule(r, "dinein_order_update_after_print_status", "enable"));
    put("upload_order_photo", rule(r, "upload_photo_per_order_status", "enable"));
    put("cashier_price_update_status", raw(r, "cashier_price_update_status"));
    put("cashier_reconsile_stock_status", raw(r, "cashier_reconsile_stock_status"));
    put("cashier_stock_add_status", raw(r, "cashier_stock_add_status"));

    if (is(r, "multiple_price", "enable")) {
        auto priceOr = [&r](const char *k) {
            const QString v = raw(r, k);
            return v.isEmpty() ? QStringLiteral("price") : v;
        };
        put("multiple_price", sw(true));
        put("take_away_price", priceOr("take_away_price"));
        put("dine_in_price", priceOr("dine_in_price"));
        put("delivery_price", priceOr("delivery_price"));
        put("price_label", raw(r, "price_label"));
        put("other_price_label", raw(r, "other_price_label"));
    } else {
        // All five companion keys are written back to their plain values, or choices from the time
        // it was on would remain.
        put("multiple_price", sw(false));
        put("take_away_price", QStringLiteral("price"));
        put("delivery_price", QStringLiteral("price"));
        put("dine_in_price", QStringLiteral("price"));
        put("price_label", QString());
        put("other_price_label", QString());
    }
    {
        const QString b2b = rule(r, "b2b_invoice", "on");
        put("b2b_invoice", b2b);
        // B2B invoices force manual_igst off; with them off, manual_igst is not touched.
        if (b2b == QLatin1String("true")) put("manual_igst", sw(false));
    }
    put("estimate_order", rule(r, "estimate_orders", "enable"));
    if (is(r, "mosambee_enable", "true")) {
        put("mosambee_paymode", raw(r, "mosambee_mapped_pay_mode"));
        const Json *devices = member(r, "mosambee_devices");
        // Unlike listText, an absent or null list gives the text "null" here and an empty one
        // "[]"; only the disabled branch stores empty text.
        put("mosambee_devices", devices ? rec::dump(*devices) : QStringLiteral("null"));
    } else {
        put("mosambee_paymode", QString());
        put("mosambee_devices", QString());
    }
    // Both defaults go in first. A reply with "option_2" and an op_time then overwrites both,
    // while one with "option_1" leaves opening_time empty.
    put("reporting_time", QStringLiteral("option_1"));
    put("opening_time", QString());
    {
        const QString rt = raw(r, "reporting_time");
        if (!rt.isEmpty()) {
            put("reporting_time", rt);
            if (rt == QLatin1String("option_2")) put("opening_time", raw(r, "op_time"));
        }
    }
    put("packages", sw(false));
    if (is(r, "packages", "enable")) put("packages", sw(true));
    put("advance_loyalty", sw(false));
    put("earn_points_all_orders", sw(false));
    if (is(r, "advance_loyalty", "enable")) {
        put("advance_loyalty", sw(true));
        // Earning on all orders counts only within advance_loyalty; without it the "false" above
        // stands, even if the reply enables it.
        if (is(r, "earn_points_on_all_orders", "enable")) put("earn_points_all_orders", sw(true));
    }
    put("financial_year", QString());
    if (!raw(r, "financial_year").isEmpty()) put("financial_year", raw(r, "financial_year"));
    // The reply says whether to hide, so the test is turned round: "enable" gives "false" and an
    // absent member gives "true".
    put("split_status", sw(!is(r, "hide_split_payment_mode_status", "enable")));
    put("custom_discount_status", rule(r, "allow_custom_discount_status", "enable"));
    put("online_platform", QString());
    put("online_pl_setting", QString());
    {
        const QString platforms = listText(r, "online_order_platform");
        // Platform settings are kept only beside a non-empty platform list; without one both keys
        // stay empty.
        if (!platforms.isEmpty()) {
            put("online_platform", platforms);
            const QString plSettings = listText(r, "online_order_platform_settings");
            if (!plSettings.isEmpty()) put("online_pl_setting", plSettings);
        }
    }
    put("app_version", QStringLiteral("0.0.1"));
    put("updatetime", now);
    return w;
}

void ConfigSettings::apply(const std::vector<Write> &writes, const QStringList &skip)
{
    SQLite::Database &db = DBCuisine::db().database();
    // One transaction covers all the writes: commit is reached only after the last one, and a
    // throw on the way skips it.
    sqldb::Transaction tx(db);
    // Saved in list order, which the keys written twice rely on. A key in skip keeps its stored
    // value, as all its writes are passed over.
    for (const Write &w : writes)
        if (!skip.contains(w.first)) KeyConst::saveString(w.first, w.second);
    // A terminal chosen from the last list may not be this outlet's now.
    settingspage::dropUnlistedTerminals();
    tx.commit();
}

void ConfigSettings::replaceCustomFields(const Json &reply)
{
    // All fields are parsed before the old ones are deleted, so an entry that throws leaves the
    // stored set as it was. A reply with no such list, or an empty one, ends with no fields at
    // all.
    std::vector<FieldPojo> fields;
    if (const Json *m = member(reply, "customer_custom_fields"); m && m->is_array())
        for (const Json &e : *m) fields.push_back(FieldPojo::fromJson(rec::requireObject(e, "custom field")));
    SQLite::Database &db = DBCuisine::db().database();
    sqldb::Transaction tx(db);
    DBCustFields::deleteAll();
    for (const FieldPojo &f : fields) DBCustFields::addField(f);
    tx.commit();
}
