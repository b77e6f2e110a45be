// Random days at the till, each fixed by its seed: the billing screen on the
// offscreen platform over the day's own SQLite file, items punched from the
// tile, by scan (now and then a code no item carries, its Quick add given a
// price that is no number and cancelled), + and -, the line editor's and the bill's discounts, sale
// tabs parked and brought back, the real payment dialog (one tender or
// parts through its split dialog; now and then a first try failing at the
// numbering or at a card terminal, also under a split or another tender,
// then the second try; after an approved terminal payment, cash and another
// sale tab refused before it is used; some under an outlet cash-rounding
// rule, some card, UPI and part payments with a mode charge), the outbox and its
// upload to an outlet server keeping an order book; between the sales,
// online orders accepted (one answered only after the next counter sale,
// one from its card while the auto-accept queue's accept is on its way),
// a client counter handing its sales over the LAN, this till as a client
// counter whose master keeps a sale and loses its answer (paid again from a
// new dialog), the cashier signing in again, a switch to another outlet and
// the discount rule turned over and back with a discounted cart open; on
// some days a loyalty partner
// (Bingage) whose member redeems through its dialog, its book held to the
// stored sales (days 14 and 77 try more than the part of the bill that
// takes a discount, 14 and 23 type a minus key), on others Qova or the
// outlet's advance loyalty through the dialog before the payment (points,
// an item reward), a Qova delivery order updated at the day's end, or Reelo,
// whose member redeems points, a bill coupon or an item coupon through its
// dialog before the payment dialog, its book held to the stored sales and
// now and then a Reelo sale returned or updated; at the day's end the roads
// after the sale and the money desk (cash in and out, a deposit, a wallet
// top-up, the day close, an exchange, some with a buy-two-get-one item and
// its free unit), now and then with the server's answer lost, and receipts
// and reprints read back from a capture printer (also from the server order
// detail and on an online or delivery order's accept), A4 invoices through
// pdftotext and full bills from the messaging link the till opens. After
// every step the
// rules that always hold are checked against the day's own ledger of what
// the customer did. A failure prints the seed, the steps so far and the
// check; VELNA_SCENARIO_SEEDS=<seed> replays the day (scripts/scenarios).

#include "scenario_day.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>

namespace {

// Days of every kind of outlet (two and three decimals, tax included and
// added, tills killed after a sale), then seeds kept because they once found
// a fault (regression cases).
// Days 1-24 also reach the identity steps: 1 and 5 (a paired terminal's
// numbers beside accepted online orders and client counters' sales), 2 (an
// accept answered after the next sale), 12 (an accept, then a sign-in),
// 16 and 22 (a hand-over sent again changed, and after the LAN server's
// restart), 8 (an outlet switch), 7 (the bill's customer carried over a
// sign-out, fixed); 1, 3, 11, 14, 22 and 31 (uploaded sales cleared, then
// a sign-in whose last bill is older or none, and the counter's, terminal's
// and client counters' next numbers), 56 (the same after a second cashier),
// 17, 31 and 278 (discounts measured without tax on the customer display),
// 1, 7, 14, 16 and 22 (a sign-out with a line on the customer display);
// 7 and 13 (a reprint from the server order detail) and 3, 7, 13, 24 and 56
// (the bill printed on an online or delivery order's accept, with a tip and
// a service charge left out or null, the screen now and then closed while
// it prints). 8, 14, 341204427 and 490770791: an exchange with a
// buy-two-get-one item (its free unit goes too); 996967149: the discount
// rule turned over and back with a discounted cart open;
// 3, 4, 12, 16 and 22 (this till a client counter whose master lost an
// answer, paid again for a reordered cart, after a switch to standalone or
// server, or with the master away for a tap).
// 20: the line editor saved untouched on a percent-discounted line (it took
// a per-unit discount member). 4, 14 and 35: the server loses its answer to
// a return, a cancel or an update; 15: a receipt of items sent without an
// HSN code (it printed the code as "null"); 17 and 18: the A4 invoice of a
// line as wide as its column (its figures were cut by the column);
// 162236372: a return under discounts measured without tax (the discount
// taken as stated with tax); 982781419: a converted estimate given up by
// saving its cart as a new estimate (the next sale must not close it).
const std::vector<uint64_t> kFixedSeeds = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                           13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                                           // an emptied sale tab brought back its removed lines
                                           56,
                                           // other tenders and charges: wallet, charges and a part payment
                                           30,
                                           // own points with cash, free, a tip; buy two get one on
                                           // three (its sets were rounded), the line editor saved
                                           // untouched on a weighed line (it took one kilogram's tax)
                                           31,
                                           // own points paid in part, wallet, part payment
                                           62,
                                           // a part above the bill refused
                                           77,
                                           // a part above what the points left refused
                                           83,
                                           // three decimals: points, points in part, a tip
                                           278,
                                           // the till dies in a wallet sale's success dialog (the sold tab came back)
                                           146,
                                           // an estimate with a discounted line of several units turned
                                           // into a sale (the line's discount taken as each unit's; 8 too);
                                           // five on buy two get one gave three free (the sets rounded)
                                           361,
                                           // a return tapped before the earlier returns came, then a
                                           // cancel after returns: what is left, what is still paid
                                           35,
                                           // a tipped sale reprinted from its order detail (the tip row)
                                           533415085,
                                           // three decimals: a receipt whose screen closed while it printed
                                           297570308,
                                           // a kept cart row whose item's stock changed meanwhile
                                           177371593,
                                           // discounts measured without tax: two free Shampoo on buy two
                                           // get one cost a unit (their price without tax rounded)
                                           367373465,
                                           // discounts measured without tax: a return after a line's
                                           // discount (every unit went back short of its price)
                                           162236372,
                                           // discounts measured without tax: the cart's Discount total
                                           // a unit off what its rows save (the before-tax part worked
                                           // back from the tax; a free line's whole price)
                                           996967149, 131367043,
                                           // discounts measured without tax, three decimals: two free
                                           // Shampoo cost a unit (their worked value rounded by the
                                           // display's rule, a unit under the line)
                                           415378919,
                                           // a converted estimate's cart saved as a new estimate, then
                                           // another sale: the first estimate stays open
                                           982781419,
                                           // points redeemed on 58 mm: the label fills the line, its
                                           // figure goes on the next
                                           341204427,
                                           // a converted estimate sold by the wallet sale the till dies
                                           // in: the sale keeps its estimate across the restart
                                           956257904,
                                           // five free Shampoo with tax added: their row saves 5 x the
                                           // unit price shown, two units over what the till takes off
                                           354164112,
                                           // a UPI charge of 2 % on 30.525: a half, rounded up
                                           865217118,
                                           // a UPI sale with a mode charge: another till's part-paid
                                           // copy completed to the bill with the charge, and an update
                                           // of the sale keeps the charge
                                           119728896,
                                           // one item on two lines at two prices, returned from two tills:
                                           // what came back counts against the dearer line
                                           142305273,
                                           // a cash delivery filed from a card sale with its mode charge
                                           409304036,
                                           // discounts measured without tax: a Bingage redemption
                                           // took its tax off the bill too
                                           490770791,
                                           // discounts measured without tax: a Bingage redemption no
                                           // bill discount takes off to the unit, given again at the
                                           // nearest drop (after a first try that failed)
                                           5144,
                                           // the back office: an item scanned while a stock-in is sent
                                           // (the answer cleared it unsent); 3 and 5 above: a stock-in, a
                                           // purchase return, a supplier payment left unanswered sent again
                                           // unasked (the stock-in from its screen opened anew)
                                           87,
                                           // own points paid by UPI: its QR asks for the bill the points left
                                           272,
                                           // own points at the card terminal, its start unanswered after the
                                           // points were given; the second try from the bill as it was
                                           370,
                                           // Reelo: a coupon sale returned in part (its bill posted again
                                           // without the coupon)
                                           1012,
                                           // Reelo: an item coupon on one Tea (its discount taken again
                                           // off the bill)
                                           1213,
                                           // a bill discount on one unit, then + three times: each new unit
                                           // took the one unit's share rounded, not its exact share
                                           177232214,
                                           // a one-unit bill discount share on a price with tax in it (undiscounted sale price, discounted tax)
                                           11555323};


std::vector<uint64_t> parseSeeds(const std::string &text)
{
    std::vector<uint64_t> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) out.push_back(std::stoull(item));
    return out;
}

// VELNA_SCENARIO_SEEDS: exactly these days. Otherwise the fixed list and a
// few random days (VELNA_SCENARIO_RANDOM of them, 3 by default), printed so
// a failing one can be replayed.
std::vector<uint64_t> seedsOfThisRun()
{
    if (const char *s = std::getenv("VELNA_SCENARIO_SEEDS"); s && *s) return parseSeeds(s);
    std::vector<uint64_t> seeds = kFixedSeeds;
    int random = 3;
    if (const char *r = std::getenv("VELNA_SCENARIO_RANDOM"); r && *r) random = std::atoi(r);
    std::random_device rd;
    std::mt19937_64 g((uint64_t(rd()) << 32) ^ uint64_t(rd()) ^
                      uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::cerr << "scenario days of this run, random ones:";
    for (int i = 0; i < random; ++i) {
        const uint64_t s = g() % 1000000000ull;
        seeds.push_back(s);
        std::cerr << ' ' << s;
    }
    std::cerr << std::endl;
    return seeds;
}

class Day : public scen::DayFixture, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(Day, EveryStepKeepsTheRules) { playDay(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Seeds, Day, ::testing::ValuesIn(seedsOfThisRun()),
                         [](const ::testing::TestParamInfo<uint64_t> &i) { return "seed_" + std::to_string(i.param); });

} // namespace
