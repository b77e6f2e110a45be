#pragma once
// Amounts in words in the Indian numbering system (thousand, lakh, crore),
// as the A4 tax invoice prints them.

#include <QString>

#include <cstdint>

namespace AmountWords {

// A whole number in words, title case, no "and", no hyphens: 0 gives "Zero",
// 10,050,000 gives "One Crore Fifty Thousand", -15 gives "Minus Fifteen".
// The crore count is spelled the same way, so 100 crore and more work.
QString numToWords(int64_t n);

// The amount line of an invoice, upper case and ending in " ONLY": the
// amount is first rounded to the outlet's decimals, as the grand total
// shows it; the whole units are spelled, then the minor units at those
// decimals, named after the outlet's currency ("TWO THOUSAND FIFTY AND FIFTY
// PAISE ONLY"; at 3 decimals in dinars "TWELVE AND THREE HUNDRED FORTY FIVE
// FILS ONLY"). With 0 decimals there is no fraction. A currency whose minor
// unit has no name here states the fraction as a fraction ("AND 345/1000").
QString invoiceWords(double amount, int decimals, const QString &currency);

// The name of the minor unit of a currency (its code or symbol, any case)
// when it has `decimals` of them; "" when unknown.
QString minorUnitName(const QString &currency, int decimals);

} // namespace AmountWords
