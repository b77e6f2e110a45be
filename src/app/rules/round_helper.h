#pragma once
// The outlet's cash rounding read from the settings ("isRoundFmt",
// "roundinfo", "dval"): the rule for the bill calculator, the rounded amount
// the payment dialogs show, and the rounding difference stored with an order.

#include "billing/bill_adapter.h"
#include "billing/round_rule.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class PrintFormat;
class QObject;

class RoundHelper {
public:
    double interval = 0;
    int ruleTag = 0;

    // "rounding_id" and "val_interval" of roundinfo as the last
    // applyRoundFormat read them ("null" for an absent member); unset before.
    static inline std::optional<QString> lastRoundingId;
    static inline std::optional<QString> lastValInterval;

    // The rule in force: disabled while isRoundFmt is off, roundinfo is empty
    // or malformed, or the outlet uses 3 decimals. Never fails.
    static QCoro::Task<RoundRule> currentRule();

    // x rounded by roundinfo (isRoundFmt is not consulted; 3 decimals leave
    // x as it is), in the format's display form. Fills interval and ruleTag
    // and the two last-read texts. Throws RecordTypeError when roundinfo is
    // not a JSON object.
    QCoro::Task<QString> applyRoundFormat(const PrintFormat &format, double x);

    // The stored rounding difference of an order for display: "0.00" for an
    // empty record, "" when it is absent, empty or zero, else the formatted
    // amount. Throws RecordTypeError when the record is not a JSON object.
    static QString extractRoundJSON(const QString &json, QObject *context);

    // "rounding_id" and "val_interval" of roundinfo as texts: the outlet's
    // rule that every rounded sale records. Empty texts when roundinfo is
    // empty or not a JSON object, or the member is absent or null.
    struct RuleIds {
        QString id, interval;
    };
    static RuleIds ruleIds();

    // Makes the bill calculator take its rule from here.
    static void installAsSource();
};

// The rounding source the bill adapter asks.
class RoundHelperSource final : public RoundRuleSource {
public:
    QCoro::Task<RoundRule> currentRule() override;
};
