#pragma once
// The argument map the billing screen hands to the payment dialog: text keys
// in the order they were written, each with a typed value. The dialog keeps
// the same object (shared) and may write the fresh numbers back into it.

#include "model/customer_records.h"
#include "model/login_records.h"
#include "model/master_records.h"
#include "model/record_rules.h"
#include "model/tax_records.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class PaymentDialogArgs {
public:
    // std::monostate is "nothing" (a key present without a value).
    using Value = std::variant<std::monostate, bool, double, QString, std::vector<TaxInvoicePojo>, PaymentMode,
                               std::optional<Waiter>, CustomerPojo, Json>;

    // Sets a key; a key already present keeps its place.
    void set(const QString &key, Value value);
    bool contains(const QString &key) const;
    const Value *find(const QString &key) const;
    // The value as T, or nothing when absent or of another type.
    template <typename T>
    std::optional<T> get(const QString &key) const
    {
        const Value *v = find(key);
        if (!v) return std::nullopt;
        if (const T *t = std::get_if<T>(v)) return *t;
        return std::nullopt;
    }
    QStringList keys() const;
    size_t size() const { return m_entries.size(); }

private:
    std::vector<std::pair<QString, Value>> m_entries;
};

using PaymentDialogArgsPtr = std::shared_ptr<PaymentDialogArgs>;
