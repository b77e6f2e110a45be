#pragma once
// Small pieces the scenario areas share: reading the server's JSON members,
// and a tap left running on the event loop while the day answers its dialogs.

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class OrderDetailScreen;
class QWidget;

namespace scen {

// A member as text: a string as it stands, anything else as its JSON.
inline std::string textOf(const nlohmann::ordered_json &o, const char *k)
{
    auto it = o.find(k);
    if (it == o.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}
// A member as a number; 0 where it holds none.
inline double numberOf(const nlohmann::ordered_json &o, const char *k)
{
    const std::string t = textOf(o, k);
    if (t.empty()) return 0;
    try {
        return std::stod(t);
    } catch (const std::exception &) {
        return 0;
    }
}

struct Running {
    QCoro::Task<void> inner;
    std::function<QCoro::Task<void>()> body;
    std::optional<QCoro::Task<void>> outer;
    bool done = false;
};
// Starts task and leaves it running; done once it ended.
inline std::shared_ptr<Running> inBackground(QCoro::Task<void> task)
{
    auto r = std::make_shared<Running>(Running{std::move(task), {}, std::nullopt, false});
    Running *raw = r.get();
    r->body = [raw]() -> QCoro::Task<void> {
        co_await std::move(raw->inner);
        raw->done = true;
    };
    r->outer.emplace(r->body());
    return r;
}

// An order's detail screen in `window`, once it has read the order and its
// settings; `fail` is told when it does not open.
using FailWith = std::function<void(const std::string &detail)>;
std::unique_ptr<OrderDetailScreen> openOrderDetail(QWidget &window, const std::string &id, const FailWith &fail);
// Taps the detail's more-options sheet and in it the action; null when the
// sheet does not open (`fail` is told) or does not offer it (closed again).
std::shared_ptr<Running> tapSheetAction(OrderDetailScreen *d, const char *action, const FailWith &fail);

} // namespace scen
