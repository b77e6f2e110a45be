#pragma once
// The outlet's amount decimals for screens and documents that format
// amounts outside the bill: the loaded billing settings' count, else the
// stored setting (dval, 0 to 6), else 2.
int outletAmountDecimals();
