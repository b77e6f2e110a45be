#pragma once
// Quick chips of the weight entry and payment dialogs: weight chips by unit,
// money-amount chips ("weight_amount", else a built-in list) and the cash
// chips not below an amount. No state between calls.

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class PrintFormat;
class QObject;

class WeightHelper {
public:
    const QStringList largeUnits{QStringLiteral("PIECES"),   QStringLiteral("LITRE"),     QStringLiteral("KILOGRAM"),
                                 QStringLiteral("METRIC_TON"), QStringLiteral("OUNCE"),   QStringLiteral("POUND"),
                                 QStringLiteral("STONE"),    QStringLiteral("SHORT_TON"), QStringLiteral("LONG_TON")};
    const QStringList smallUnits{QStringLiteral("MILLILITRE"), QStringLiteral("MICROGRAM"),
                                 QStringLiteral("MILLIGRAM"), QStringLiteral("GRAM")};

    // "1".."10" for a large unit, "100".."1000" (13) for a small one, else none.
    QStringList wList(const QString &unitName) const;
    // The stored amount pieces as stored, else the built-in list and 1..9,
    // formatted with the outlet's decimals.
    QCoro::Task<QStringList> aList(QObject *context) const;
    // The chips whose value is at least amount: stored pieces as stored
    // (a piece that is not a number is left out), else the built-in list
    // formatted.
    QCoro::Task<QStringList> amountchip(QObject *context, double amount) const;
    // The same, for callers that hold the outlet's format already.
    static QStringList amountChipsFor(const PrintFormat &format, double amount);

    static const QList<int> &builtInAmounts();
};
