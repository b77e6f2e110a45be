#pragma once
// Small pieces the scenario areas share: reading the server's JSON members,
// a tap left running on the event loop while the day answers its dialogs,
// and the screens of the areas played after the sales.

#include "order_book_server.h"
#include "support/fake_outlet_server.h"
#include "ui/common/dialog_helper.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

class Navigator;
class OrderDetailScreen;
class QLineEdit;
class QString;
class QWidget;
class RecordingFeedback;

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

// --- the dialogs the sales answer -------------------------------------------------------
// The content of type T of a dialog still open (not one closing), or nullptr.
template <typename T>
T *openDialog()
{
    for (DialogHost *h : DialogHost::openHosts())
        if (auto *c = qobject_cast<T *>(h->content()); c && !h->isClosed()) return c;
    return nullptr;
}
// A T in an open dialog: its content, else a widget inside it; nullptr when none.
template <typename T>
T *inOpenDialog()
{
    for (DialogHost *h : DialogHost::openHosts()) {
        if (auto *c = qobject_cast<T *>(h->content())) return c;
        if (auto *c = h->findChild<T *>()) return c;
    }
    return nullptr;
}
// The line edit of the text field called `name` under root, or nullptr.
QLineEdit *lineOf(QWidget *root, const char *name);
// Types as the cashier's keys would, so the field's own input rules run.
void typeInto(QLineEdit *line, const QString &text);
// Every toast said, each in brackets.
std::string toastsOf(const RecordingFeedback &f);
// The next customer dialog answered with a delivery customer: `name` at
// `phone` and an address, no comment, no loyalty.
void answerCustomerDialog(const QString &name, const QString &phone);
// A request's argument: a form field, else a header of that name.
QString argOf(const FakeOutletServer::Request &r, const char *name);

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

// --- the areas played after the sales on screens of their own --------------------------
// Whether such an area plays today, drawn from `plan` (seeded here with
// `seed`, the day's seed mixed with the area's own): with probability p,
// never with VELNA_SCENARIO_NO_AFTER set.
inline bool playsAfterTheSales(std::mt19937_64 &plan, uint64_t seed, double p)
{
    if (const char *no = std::getenv("VELNA_SCENARIO_NO_AFTER"); no && *no) return false;
    plan.seed(seed);
    return std::bernoulli_distribution(p)(plan);
}
// Plays `area` with the outlet server's desk answered by the area's
// answer(), then gives the desk back as it was.
template <typename Area>
void playAtDesk(OrderBookServer &outlet, Area &area)
{
    const auto saved = outlet.desk;
    outlet.desk = [&area](const FakeOutletServer::Request &r) { return area.answer(r); };
    area.play();
    outlet.desk = saved;
}
// `window` and `nav` shown at width x height, nav the app's root over a
// blank page that `base` keeps (a route closes only over another).
void openStage(QWidget &window, Navigator &nav, std::optional<QCoro::Task<void>> &base, int width, int height);
// Every page popped off nav, the base too, and the app left without a root.
void closeStage(Navigator &nav);
// Every dialog closed, every page over the base popped and the dialogs'
// scripted answers cleared.
void closeToBase(Navigator &nav);
// The page on top of nav once it is one of `type` (null when none came).
QWidget *topPageOf(Navigator &nav, const QMetaObject &type);
template <typename T>
T *topPage(Navigator &nav)
{
    return qobject_cast<T *>(topPageOf(nav, T::staticMetaObject));
}
// Taps the widget called `name` under root: a filled button's own button,
// or the first button inside it; nothing when there is none.
void tapNamed(QWidget *root, const char *name);
// The toasts since `from`, each in brackets; " nothing" where there are none.
std::string toastsSince(const RecordingFeedback &feedback, size_t from);
// Whether one of the toasts since `from` says the outcome is not known.
bool saidNotKnown(const RecordingFeedback &feedback, size_t from);
// What the server records of a request: its form's fields, or its JSON body
// when it has no form (an empty object when it has neither).
FakeOutletServer::Json requestJson(const FakeOutletServer::Request &r);

} // namespace scen
