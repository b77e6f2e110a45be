/*
 * Reads the outlet's rounding settings and turns them into a rule, a rounded amount or texts to
 * store. The bill calculator gets its rule through RoundHelperSource, which is installed during
 * static initialisation and forwards to currentRule. That path and ruleIds treat a malformed
 * roundinfo as no rule, whereas applyRoundFormat throws. Each call reads the settings again, so a
 * changed setting takes effect on the next call.
 */
#include "rules/round_helper.h"
#include "model/bounded_json.h"

#include "database/key_const.h"
#include "rules/print_format.h"
#include "model/record_rules.h"

namespace {

double intervalOf(const Json &info)
{
    bool ok = false;
    const double v = rec::textForm(info, "val_interval").trimmed().toDouble(&ok);
    return info.contains("val_interval") && ok ? v : 0.0;
}

// Only whole-number text counts: "2" gives 2, while "1.5" or an absent member gives 0.
int tagOf(const Json &info)
{
    bool ok = false;
    const int v = rec::textForm(info, "rule_tag").trimmed().toInt(&ok);
    return info.contains("rule_tag") && ok ? v : 0;
}

bool threeDecimals() { return KeyConst::retriveString(QStringLiteral("dval")) == QLatin1String("3"); }

} // namespace

QCoro::Task<RoundRule> RoundHelper::currentRule()
{
    if (!KeyConst::retriveVal(QStringLiteral("isRoundFmt"))) co_return RoundRule::disabled();
    const QString info = KeyConst::retriveString(QStringLiteral("roundinfo"));
    if (info.isEmpty() || threeDecimals()) co_return RoundRule::disabled();
    // The discarding parse is used here so that broken text ends in a disabled rule rather than an
    // exception in the bill calculation.
    const Json o = rec::parseBoundedOrDiscarded(ss(info));
    if (o.is_discarded() || !o.is_object()) co_return RoundRule::disabled();
    RoundRule rule;
    rule.enabled = true;
    rule.interval = intervalOf(o);
    rule.tag = tagOf(o);
    co_return rule;
}

QCoro::Task<QString> RoundHelper::applyRoundFormat(const PrintFormat &format, double x)
{
    const QString info = KeyConst::retriveString(QStringLiteral("roundinfo"));
    const bool skip = threeDecimals();
    if (!info.isEmpty()) {
        const Json o = rec::parse(info);
        if (!o.is_object()) throw RecordTypeError("roundinfo is not a JSON object");
        // These fields are filled before the skip test, so they reflect roundinfo even when three
        // decimals leave x unrounded. With an empty roundinfo they keep their earlier values.
        ruleTag = tagOf(o);
        interval = intervalOf(o);
        lastRoundingId = rec::textForm(o, "rounding_id");
        lastValInterval = rec::textForm(o, "val_interval");
        if (!skip) {
            RoundRule rule;
            rule.enabled = true;
            rule.interval = interval;
            rule.tag = ruleTag;
            x = rule.apply(x);
        }
    }
    co_return format.setFormat(rec::numberText(x));
}

RoundHelper::RuleIds RoundHelper::ruleIds()
{
    RuleIds ids;
    const QString info = KeyConst::retriveString(QStringLiteral("roundinfo"));
    if (info.isEmpty()) return ids;
    const Json o = rec::parseBoundedOrDiscarded(ss(info));
    if (o.is_discarded() || !o.is_object()) return ids;
    // An absent or null member becomes an empty text here, unlike the "null" that applyRoundFormat
    // leaves in its last-read texts.
    ids.id = rec::textFormOrWhenNull(o, "rounding_id", QString());
    ids.interval = rec::textFormOrWhenNull(o, "val_interval", QString());
    return ids;
}

QString RoundHelper::extractRoundJSON(const QString &json, QObject *context)
{
    if (json.isEmpty()) return QStringLiteral("0.00");
    const Json o = rec::parse(json);
    if (!o.is_object()) throw RecordTypeError("rounding record is not a JSON object");
    // Records without the member show no difference.
    if (!o.contains("cash_rounding") || o["cash_rounding"].is_null()) return QString();
    const QString text = rec::textForm(o, "cash_rounding");
    if (text.isEmpty()) return QString();
    const QString formatted = PrintFormat(context).setFormat(text);
    bool ok = false;
    const double v = formatted.toDouble(&ok);
    // Zero is tested on the formatted text, so a difference too small to show at the format's
    // decimals is hidden as well.
    if (ok && v == 0) return QString();
    return formatted;
}

QCoro::Task<RoundRule> RoundHelperSource::currentRule()
{
    // The class name is needed: a bare currentRule() would call this override again without end.
    RoundRule rule = co_await RoundHelper::currentRule();
    co_return rule;
}

void RoundHelper::installAsSource()
{
    // The installed pointer refers to this object, so it is static and outlives the call.
    static RoundHelperSource source;
    RoundRuleSource::install(&source);
}

namespace {
// The bill calculator takes the outlet's rule from the start.
const bool g_sourceInstalled = [] {
    // The install runs as a side effect of initialising the constant, before main in a normal
    // program start, so it must not rely on dynamically initialised globals of other source files.
    RoundHelper::installAsSource();
    return true;
}();
} // namespace
