/*
 * Keeps the arguments in a vector searched from the front, so keys come back in the order they
 * were first written.
 */
#include "flows/payment_dialog_args.h"

void PaymentDialogArgs::set(const QString &key, Value value)
{
    for (auto &e : m_entries) {
        if (e.first == key) {
            e.second = std::move(value);
            return;
        }
    }
    m_entries.emplace_back(key, std::move(value));
}

bool PaymentDialogArgs::contains(const QString &key) const { return find(key) != nullptr; }

// The pointer goes into m_entries, so a later set of a new key can reallocate and leave it
// dangling.
const PaymentDialogArgs::Value *PaymentDialogArgs::find(const QString &key) const
{
    for (const auto &e : m_entries)
        if (e.first == key) return &e.second;
    return nullptr;
}

QStringList PaymentDialogArgs::keys() const
{
    QStringList out;
    for (const auto &e : m_entries) out << e.first;
    return out;
}
