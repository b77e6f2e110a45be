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
// amount is first rounded to the outlet's decimals; the rupees are spelled,
// then the paise ("TWO THOUSAND FIFTY AND FIFTY PAISE ONLY"). With 0
// decimals there are no paise; with more than 2 the paise are the amount
// rounded to 2 decimals (a paisa is the smallest unit with a name).
QString invoiceWords(double amount, int decimals);

} // namespace AmountWords
