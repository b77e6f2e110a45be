// The pieces of scenario_support.h that reach into the app's screens: the
// stage of the areas played after the sales, its taps and the toasts said.

#include "scenario_support.h"

#include "model/customer_records.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QVariantMap>
#include <QWidget>

#include <algorithm>
#include <cctype>

namespace scen {

QLineEdit *lineOf(QWidget *root, const char *name)
{
    auto *f = root ? root->findChild<TrevkoTextField *>(QString::fromLatin1(name)) : nullptr;
    return f ? f->lineEdit() : nullptr;
}

void typeInto(QLineEdit *line, const QString &text)
{
    line->setFocus();
    // Selecting everything lets the single Backspace clear the old text; without it the new keys
    // would be added to what the field already held.
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, text);
}

std::string toastsOf(const RecordingFeedback &f)
{
    std::string t;
    // Toasts "a" and "b" give " [a] [b]", leading space included; no toasts give an empty string.
    for (const QString &s : f.toasts()) t += " [" + s.toStdString() + "]";
    return t;
}

void answerCustomerDialog(const QString &name, const QString &phone)
{
    // Name and phone are captured by value because the answer is built later, when the dialog
    // opens and the caller's strings may be gone.
    DialogScript::pushFn(QStringLiteral("CustomerDialog"), [name, phone](QWidget *) -> DialogResult {
        CustomerPojo c;
        c.name = name;
        c.phoneNo = phone;
        c.address = QStringLiteral("12 Hill Road");
        QVariantMap r;
        r.insert(QStringLiteral("cust"), QVariant::fromValue(c));
        r.insert(QStringLiteral("comment"), QString());
        r.insert(QStringLiteral("applyLoyalty"), false);
        return QVariant(r);
    });
}

QString argOf(const FakeOutletServer::Request &r, const char *name)
{
    QString v = r.field(QString::fromLatin1(name));
    // A form field sent empty counts as absent here, so the header is still consulted.
    if (v.isEmpty()) v = QString::fromUtf8(r.header(name));
    return v;
}

void openStage(QWidget &window, Navigator &nav, std::optional<QCoro::Task<void>> &base, int width, int height)
{
    window.resize(width, height);
    window.show();
    Navigator::setRoot(&nav);
    nav.resize(width, height);
    nav.show();
    // The navigator goes in as a parameter, not a capture: a coroutine's frame copies its
    // parameters, while the temporary lambda and its captures die with this statement.
    base.emplace([](Navigator *n) -> QCoro::Task<void> {
        QCoro::Task<std::any> shown = n->push(std::make_unique<QWidget>());
        (void)co_await std::move(shown);
    }(&nav));
}

void closeStage(Navigator &nav)
{
    while (nav.depth() > 0) nav.pop();
    Navigator::setRoot(nullptr);
}

void closeToBase(Navigator &nav)
{
    // Closing a dialog can let waiting code open another, so the sweep repeats; the fixed number
    // of passes keeps it from looping forever.
    for (int i = 0; i < 5; ++i)
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
    while (nav.depth() > 1) nav.pop();
    DialogScript::clear();
}

QWidget *topPageOf(Navigator &nav, const QMetaObject &type)
{
    QWidget *found = nullptr;
    testenv::waitUntil([&] {
        QWidget *page = nav.topPage();
        // Set afresh on each poll, so a page that has since been covered is not returned, and a
        // wait that runs out leaves null.
        found = type.cast(page) ? page : nullptr;
        return found != nullptr;
    });
    return found;
}

void tapNamed(QWidget *root, const char *name)
{
    QWidget *w = root ? root->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr;
    if (!w) return;
    // A widget that is neither a button nor holds one is clicked itself.
    if (auto *filled = qobject_cast<TrevkoFilledButton *>(w)) w = filled->button();
    else if (!qobject_cast<QAbstractButton *>(w))
        if (auto *b = w->findChild<QAbstractButton *>()) w = b;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

std::string toastsSince(const RecordingFeedback &feedback, size_t from)
{
    std::string t;
    const std::vector<QString> all = feedback.toasts();
    // With three toasts and `from` at 2 only the third is listed; a `from` at or past the end adds
    // none.
    for (size_t i = from; i < all.size(); ++i) t += " [" + all[i].toStdString() + "]";
    return t.empty() ? std::string(" nothing") : t;
}

bool saidNotKnown(const RecordingFeedback &feedback, size_t from)
{
    const std::vector<QString> all = feedback.toasts();
    for (size_t i = from; i < all.size(); ++i) {
        std::string t = all[i].toStdString();
        // Taking each byte as unsigned char matters: std::tolower is undefined for the negative
        // values that non-ASCII UTF-8 bytes can have as char.
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (t.find("may have") != std::string::npos) return true;
    }
    return false;
}

FakeOutletServer::Json requestJson(const FakeOutletServer::Request &r)
{
    FakeOutletServer::Json o = FakeOutletServer::Json::object();
    for (const auto &[k, v] : r.form) o[k.toStdString()] = v.toStdString();
    if (r.form.empty()) try {
            // The assignment happens only if parsing succeeds, so a body that throws leaves the
            // empty object in place.
            o = r.json();
        } catch (const std::exception &) {
        }
    return o;
}

} // namespace scen
