#pragma once
// The outlet's amount form for screens and documents that format amounts
// outside the bill, from any screen: the loaded billing settings while they
// exist (the home screen makes them), else the stored settings, so a screen
// opened from the outlet admin dashboard formats as the till does.

// The amount decimals: the billing settings' count, else the stored setting
// (dval, 0 to 6), else 2.
int outletAmountDecimals();
// The whole-number switch (a whole amount without decimals): the billing
// settings' switch, else the stored setting no_decimal.
bool outletWholeNumbers();
