// The record readers: every model record's fromJson (server replies, LAN
// messages, stored JSON) and fromMap (table rows). The first byte picks the
// reader, the rest is JSON; for a row reader the JSON object is the row
// (text, integer, real and null columns as such, a list as a blob).
//
// A reader may refuse its input only with RecordTypeError; what it accepts
// must write back (toJson/toMap) and read again without failing otherwise.

#include "fuzz_support.h"

#include "model/config_records.h"
#include "model/customer_records.h"
#include "model/dish_order_pojo.h"
#include "model/dish_pojo.h"
#include "model/item_option_records.h"
#include "model/login_records.h"
#include "model/master_records.h"
#include "model/notice_records.h"
#include "model/order_line.h"
#include "model/order_records.h"
#include "model/report_records.h"
#include "model/row.h"
#include "model/send_order_pojo.h"
#include "model/stock_records.h"
#include "model/tax_records.h"

#include <functional>
#include <vector>

namespace {

// Turns a JSON object into the table row that the fromMap readers take, one column per member
// under the member's key. A JSON value that is not an object gives an empty row, so those readers
// also meet a row with every column missing.
RowMap rowOf(const Json &obj)
{
    RowMap row;
    if (!obj.is_object()) return row;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const Json &v = it.value();
        // A null member matches no branch below and leaves d as constructed.
        DbValue d;
        // The integer test is also true for unsigned numbers, so the signedness is asked inside
        // that branch. A value above the int64 range wraps: 18446744073709551615 becomes -1. Lists
        // and nested objects both end in the last branch, as the bytes of their JSON text.
        if (v.is_string()) d = qs(v.get<std::string>());
        else if (v.is_number_integer()) d = v.is_number_unsigned() ? int64_t(v.get<uint64_t>()) : v.get<int64_t>();
        else if (v.is_number_float()) d = v.get<double>();
        else if (v.is_boolean()) d = int64_t(v.get<bool>());
        else if (!v.is_null()) d = QByteArray::fromStdString(v.dump());
        // Set for null members too, so a null column is present in the row, unlike one whose key
        // the input leaves out.
        row.set(qs(it.key()), std::move(d));
    }
    return row;
}

// Reads, writes back and reads again. A refusal of the written form is the
// record's own business (some writers write another shape than they read).
template <typename T>
void jsonRecord(const Json &j)
{
    // Outside the try below: a refusal of the input itself goes up to LLVMFuzzerTestOneInput and
    // ends this run.
    T r = T::fromJson(j);
    // Decided per type at compile time: a record without a toJson that can be called with no
    // arguments is only read.
    if constexpr (requires { r.toJson(); }) {
        const Json out = r.toJson();
        (void)out.dump();
        // Guards the second read alone, so an exception from toJson or dump is not swallowed here.
        try {
            (void)T::fromJson(out);
        } catch (const RecordTypeError &) {
        }
    }
}

// The read and write steps come in as callables because some records' fromMap or toMap take a
// further argument. T cannot be deduced and must be named by the caller.
template <typename T, typename Read, typename Write>
void mapRecord(const RowMap &row, Read read, Write write)
{
    T r = read(row);
    const RowMap out = write(r);
    try {
        (void)read(out);
    } catch (const RecordTypeError &) {
    }
}

// The short form for records whose fromMap takes just the row and whose toMap takes nothing.
template <typename T>
void mapRecord(const RowMap &row)
{
    mapRecord<T>(row, [](const RowMap &m) { return T::fromMap(m); }, [](const T &r) { return r.toMap(); });
}

using Reader = std::function<void(const Json &)>;

// The table is built on the first call and kept. An entry's position is what the input's first
// byte selects, so inserting or reordering entries makes saved inputs run another reader.
const std::vector<Reader> &readers()
{
    static const std::vector<Reader> all = {
        jsonRecord<RoundingPojo>,
        jsonRecord<MembershipPojo>,
        jsonRecord<AddressPojo>,
        jsonRecord<CardPojo>,
        jsonRecord<OptionsData>,
        jsonRecord<FieldPojo>,
        jsonRecord<CustomerPojo>,
        jsonRecord<LedgerPojo>,
        jsonRecord<CountryPojo>,
        jsonRecord<DishOrderPojo>,
        jsonRecord<InventoryItem>,
        jsonRecord<DishPojo>,
        jsonRecord<Pre>,
        jsonRecord<ModifierCat>,
        jsonRecord<ComboItem>,
        jsonRecord<VarPojo>,
        jsonRecord<UserData>,
        jsonRecord<Restaurant>,
        jsonRecord<RestaurantPojo>,
        jsonRecord<Waiter>,
        jsonRecord<TopicData>,
        jsonRecord<MasterLogin>,
        jsonRecord<DeviceCode>,
        jsonRecord<WaiterLogin>,
        jsonRecord<TerminalPojo>,
        jsonRecord<Type>,
        jsonRecord<CuisinePojo>,
        jsonRecord<CuisineGroupPojo>,
        jsonRecord<DiscountPojo>,
        jsonRecord<TimeGroupPojo>,
        jsonRecord<UnitPojo>,
        jsonRecord<ItemCmtPojo>,
        jsonRecord<PaymentMode>,
        jsonRecord<NoticeboardPojo>,
        jsonRecord<Order>,
        jsonRecord<OrderDetailPojo>,
        jsonRecord<Order_DetailPojo>,
        jsonRecord<OrderListPojo>,
        jsonRecord<CustOrderPojo>,
        jsonRecord<PayModeSale>,
        jsonRecord<PayModeCashOut>,
        jsonRecord<BalancePojo>,
        jsonRecord<CashierWiseSummary>,
        jsonRecord<CashierSummaryPojo>,
        jsonRecord<CashFlowData>,
        jsonRecord<CashIOReportPojo>,
        jsonRecord<RItemSalePojo>,
        jsonRecord<SplitPojo>,
        [](const Json &j) {
            // Read once and written in both forms, since this toJson is called with a flag.
            const SendOrderPojo r = SendOrderPojo::fromJson(j);
            for (bool store : {false, true}) {
                const Json out = r.toJson(store);
                (void)out.dump();
                try {
                    (void)SendOrderPojo::fromJson(out);
                } catch (const RecordTypeError &) {
                }
            }
        },
        jsonRecord<StockItemPojo>,
        jsonRecord<ReceipeStockPojo>,
        jsonRecord<CatInventoryPojo>,
        jsonRecord<ItemPojo>,
        jsonRecord<PurchaseDetails>,
        jsonRecord<POPojo>,
        jsonRecord<CategoryItem>,
        jsonRecord<OnlineItemsPojo>,
        jsonRecord<TaxData>,
        jsonRecord<Tax>,
        // --- table rows ---
        [](const Json &j) { mapRecord<FieldPojo>(rowOf(j)); },
        [](const Json &j) {
            // If the read with false refuses the row, the exception leaves the loop and true is
            // not tried for that input.
            for (bool canteen : {false, true})
                mapRecord<CustomerPojo>(
                    rowOf(j), [canteen](const RowMap &m) { return CustomerPojo::fromMap(m, canteen); },
                    [canteen](const CustomerPojo &r) { return r.toMap(canteen); });
        },
        [](const Json &j) {
            for (bool member : {false, true})
                mapRecord<DishPojo>(
                    rowOf(j), [member](const RowMap &m) { return DishPojo::fromMap(m, member); },
                    [member](const DishPojo &r) { return r.toMap(member); });
        },
        [](const Json &j) {
            // toMap needs a text that fromMap does not take, so a fixed one is given.
            mapRecord<ModifierCat>(
                rowOf(j), [](const RowMap &m) { return ModifierCat::fromMap(m); },
                [](const ModifierCat &r) { return r.toMap(QStringLiteral("7")); });
        },
        [](const Json &j) { mapRecord<CuisinePojo>(rowOf(j)); },
        [](const Json &j) { mapRecord<DiscountPojo>(rowOf(j)); },
        [](const Json &j) { mapRecord<UnitPojo>(rowOf(j)); },
        [](const Json &j) { mapRecord<ItemCmtPojo>(rowOf(j)); },
        [](const Json &j) { mapRecord<PaymentMode>(rowOf(j)); },
        [](const Json &j) { mapRecord<LocalOrderPojo>(rowOf(j)); },
        [](const Json &j) { mapRecord<SendOrderPojo>(rowOf(j)); },
        [](const Json &j) {
            // Both reads go through fromMap1, so the row toMap writes is tried against this second
            // reader as well.
            mapRecord<SendOrderPojo>(
                rowOf(j), [](const RowMap &m) { return SendOrderPojo::fromMap1(m); },
                [](const SendOrderPojo &r) { return r.toMap(); });
        },
        [](const Json &j) { mapRecord<TaxData>(rowOf(j)); },
    };
    return all;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Without a first byte there is nothing to pick a reader with.
    if (size < 1) return 0;
    const auto &all = readers();
    // The remainder keeps any byte inside the table: with its 72 entries, 59 picks the first row
    // reader (FieldPojo) and 72 wraps round to RoundingPojo. Entries past the 256th could not be
    // reached by one byte.
    const Reader &read = all[data[0] % all.size()];
    const Json j = fuzz::json(fuzz::bytes(data + 1, size - 1));
    // Text that does not parse as JSON ends here, so the readers see only parsed values, of any
    // JSON type.
    if (j.is_discarded()) return 0;
    // Only RecordTypeError is caught. Any other exception leaves the function, which libFuzzer
    // reports as a crash.
    try {
        read(j);
    } catch (const RecordTypeError &) {
        // The refusal every reader may give.
    }
    return 0;
}
