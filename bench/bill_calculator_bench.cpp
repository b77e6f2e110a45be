// BillCalculator.calculate on a 500-line cart: tax-inclusive and tax-on-top
// lines, same-rate taxes with and without ids, line discounts and an amount
// discount on the bill. Run: build/bench/bench_bill_calculator_bench
#include "billing/bill_calculator.h"

#include <benchmark/benchmark.h>

namespace {

// Uses no random numbers, so each run prices the same cart.
std::vector<BillLine> cart(int n)
{
    const BillTax cgst{"1", "CGST", 9, "9"};
    const BillTax sgst{"2", "SGST", 9, "9"};
    const BillTax gst{"5", "GST", 18, "18"};
    const BillTax vat{"", "VAT", 5, "5"};
    const BillTax cess{"", "CESS", 2.5, "2.50"};
    std::vector<BillLine> lines;
    lines.reserve(n);
    for (int i = 0; i < n; ++i) {
        // For i = 30, 1110 % 1000 = 110 and 110 / 7 adds about 15.71, giving 25.71. Dividing by 7
        // leaves long fractions for the rounding to work on.
        const double amount = 10 + (i * 37 % 1000) / 7.0;
        BillLine l;
        // Tax-inclusive lines carry their amount in gross, tax-on-top lines in taxable. With 500
        // lines each case occurs 100 times.
        switch (i % 5) {
        case 0: l.taxIncluded = true; l.gross = amount; l.taxes = {cgst, sgst}; break;
        case 1: l.taxIncluded = false; l.taxable = amount; l.taxes = {gst}; break;
        case 2: l.taxIncluded = true; l.gross = amount; l.taxes = {vat, cess}; break;
        case 3: l.taxIncluded = false; l.taxable = amount; l.taxes = {cgst, sgst, cess}; break;
        default: l.taxIncluded = true; l.gross = amount; break; // no tax
        }
        if (i % 4 == 0) {
            l.lineDiscount = amount / 10;
            l.lineFlag = i % 8 == 0;
        }
        l.takesBillDiscount = i % 3 != 0;
        lines.push_back(std::move(l));
    }
    return lines;
}

void BM_Calculate500(benchmark::State &state)
{
    // Built before the loop, so only calculate is timed.
    const auto lines = cart(500);
    const BillCalculator calc(Money(2), RoundRule{true, 0.05, 1});
    const BillCharges charges{.servicePercent = 5, .serviceAmount = 0, .charge2 = 20, .charge3 = 0,
                              .totalPercent = 1.5};
    const BillDiscount discount{BillDiscountType::amount, 250, true};
    for (auto _ : state) {
        BillResult r = calc.calculate(lines, charges, discount);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Calculate500)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
