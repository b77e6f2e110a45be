/*
 * Collects a quote request in a card form and posts it once the checks pass. The first show fills
 * in the signed-in outlet's details and starts loading the type and country lists, which the two
 * drop-downs offer through QuotePickDialog. Typed texts reach the members when the form is saved,
 * while a picked type or country is stored at once. submit validates, saves and hands over to
 * sendQuote, which closes the screen on success.
 */
#include "screens/login/quote_screen.h"

#include "apis/admin_api_signup.h"
#include "apis/api_response.h"
#include "apis/authentication_api.h"
#include "apis/screen_feedback.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "ui/common/record_add_guard.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_drop_down.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/plain_label.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("QuoteScreen"),
                                   [](const RouteTarget &) { return std::make_unique<QuoteScreen>(); });
    return true;
}();

QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }
QString t(const OptText &v) { return v.value_or(QString()); }

// A country without a name gives an empty text, as idOf does for one without an id.
QString nameOf(const Json &country) { return country.contains("name") ? rec::textForm(country["name"]) : QString(); }
QString idOf(const Json &country) { return country.contains("id") ? rec::textForm(country["id"]) : QString(); }

// Builds a check that fails on a zero-length text; a text of spaces passes. The message is
// translated here, once, and kept in the returned lambda.
Validator notEmpty(const char *message)
{
    const QString text = tx(message);
    return [text](const QString &v) -> std::optional<QString> {
        if (v.isEmpty()) return text;
        return std::nullopt;
    };
}

} // namespace

// --- the pick list -------------------------------------------------------------------

QuotePickDialog::QuotePickDialog(const QString &key, const QString &title, const QStringList &names, bool withAppBar,
                                 QWidget *parent)
    : QFrame(parent)
{
    setObjectName(key);
    const auto &th = trevko::theme();
    // The key is both the object name and the style selector, which limits the background and the
    // rounded corners to this frame and spares its children. It must therefore be usable as a
    // style sheet id.
    setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }").arg(key, trevko::css(th.surface)));
    setMinimumWidth(380);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 8);
    if (withAppBar) {
        col->addWidget(trevkoAppBar::trevkoAP1(title, this, nullptr, [this] { trevkoNav::closeDialog(this); }));
    } else {
        auto *head = new QLabel(title, this);
        head->setObjectName(QStringLiteral("title"));
        head->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700; color: %1; padding: 14px 16px;")
                                .arg(trevko::css(th.onSurface)));
        col->addWidget(head);
    }
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // About 48 px per row, up to a cap: 3 names give 152, 8 give 392, and 9 would give 440 but
    // stop at 420, with the rest reached by scrolling.
    scroll->setMinimumHeight(std::min(420, 48 * int(names.size()) + 8));
    auto *inner = new QWidget;
    auto *rows = new QVBoxLayout(inner);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < names.size(); ++i) {
        auto *row = new QPushButton(trevko::literalText(names[i]), inner);
        row->setObjectName(QStringLiteral("row%1").arg(i));
        // Keeps Enter from pressing a row by default when the list sits inside a QDialog.
        row->setAutoDefault(false);
        row->setCursor(Qt::PointingHandCursor);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; border-bottom: 1px solid %1;"
                                          " padding: 12px 16px; font-size: 15px; color: %2; }")
                               .arg(trevko::css(th.divider), trevko::css(th.onSurface)));
        // Answers with the position, not the name, so two rows with equal names stay distinct. The
        // caller must keep its list in the order of `names`.
        connect(row, &QPushButton::clicked, this, [this, i] { trevkoNav::closeDialog(this, QVariant(i)); });
        rows->addWidget(row);
    }
    // Takes up the spare height so that a short list stays at the top.
    rows->addStretch(1);
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);
}

// --- the screen ----------------------------------------------------------------------

QuoteScreen::QuoteScreen(QWidget *parent)
    : CardFormPage(QStringLiteral("QuoteScreen"), QStringLiteral("quote"), parent)
{
    // Fills all seven controller members through their addresses; this has to precede the fields,
    // which copy the pointers.
    for (TextController **c : {&m_nameCtrl, &m_phoneCtrl, &m_emailCtrl, &m_addressCtrl, &m_cityCtrl, &m_typeCtrl,
                               &m_countryCtrl})
        *c = new TextController(QString(), this);

    QVBoxLayout *f = cardColumn();
    // Adds one text field to the card. `value` points at a member of this screen and is written
    // when the form is saved, not while typing.
    auto field = [&](const char *name, const char *label, TextController *ctrl, QString *value, KeyboardKind kind,
                     Validator rule) {
        TextFieldOpts o;
        o.ctrl = ctrl;
        o.textInputType = kind;
        o.validatorFun = std::move(rule);
        o.savelVal = [value](const QString &v) { *value = v; };
        auto *w = new TrevkoTextField(tx(label), o, card());
        w->setObjectName(QString::fromLatin1(name));
        f->addWidget(w);
    };
    field("brandName", "txt_brand_name", m_nameCtrl, &m_brandName, KeyboardKind::Text, notEmpty("empty_brand_name"));
    const QString emptyEmail = tx("empty_email"), invalidEmail = tx("invalid_email");
    field("email", "txt_brand_email_address", m_emailCtrl, &m_email, KeyboardKind::Email,
          [emptyEmail, invalidEmail](const QString &v) -> std::optional<QString> {
              if (v.isEmpty()) return emptyEmail;
              if (!v.contains(QLatin1Char('@')) || !v.contains(QLatin1Char('.'))) return invalidEmail;
              return std::nullopt;
          });
    field("phone", "txt_phone_number", m_phoneCtrl, &m_phone, KeyboardKind::Phone, notEmpty("empty_phone"));
    // The drop-down callbacks hold this guarded pointer instead of `this`, so they do nothing once
    // the screen is gone.
    QPointer<QuoteScreen> self(this);
    const QString noType = tx("empty_business_type");
    auto *type = new TrevkoDropDown(tx("txt_type_of_business"), m_typeCtrl, [self] {
        if (self) (void)self->chooseType();
    }, [self, noType](const QString &) -> std::optional<QString> {
        // Judges the selected type's id and ignores the text shown, because the id is what the
        // request carries.
        if (self && t(self->m_type.id).isEmpty()) return noType;
        return std::nullopt;
    }, card());
    type->setObjectName(QStringLiteral("businessType"));
    f->addWidget(type);
    field("address", "txt_address", m_addressCtrl, &m_address, KeyboardKind::Text, notEmpty("empty_address"));
    field("city", "txt_city", m_cityCtrl, &m_city, KeyboardKind::Text, notEmpty("empty_city"));
    const QString noCountry = tx("empty_country");
    auto *country = new TrevkoDropDown(tx("txt_country"), m_countryCtrl, [self] {
        if (self) (void)self->chooseCountry();
    }, [self, noCountry](const QString &) -> std::optional<QString> {
        // Id 0 belongs to the "select country" placeholder, so it counts as no choice; m_country
        // is unset until the countries have arrived.
        if (!self || !self->m_country || idOf(*self->m_country) == QLatin1String("0")) return noCountry;
        return std::nullopt;
    }, card());
    country->setObjectName(QStringLiteral("country"));
    f->addWidget(country);
    auto *send = new TrevkoButton(tx("btn_submit").toUpper(), [this] { submit(); }, TrevkoButton::Opts{.curved = true});
    send->setObjectName(QStringLiteral("submit"));
    f->addWidget(send);
    placeCard();
}

void QuoteScreen::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // A widget can be shown many times. Loading again would overwrite what the user has typed or
    // picked.
    if (m_started) return;
    m_started = true;
    loadOutlet();
    (void)loadLists(this);
}

// Fills in what is known about the signed-in outlet. Without a stored id the form stays blank and
// outletSignedIn stays false, which leaves the type open to choice. Email and city are not filled
// in and have to be typed.
void QuoteScreen::loadOutlet()
{
    m_outletId = KeyConst::retriveString(QStringLiteral("rest_id"));
    if (m_outletId.isEmpty()) return;
    m_address = KeyConst::retriveString(QStringLiteral("restaurant_address"));
    m_brandName = KeyConst::retriveString(QStringLiteral("restaurant_name"));
    m_phone = KeyConst::retriveString(QStringLiteral("restaurant_phone"));
    m_addressCtrl->setText(m_address);
    m_nameCtrl->setText(m_brandName);
    m_phoneCtrl->setText(m_phone);
}

std::vector<Type> QuoteScreen::typeList(const std::vector<Type> &server)
{
    // No fixed entry is added to an empty list, so a failed load does not offer a lone type. Two
    // server types give three entries, with the fixed one at index 0 and id "1".
    if (server.empty()) return {};
    std::vector<Type> out{Type{QStringLiteral("1"), QString::fromLatin1(kFixedTypeName)}};
    out.insert(out.end(), server.begin(), server.end());
    return out;
}

// Puts an entry with id 0 in front and drops server entries that are not objects. An empty array
// still yields the placeholder, so loadLists may take front() of the result; anything but an array
// yields an empty list.
std::vector<Json> QuoteScreen::countryList(const Json &server, const QString &placeholderName)
{
    std::vector<Json> out;
    if (!server.is_array()) return out;
    out.push_back(Json{{"id", 0}, {"name", ss(placeholderName)}});
    for (const Json &c : server)
        if (c.is_object()) out.push_back(c);
    return out;
}

// Static and handed a QPointer, so that no implicit `this` is used after a wait during which the
// screen may have been destroyed. Each co_await is followed by a test of `self`.
QCoro::Task<void> QuoteScreen::loadLists(QPointer<QuoteScreen> self)
{
    // Suspends first, which lets showEvent return before the progress dialog opens.
    co_await Clock::current().delay(std::chrono::milliseconds(10));
    if (!self) co_return;
    ScreenFeedback::current().showProgress(self);
    self->m_types.clear();
    self->m_countries.clear();
    const QString stored = KeyConst::retriveString(QStringLiteral("type"));
    const std::vector<Type> server = co_await adminAPI::getTypes(self, false);
    // The progress dialog covers the business types alone.
    ScreenFeedback::current().hideProgress();
    // Tested after hideProgress, so the progress dialog is taken down even when the screen has
    // gone.
    if (!self) co_return;
    self->m_types = typeList(server);
    // Takes the first type whose id equals the stored one and marks it as preselected, which locks
    // the choice for a signed-in outlet. A stored "1" lands on the fixed entry, even if the server
    // lists that id too.
    for (const Type &ty : self->m_types)
        if (t(ty.id) == stored) {
            self->selectType(ty);
            self->m_typePreselected = true;
            break;
        }
    const Json countries = co_await authenticationAPI::getCountry(self);
    if (!self) co_return;
    // Any other reply leaves m_country unset, and the country check then keeps the form from being
    // sent.
    if (countries.is_array()) {
        self->m_countries = countryList(countries, tx("select_country"));
        self->selectCountry(self->m_countries.front());
    }
}

// Until the types have loaded m_typePreselected is false, so this answers true for a signed-in
// outlet as well.
bool QuoteScreen::typeChoosable() const
{
    // A signed-in outlet keeps its own type; one whose stored type is not in
    // the list may still pick one, so the form stays usable.
    return !outletSignedIn() || !m_typePreselected;
}

// Keeps the stored type and the visible text in step; change the type through here, as the field
// does not read m_type itself.
void QuoteScreen::selectType(const Type &ty)
{
    m_type = ty;
    m_typeCtrl->setText(t(ty.type));
}

void QuoteScreen::selectCountry(const Json &c)
{
    m_country = c;
    m_countryCtrl->setText(nameOf(c));
}

// Offers the types in the order of m_types, so the row index that comes back is also the index
// into that vector.
QCoro::Task<void> QuoteScreen::chooseType()
{
    if (!typeChoosable()) co_return;
    QPointer<QuoteScreen> self(this);
    QStringList names;
    for (const Type &ty : m_types) names << t(ty.type);
    auto *dialog = new QuotePickDialog(QStringLiteral("BusinessTypeDialog"), tx("select_type_of_business"), names, false);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog);
    // Closing the dialog without a pick gives no int, and the present type stays.
    if (!self || !r || r->typeId() != QMetaType::Int) co_return;
    const int i = r->toInt();
    // Checked against the list as it is now, since loadLists may have replaced it while the dialog
    // was open.
    if (i >= 0 && i < int(m_types.size())) selectType(m_types[size_t(i)]);
}

QCoro::Task<void> QuoteScreen::chooseCountry()
{
    QPointer<QuoteScreen> self(this);
    QStringList names;
    // Skips the placeholder at index 0, so a chosen country can be changed but not unset here. An
    // empty list gives no rows.
    for (size_t i = 1; i < m_countries.size(); ++i) names << nameOf(m_countries[i]);
    auto *dialog = new QuotePickDialog(QStringLiteral("CountryDialog"), tx("select_country"), names, true);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog);
    if (!self || !r || r->typeId() != QMetaType::Int) co_return;
    // Row i is the country after the placeholder.
    const int i = r->toInt() + 1;
    // Row 0 becomes index 1. The lower bound keeps the placeholder out even for a negative row.
    if (i >= 1 && i < int(m_countries.size())) selectCountry(m_countries[size_t(i)]);
}

// Typed values come from the members, which hold the current texts only after the form was saved,
// so submit saves before sendQuote calls this. A missing country or type id goes out as an empty
// text.
Json QuoteScreen::quoteFields() const
{
    return Json{{"name", ss(m_brandName)},
                {"phone", ss(m_phone)},
                {"email", ss(m_email)},
                {"country_id", ss(m_country ? idOf(*m_country) : QString())},
                {"city", ss(m_city)},
                {"address", ss(m_address)},
                {"business_type_id", ss(t(m_type.id))}};
}

void QuoteScreen::submit()
{
    // The check precedes saving, so an invalid form leaves the members untouched.
    if (!trevkoForm::validate(card())) return;
    if (QWidget *w = focusWidget()) w->clearFocus();
    trevkoForm::save(card());
    (void)sendQuote();
}

QCoro::Task<void> QuoteScreen::sendQuote()
{
    QPointer<QuoteScreen> self(this);
    // Built once and copied into the lambda below, so the request carries the values as they stood
    // at submit, whenever recordAdd runs it.
    const Json fields = quoteFields();
    // A quote cannot be looked up: after a lost answer the cashier is asked.
    // Named first: a temporary inside an awaited call is destroyed twice by GCC 12.
    QCoro::Task<recordAdd::Sent> adding = recordAdd::add(
        this, recordAdd::key(QStringLiteral("add_quotes"), m_email + QLatin1Char('|') + m_phone), {},
        QStringLiteral("quote"), [fields, this] { return adminAPI::addQuote(fields, this); });
    const recordAdd::Sent sent = co_await std::move(adding);
    // Any outcome other than Go::Add leaves the form open with its values.
    if (!self || sent.go != recordAdd::Go::Add) co_return;
    const Json &reply = sent.reply;
    if (!reply.contains("success")) co_return;
    // 1 confirms and closes the screen. 101 and 102 show no message here, and other codes show the
    // failure text; in those cases the form stays open for another try.
    const QString code = rec::textForm(reply["success"]);
    if (code == QLatin1String("1")) {
        ApiResponse().showMsg(this, tx("quote_added"));
        trevkoNav::pop(this);
    } else if (code != QLatin1String("101") && code != QLatin1String("102")) {
        ApiResponse().showMsg(this, tx("quote_add_fail"));
    }
}
