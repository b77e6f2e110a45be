// The pieces the line dialogs and inventory screens share: the unit radios
// built from a record, and the emptying of a layout before a redraw.

#include "model/stock_records.h"
#include "ui/inventory/inventory_layout.h"
#include "ui/inventory/line_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

// This test does not use the inventory fixture, so it brings its own printer for failed
// comparisons.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Keeps two kinds of missing text apart: a null pointer gives no value, while "" gives a value
// that is empty.
OptText opt(const char *s) { return s ? OptText(QString::fromLatin1(s)) : std::nullopt; }

// Builds a record from each row and compares the name, id, label and checked state of the radios
// made from it.
TEST(LineDialogParts, UnitRadiosFollowTheRecordAndTheRules)
{
    struct Radio {
        QString name, id, label;
        bool checked;
    };
    struct Case {
        const char *name;
        const char *purchasedId, *purchasedName, *usedId, *usedName;
        bool withUsed;
        const char *selected;
        bool transferRules;
        std::vector<Radio> radios;
    };
    // A radio is checked when its id equals the choice, so "9" checks neither 7 nor 8. A missing
    // id becomes "", which an empty choice then matches, except under the transfer rules, where an
    // empty choice checks nothing. Those rules also put the id in place of a missing name: id 7
    // without a name is labelled "7" there and blank elsewhere.
    const Case cases[] = {
        {"purchased only", "7", "kg", "8", "g", false, "7", false, {{"unitPurchased", "7", "kg", true}}},
        {"both, used chosen", "7", "kg", "8", "g", true, "8", false,
         {{"unitPurchased", "7", "kg", false}, {"unitUsed", "8", "g", true}}},
        {"no name shows nothing", "7", nullptr, "8", "", true, "", false,
         {{"unitPurchased", "7", "", false}, {"unitUsed", "8", "", false}}},
        {"transfer: no name shows the id", "7", nullptr, "8", "", true, "9", true,
         {{"unitPurchased", "7", "7", false}, {"unitUsed", "8", "8", false}}},
        {"empty id is chosen by an empty choice", nullptr, "kg", "8", "g", true, "", false,
         {{"unitPurchased", "", "kg", true}, {"unitUsed", "8", "g", false}}},
        {"transfer: an empty choice checks none", nullptr, "kg", "8", "g", true, "", true,
         {{"unitPurchased", "", "kg", false}, {"unitUsed", "8", "g", false}}},
    };
    for (const Case &c : cases) {
        StockItemPojo item;
        item.purchasedUnitId = opt(c.purchasedId);
        item.purchasedUnitName = opt(c.purchasedName);
        item.usedUnitId = opt(c.usedId);
        item.usedUnitName = opt(c.usedName);
        const QList<lineDialog::UnitRadio> got =
            lineDialog::unitRadios(item, c.withUsed, QString::fromLatin1(c.selected), c.transferRules);
        // Stops here on a wrong count, because the loop below indexes got by the expected length.
        ASSERT_EQ(size_t(got.size()), c.radios.size()) << c.name;
        for (size_t i = 0; i < c.radios.size(); ++i) {
            const lineDialog::UnitRadio &r = got[qsizetype(i)];
            EXPECT_EQ(QString::fromLatin1(r.name), c.radios[i].name) << c.name;
            EXPECT_EQ(r.id, c.radios[i].id) << c.name;
            EXPECT_EQ(r.label, c.radios[i].label) << c.name;
            EXPECT_EQ(r.checked, c.radios[i].checked) << c.name;
        }
    }
}

// Fills a layout with three labels and a stretch, clears it down to the last few entries, and
// checks both the layout and the widget tree.
TEST(LineDialogParts, ClearingALayoutKeepsItsTailAndTakesTheRestOutAtOnce)
{
    struct Case {
        const char *name;
        int keep;
        int left;
    };
    // The stretch counts as an entry, so there are four. Keeping 0 leaves 0, keeping 1 leaves the
    // stretch alone, and asking for 9 leaves the 4 there are.
    const Case cases[] = {{"all", 0, 0}, {"but the stretch", 1, 1}, {"more kept than there are", 9, 4}};
    for (const Case &c : cases) {
        QWidget holder;
        auto *col = new QVBoxLayout(&holder);
        QList<QPointer<QLabel>> labels;
        for (int i = 0; i < 3; ++i) {
            labels << new QLabel(QStringLiteral("row %1").arg(i));
            col->addWidget(labels.back());
        }
        col->addStretch(1);
        inventoryLayout::clearLayout(col, c.keep);
        EXPECT_EQ(col->count(), c.left) << c.name;
        // What went is out of the tree before it is deleted.
        const int gone = 4 - c.left;
        // The entries go from the front, so label i was taken out when i is below gone. In the
        // first row gone is 4, the fourth being the stretch.
        for (int i = 0; i < 3; ++i) {
            if (i < gone) {
                // The label still exists right after the call but has no parent, so a search of
                // the holder for children no longer finds it.
                ASSERT_TRUE(labels[i]) << c.name;
                EXPECT_EQ(labels[i]->parentWidget(), nullptr) << c.name;
            } else {
                EXPECT_EQ(labels[i]->parentWidget(), &holder) << c.name;
            }
        }
        // gone may count the stretch, so it is capped at the three labels before subtracting.
        EXPECT_EQ(holder.findChildren<QLabel *>().size(), qsizetype(3 - std::min(gone, 3))) << c.name;
        // A label without a parent is not freed with the holder, so the test deletes it; QPointer
        // skips one that is already gone.
        for (QPointer<QLabel> &l : labels)
            if (l && !l->parentWidget()) delete l.data();
    }
}

// A QWidget holds one layout at a time and refuses a second. The old layout therefore has to be
// gone when clear returns, not at some later turn of the event loop.
TEST(LineDialogParts, ClearingAHolderTakesItsLayoutSoANewOneCanGoIn)
{
    QWidget holder;
    auto *old = new QVBoxLayout(&holder);
    QPointer<QLabel> label = new QLabel(QStringLiteral("old"));
    old->addWidget(label);
    inventoryLayout::clear(&holder);
    EXPECT_EQ(holder.layout(), nullptr);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->parentWidget(), nullptr);
    // Passing the holder to the constructor installs the layout, which works only now that the old
    // one is gone.
    auto *fresh = new QVBoxLayout(&holder);
    EXPECT_EQ(holder.layout(), fresh);
    delete label.data();
}

} // namespace
