#pragma once
// A context for PrintFormat that fixes the outlet's amount form (decimals
// and the whole-number switch) as it was when a print or send job started.
// The job owns it until it ends, so its amounts never fall back to the form
// of a screen that has closed meanwhile.

#include <QObject>

class AmountFormContext final : public QObject {
public:
    AmountFormContext(int decimals, bool wholeNumbers) : m_decimals(decimals), m_wholeNumbers(wholeNumbers) {}
    // The outlet's form now (outletAmountDecimals, outletWholeNumbers).
    static AmountFormContext *outletNow();

    int decimals() const { return m_decimals; }
    bool wholeNumbers() const { return m_wholeNumbers; }

private:
    int m_decimals;
    bool m_wholeNumbers;
};
