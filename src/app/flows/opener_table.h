#pragma once
// What the dialog opener tables (order, punch and sale dialogs) share: the
// open call that awaits an installed opener, or shows the "not available in
// this version" message and answers the empty value when there is none.

#include <qcoro/qcorotask.h>

#include <functional>
#include <type_traits>
#include <utility>

class QWidget;

namespace openertable {

// The translated "txt_dialog_not_available" message over the context.
void showNotAvailable(QWidget *ctx);

// Runs fn on a table (for the dialogs' static initializers); returns true.
template <typename Table>
bool install(Table &table, const std::function<void(Table &)> &fn)
{
    if (fn) fn(table);
    return true;
}

template <typename T>
struct TaskValue;
template <typename T>
struct TaskValue<QCoro::Task<T>> {
    using type = T;
};

// The opener is taken by value: a dialog may install another while it is
// awaited. With none installed the answer is the value's empty state
// (nothing, false).
template <typename Fn, typename... Args>
std::invoke_result_t<Fn &, QWidget *, Args...> open(Fn opener, QWidget *ctx, Args... args)
{
    using Value = typename TaskValue<std::invoke_result_t<Fn &, QWidget *, Args...>>::type;
    if (!opener) {
        showNotAvailable(ctx);
        co_return Value();
    }
    if constexpr (std::is_void_v<Value>) {
        co_await opener(ctx, std::move(args)...);
    } else {
        Value r = co_await opener(ctx, std::move(args)...);
        co_return r;
    }
}

} // namespace openertable
