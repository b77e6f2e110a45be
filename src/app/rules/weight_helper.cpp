/*
 * Builds the texts of quick-pick chips as plain string lists. Weight chips depend on the unit's
 * name alone, while amount chips come from the stored "weight_amount" text split at commas or,
 * when that is empty, from the built-in amounts put through PrintFormat. amountchip makes the
 * format from its context and leaves the filtering to amountChipsFor.
 */
#include "rules/weight_helper.h"

#include "database/key_const.h"
#include "rules/print_format.h"

const QList<int> &WeightHelper::builtInAmounts()
{
    static const QList<int> list{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 150, 200, 250, 300, 500, 2000};
    return list;
}

QStringList WeightHelper::wList(const QString &unitName) const
{
    QStringList out;
    if (largeUnits.contains(unitName)) {
        for (int i = 1; i <= 10; ++i) out << QString::number(i);
    } else if (smallUnits.contains(unitName)) {
        for (int v : {100, 125, 150, 200, 250, 300, 400, 500, 600, 700, 800, 900, 1000}) out << QString::number(v);
    }
    return out;
}

QCoro::Task<QStringList> WeightHelper::aList(QObject *context) const
{
    const QString stored = KeyConst::retriveString(QStringLiteral("weight_amount"));
    if (!stored.isEmpty()) co_return stored.split(QLatin1Char(','));
    const PrintFormat format(context);
    QStringList out;
    for (int v : builtInAmounts()) out << format.setFormat(QString::number(v));
    // 1 to 9 come after 2000, so this list is not in ascending order.
    for (int v = 1; v <= 9; ++v) out << format.setFormat(QString::number(v));
    co_return out;
}

QCoro::Task<QStringList> WeightHelper::amountchip(QObject *context, double amount) const
{
    co_return amountChipsFor(PrintFormat(context), amount);
}

QStringList WeightHelper::amountChipsFor(const PrintFormat &format, double amount)
{
    const QString stored = KeyConst::retriveString(QStringLiteral("weight_amount"));
    QStringList out;
    if (!stored.isEmpty()) {
        const QStringList pieces = stored.split(QLatin1Char(','));
        for (const QString &piece : pieces) {
            bool ok = false;
            // Trimming serves the comparison alone: with " 100" stored and an amount of 60, the
            // chip stays " 100". An empty piece does not parse and drops out.
            const double v = piece.trimmed().toDouble(&ok);
            if (ok && amount <= v) out << piece;
        }
        return out;
    }
    for (int v : builtInAmounts())
        if (v >= amount) out << format.setFormat(QString::number(v));
    return out;
}
