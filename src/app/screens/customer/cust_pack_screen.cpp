/*
 * Shows the service packages of one customer and lets one of them be added to the sale. The
 * customer comes from PlaceOrderGlobals::saleCustomer or from a search, and fetchPackCust() then
 * loads the packages. redraw() chooses between loading text, an empty notice and the list by
 * looking at m_customer and m_packages, so these are set before it is called. A tap on a block
 * opens the package's detail, and the screen closes once something was added.
 */
#include "screens/customer/cust_pack_screen.h"

#include "apis/api_response.h"
#include "apis/appointment_api.h"
#include "apis/authentication_api.h"
#include "flows/order_dialogs.h"
#include "provider/place_order_link.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/customer/customer_list_dialog.h"
#include "ui/common/tap_frame.h"
#include "ui/common/clear_layout.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace {

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("CustPackScreen"),
                                   [](const RouteTarget &) { return std::make_unique<CustPackScreen>(); });
    return true;
}();

QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

void discard(QWidget *w) { trevko::discardWidget(w); }

// The word "null" counts as no id, just like a missing or empty one.
bool hasId(const CustomerPojo &c)
{
    const QString id = c.id.value_or(QString());
    return !id.isEmpty() && id != QLatin1String("null");
}

QString member(const Json &o, const char *key) { return rec::textFormOrWhenNull(o, key, QString()); }

QLabel *cell(const QString &text, const QString &name, QWidget *parent, Qt::Alignment align = Qt::AlignLeft,
             bool bold = false)
{
    auto *l = new QLabel(text, parent);
    // Plain text keeps QLabel from reading markup in texts that come from the server.
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(name);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setWordWrap(true);
    if (bold) l->setStyleSheet(QStringLiteral("font-weight:700;"));
    return l;
}

} // namespace

CustPackScreen::CustPackScreen(QWidget *parent) : QWidget(parent), m_search(new TextController({}, this))
{
    setObjectName(QStringLiteral("CustPackScreen"));
    setAutoFillBackground(true);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_root->addWidget(orderWidgets::appBar(this, tx("txt_packages")));
    // Set before the searches below can start. Capturing this is fine because m_fill is a member
    // and goes away with the screen.
    m_fill.emptied = [this] {
        m_customer.reset();
        m_packages.reset();
        m_fetches.cancelAll(); // the packages asked for that customer no longer land
    };
    // Three ways to start: a sale customer without an id is looked up by phone, one with an id has
    // the packages fetched directly, and with no sale customer the search box is shown.
    const std::optional<CustomerPojo> &sale = PlaceOrderGlobals::saleCustomer;
    if (sale && !hasId(*sale)) {
        m_searchVisible = false;
        m_search->setText(sale->phoneNo.value_or(QString()));
        redraw();
        // The task is not awaited, as a constructor cannot do so. QCoro tasks start at once and go
        // on when the returned object is dropped.
        searchCust();
    } else if (sale) {
        m_searchVisible = false;
        m_customer = sale;
        redraw();
        fetchPackCust();
    } else {
        redraw();
    }
}

QCoro::Task<void> CustPackScreen::searchAction()
{
    // Only a search by hand gets this message; the constructor calls searchCust() directly.
    if (m_search->text().isEmpty()) {
        ApiResponse().showMsg(this, tx("empty_search"));
        co_return;
    }
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
    co_await searchCust();
}

QCoro::Task<void> CustPackScreen::searchCust()
{
    if (m_busy) co_return;
    QPointer<CustPackScreen> self(this);
    m_busy = true;
    const QString text = m_search->text();
    std::vector<CustomerPojo> found = co_await authenticationAPI::searchCustomer(this, text);
    if (!self) co_return;
    // Lowered before the picker opens, so the flag covers only the request itself.
    m_busy = false;
    if (found.empty()) {
        m_fill.nobodyFound(text);
        redraw();
        co_return;
    }
    const std::optional<CustomerPojo> picked = co_await CustomerListDialog::pickOne(this, std::move(found));
    // Leaving the picker without a choice keeps the customer and packages shown so far.
    if (!self || !picked) co_return;
    m_customer = picked;
    m_fill.fill(*picked);
    co_await fetchPackCust();
}

QCoro::Task<void> CustPackScreen::fetchPackCust()
{
    if (!m_customer) co_return;
    QPointer<CustPackScreen> self(this);
    std::optional<CustomerPojo> &sale = PlaceOrderGlobals::saleCustomer;
    if (sale && !hasId(*sale)) {
        // The sale's customer known by phone only becomes the server's record.
        sale = m_customer;
        m_searchVisible = false;
    }
    // A customer without packages is the loading state in redraw(), so the old list disappears
    // before the request is sent.
    m_packages.reset();
    redraw();
    const QString id = m_customer->id.value_or(QString());
    // The ticket is taken before the wait. If customer B is fetched while A's request still runs,
    // A's ticket is no longer the latest and its reply is ignored.
    const int fetch = m_fetches.begin();
    const Json reply = co_await appointmentAPI::getCustPacks(id, this);
    // A reply for a customer searched before the one shown is dropped.
    if (!self || !m_fetches.isLatest(fetch)) co_return;
    // Anything but a filled array, an error object included, becomes an empty array. That ends the
    // loading state and shows the no-data text.
    m_packages = reply.is_array() && !reply.empty() ? reply : Json::array();
    redraw();
}

QCoro::Task<void> CustPackScreen::tapPackage(int index)
{
    if (!m_packages || index < 0 || index >= int(m_packages->size())) co_return;
    QPointer<CustPackScreen> self(this);
    // The dialog works on its own copy, so a fetch that replaces m_packages meanwhile does not
    // touch the package being edited.
    auto package = std::make_shared<Json>((*m_packages)[size_t(index)]);
    const bool added = co_await orderdialogs::openPackDetail(this, package);
    if (!self || !added) co_return;
    // A sale that already has a customer keeps it.
    if (!PlaceOrderGlobals::saleCustomer) PlaceOrderGlobals::saleCustomer = m_customer;
    trevkoNav::pop(this, QVariant(QVariantList()));
}

void CustPackScreen::redraw()
{
    discard(m_body);
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("packBody"));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(10);
    m_body = body;
    m_root->addWidget(body, 1);
    QPointer<CustPackScreen> self(this);
    if (m_searchVisible) {
        auto *box = new TrevkoAutoComplete(std::vector<CustomerPojo>{}, m_search, [self] {
            if (self) self->searchAction();
        }, Validator{}, std::nullopt, trevko::tr(QStringLiteral("txt_search")), body);
        box->setObjectName(QStringLiteral("search"));
        col->addWidget(box);
    }
    // This test must stay ahead of the next one: once it has returned, a set m_customer implies
    // that m_packages holds a value and may be dereferenced.
    if (m_customer && !m_packages) {
        auto *l = new QLabel(tx("loading_data"), body);
        l->setObjectName(QStringLiteral("loadingText"));
        l->setAlignment(Qt::AlignCenter);
        col->addWidget(l, 1);
        return;
    }
    if (m_customer && m_packages->empty()) {
        auto *l = new QLabel(tx("txt_no_data"), body);
        l->setObjectName(QStringLiteral("noData"));
        l->setAlignment(Qt::AlignCenter);
        col->addWidget(l, 1);
        return;
    }
    // Neither customer nor packages: only the search box, if visible, is shown above empty space.
    if (!m_packages) {
        col->addStretch(1);
        return;
    }
    auto *head = new QWidget(body);
    head->setObjectName(QStringLiteral("packHead"));
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(8, 0, 8, 0);
    // The stretch factors 2:1:1 are repeated in the item rows of packageBlock() so that the
    // columns line up.
    h->addWidget(cell(tx("txt_services"), QStringLiteral("headServices"), head, Qt::AlignLeft, true), 2);
    h->addWidget(cell(tx("txt_total"), QStringLiteral("headTotal"), head, Qt::AlignHCenter, true), 1);
    h->addWidget(cell(tx("remaining"), QStringLiteral("headRemaining"), head, Qt::AlignHCenter, true), 1);
    col->addWidget(head);
    auto *div = new QFrame(body);
    div->setFixedHeight(1);
    div->setStyleSheet(QStringLiteral("background:%1;").arg(trevko::css(trevko::dividerColor())));
    col->addWidget(div);
    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("packList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    auto *ic = new QVBoxLayout(inner);
    ic->setContentsMargins(0, 0, 0, 0);
    ic->setSpacing(0);
    for (int i = 0; i < int(m_packages->size()); ++i) ic->addWidget(packageBlock(i, (*m_packages)[size_t(i)], inner));
    ic->addStretch(1);
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);
}

// Builds one tappable block. The callback keeps the index, not the Json, and tapPackage() checks
// that index against the list present at the time of the tap.
QWidget *CustPackScreen::packageBlock(int index, const Json &package, QWidget *parent)
{
    QPointer<CustPackScreen> self(this);
    auto *block = new TapFrame([self, index] {
        if (self) self->tapPackage(index);
    });
    block->setParent(parent);
    block->setObjectName(QStringLiteral("package%1").arg(index));
    block->setCursor(Qt::PointingHandCursor);
    // The selector names the block itself, so the line is not drawn under the labels inside it.
    block->setStyleSheet(QStringLiteral("#%1 { border-bottom:1px solid %2; }")
                             .arg(block->objectName(), trevko::css(trevko::dividerColor())));
    auto *col = new QVBoxLayout(block);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(4);
    // Stands in for a package that is not an object. It must be declared before p, which may refer
    // to it until the function ends.
    const Json empty = Json::object();
    const Json &p = package.is_object() ? package : empty;
    col->addWidget(cell(member(p, "package_name"), QStringLiteral("packageName"), block, Qt::AlignLeft, true));
    if (p.contains("end_date"))
        col->addWidget(cell(QStringLiteral("Vaild Until: ") + member(p, "end_date"), QStringLiteral("validUntil"), block));
    if (p.contains("package_item") && p["package_item"].is_array()) {
        int n = 0;
        for (const Json &item : p["package_item"]) {
            if (!item.is_object()) continue;
            auto *row = new QWidget(block);
            // n counts only the rows shown: an object, a number and another object give
            // packageItem0 and packageItem1.
            row->setObjectName(QStringLiteral("packageItem%1").arg(n++));
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(cell(member(item, "item_name"), QStringLiteral("itemName"), row), 2);
            h->addWidget(cell(member(item, "qty"), QStringLiteral("itemQty"), row, Qt::AlignHCenter), 1);
            h->addWidget(cell(member(item, "remaining_qty"), QStringLiteral("itemRemaining"), row, Qt::AlignHCenter), 1);
            col->addWidget(row);
        }
    }
    return block;
}
