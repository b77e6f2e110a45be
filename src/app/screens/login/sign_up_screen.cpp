/*
 * Runs the brand sign-up: a form in two sections, its pickers for dial code, business type and
 * city, and the request that registers the brand. Picked values go into m_form at once; typed ones
 * arrive when saveForm runs, some directly and four by way of m_values. send ties it together by
 * validating, saving, asking for confirmation, posting the fields and acting on the outcome.
 * Dialogs and requests are awaited, so the coroutines that use the screen afterwards hold a
 * QPointer to it and test it on resuming.
 */
#include "screens/login/sign_up_screen.h"

#include "apis/admin_api_signup.h"
#include "apis/api_response.h"
#include "apis/api_service.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "helper/dimen_helper.h"
#include "platform/device_info.h"
#include "platform/url_launcher.h"
#include "rules/country_codes.h"
#include "screens/login/sign_up_success.h"
#include "screens/login/signin_flow.h"
#include "ui/alertDialog/confirmation_alert.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_drop_down.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/settings/country_picker_dialog.h"
#include "ui/common/dialog_surface.h"
#include "ui/common/plain_label.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

namespace {

// Registers the screen under its route name during static initialization; the bool itself carries
// no information.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("SignUpScreen"),
                                   [](const RouteTarget &) { return std::make_unique<SignUpScreen>(); });
    return true;
}();

QString tx(const char *key) { return signIn::tr(QString::fromLatin1(key)); }

// Makes a check that refuses a zero-length text. The message is translated when the form is built
// and travels inside the lambda.
Validator notEmpty(const char *key)
{
    const QString text = tx(key);
    return [text](const QString &v) -> std::optional<QString> {
        if (v.isEmpty()) return text;
        return std::nullopt;
    };
}

QColor surfaceColor(const QWidget *w) { return ColorHelper::isDark(w) ? QColor(0x2A, 0x2C, 0x2E) : QColor(Qt::white); }

// A section of the form: a full-width card with a thin border.
QFrame *section(const QString &name, const QWidget *context, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                         .arg(name, trevko::css(surfaceColor(context)), trevko::css(trevko::theme().divider)));
    // Callers cast layout() of the returned frame to QVBoxLayout, so the layout type must not
    // change without them.
    auto *col = new QVBoxLayout(f);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(10);
    return f;
}

} // namespace

// --- the business type dialog ---------------------------------------------------------

BusinessTypeDialog::BusinessTypeDialog(const std::vector<Type> &types, const OptText &selectedId, int minWidth,
                                       QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("BusinessTypeDialog"));
    const auto &th = trevko::theme();
    setStyleSheet(QStringLiteral("#BusinessTypeDialog { background: %1; border-radius: 8px; }").arg(trevko::css(th.surface)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 8);
    col->addWidget(trevkoAppBar::trevkoAP1(tx("select_type_of_business"), this, nullptr,
                                           [this] { trevkoNav::closeDialog(this); }));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumWidth(minWidth);
    // 50 px per row plus 8, capped at 420: 3 types give 158 and 8 give 408, while 9 would need 458
    // and have to scroll.
    scroll->setMinimumHeight(std::min(420, 50 * int(types.size()) + 8));
    auto *inner = new QWidget;
    auto *rows = new QVBoxLayout(inner);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QColor brand = trevko::baseColor();
    for (size_t i = 0; i < types.size(); ++i) {
        // Testing selectedId first matters: two empty optionals compare equal, so without it a
        // type lacking an id would be marked when nothing is selected.
        const bool chosen = selectedId && types[i].id == selectedId;
        auto *row = new QPushButton(trevko::literalText(types[i].type.value_or(QString())), inner);
        row->setObjectName(QStringLiteral("type%1").arg(i));
        row->setProperty("chosen", chosen);
        row->setAutoDefault(false);
        row->setCursor(Qt::PointingHandCursor);
        if (chosen) {
            row->setIcon(trevko::icon(QStringLiteral("check"), 18, brand));
            // Mirrors the row so that the check mark stands at the right end. The text-align value
            // in the style below switches on the same flag, so change the two together.
            row->setLayoutDirection(Qt::RightToLeft);
        }
        // The arguments are matched by number, not by where they stand in the text: %5, used
        // first, is the last argument.
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: %5; border: none; border-bottom: 1px solid %1;"
                                          " padding: 12px 16px; font-size: 15px; color: %2; background: %3; %4 }")
                               .arg(trevko::css(th.divider), trevko::css(chosen ? brand : th.onSurface),
                                    chosen ? trevko::css(trevko::withOpacity(brand, 0.08)) : QStringLiteral("transparent"),
                                    chosen ? QStringLiteral("font-weight: 700;") : QString(),
                                    chosen ? QStringLiteral("right") : QStringLiteral("left")));
        // The cast to int is needed because openTypeDialog accepts only a QVariant of type Int and
        // would ignore another integer type.
        connect(row, &QPushButton::clicked, this, [this, i] { trevkoNav::closeDialog(this, QVariant(int(i))); });
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);
}

// --- the places search ---------------------------------------------------------------------

PlacesSearchDialog::PlacesSearchDialog(QString apiKey, PlacesQuery query, QWidget *parent)
    : QFrame(parent), m_key(std::move(apiKey)), m_query(std::move(query))
{
    setObjectName(QStringLiteral("PlacesSearchDialog"));
    const auto &th = trevko::theme();
    setStyleSheet(QStringLiteral("#PlacesSearchDialog { background: %1; border-radius: 8px; }").arg(trevko::css(th.surface)));
    setMinimumWidth(420);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(8);
    auto *row = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("placeSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->addAction(trevko::icon(QStringLiteral("search"), 18, th.hint), QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(38);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                                           " border-radius: 6px; padding: 0 6px; font-size: 15px; }")
                                .arg(trevko::css(th.pageBg), trevko::css(th.onSurface), trevko::css(th.divider)));
    row->addWidget(m_search, 1);
    auto *close = new QPushButton(this);
    close->setObjectName(QStringLiteral("close"));
    close->setFlat(true);
    close->setIcon(trevko::icon(QStringLiteral("close"), 20, th.icon));
    connect(close, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    row->addWidget(close);
    col->addLayout(row);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("placeList"));
    m_list->setMinimumHeight(300);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: %1; color: %2; border: none; font-size: 15px; }"
                                         "QListWidget::item { padding: 10px 4px; border-bottom: 1px solid %3; }")
                              .arg(trevko::css(th.surface), trevko::css(th.onSurface), trevko::css(th.divider)));
    col->addWidget(m_list, 1);
    // Each change of the text starts its own lookUp; the generation counter there decides which of
    // them may go on.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &t) { (void)lookUp(t); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { pick(m_list->row(item)); });
    // Covers choosing a row from the keyboard as well as by clicking it.
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { pick(m_list->row(item)); });
    m_search->setFocus();
}

// Takes the text by value, because the coroutine goes on after the signal that passed the
// reference has returned.
QCoro::Task<void> PlacesSearchDialog::lookUp(QString text)
{
    QPointer<PlacesSearchDialog> self(this);
    // Counted up for short texts too, so deleting letters also cancels a lookup still waiting.
    // Three keys typed within the pause take 1, 2 and 3; when they wake, only the third still
    // matches and asks the service.
    const int generation = ++m_generation;
    // Stays empty for a text that is too short, so the code below clears the old suggestions at
    // once and without a request.
    std::vector<PlaceSuggestion> found;
    // Every request is billed: ask only for a text of some length that the
    // typing has rested on, not for each key on the way.
    if (text.trimmed().size() >= kMinLetters) {
        co_await Clock::current().delay(kTypingPause);
        if (!self || generation != m_generation) co_return;
        found = co_await PlacesClient::current().autocomplete(m_key, text, m_query);
    }
    // A slow answer to an older text never replaces a newer one.
    if (!self || generation != m_generation) co_return;
    // The vector and the visible list are refilled together and in the same order, which is what
    // lets pick use a list row as an index.
    m_shown = std::move(found);
    m_list->clear();
    for (const PlaceSuggestion &s : m_shown) m_list->addItem(s.description);
    emit suggestionsShown();
}

// Closes the dialog with the place's id and description in a map; getplace looks for that type and
// reads the id to fetch the details. A row outside the current suggestions is ignored.
void PlacesSearchDialog::pick(int row)
{
    if (row < 0 || row >= int(m_shown.size())) return;
    QVariantMap chosen;
    chosen.insert(QStringLiteral("place_id"), m_shown[size_t(row)].placeId);
    chosen.insert(QStringLiteral("description"), m_shown[size_t(row)].description);
    trevkoNav::closeDialog(this, QVariant(chosen));
}

// --- the screen ----------------------------------------------------------------------------

SignUpScreen::SignUpScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SignUpScreen"));
    trevko::pageBackground(this);
    // Both controllers are needed because code, not just typing, changes these two fields:
    // selectType and getplace write into them.
    m_typeCtrl = new TextController(QString(), this);
    m_cityCtrl = new TextController(QString(), this);
    m_placesKey = KeyConst::retriveString(QStringLiteral("places_api_key"));
    // Failing to read the computer name must not keep the screen from opening; the details are
    // then made with an empty name and the processor count.
    try {
        m_form.deviceDetails = signup::deviceDetails(DeviceInfo::current().computerName(),
                                                     DeviceInfo::current().processorCount());
    } catch (const std::exception &e) {
        api::consoleLine(QStringLiteral("device details: ") + QString::fromUtf8(e.what()));
        m_form.deviceDetails = signup::deviceDetails(QString(), DeviceInfo::current().processorCount());
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(trevkoAppBar::trevkoAP2(tx("title_activity_sign_up"), this));
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("signUpScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(scroll, 1);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("signUpPage"));
    page->setStyleSheet(QStringLiteral("#signUpPage { background: transparent; }"));
    auto *p = new QVBoxLayout(page);
    p->setContentsMargins(10, 20, 10, 20);
    scroll->setWidget(page);

    m_card = new QFrame(page);
    m_card->setObjectName(QStringLiteral("signUpCard"));
    m_card->setStyleSheet(QStringLiteral("#signUpCard { background: transparent; }"));
    auto *c = new QVBoxLayout(m_card);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(15);

    // Banner: the logo and the title on the brand gradient.
    m_banner = new QFrame(m_card);
    m_banner->setObjectName(QStringLiteral("signUpBanner"));
    m_banner->setStyleSheet(QStringLiteral("#signUpBanner { border-radius: 12px; background: qlineargradient(x1:0, y1:0,"
                                           " x2:1, y2:1, stop:0 %1, stop:1 %2); }")
                                .arg(trevko::css(ColorHelper::BASECLR()), trevko::css(ColorHelper::DARKBASECLR())));
    // A plain QBoxLayout, because layoutForWidth switches its direction between row and column.
    m_bannerRow = new QBoxLayout(QBoxLayout::LeftToRight, m_banner);
    m_bannerRow->setContentsMargins(18, 16, 18, 16);
    m_bannerRow->setSpacing(14);
    m_logo = new QLabel(m_banner);
    m_logo->setObjectName(QStringLiteral("bannerLogo"));
    m_logo->setAlignment(Qt::AlignCenter);
    m_logo->setStyleSheet(QStringLiteral("background: transparent;"));
    m_bannerRow->addWidget(m_logo, 0, Qt::AlignCenter);
    auto *bannerTitle = new QLabel(tx("title_activity_sign_up"), m_banner);
    bannerTitle->setObjectName(QStringLiteral("bannerTitle"));
    bannerTitle->setWordWrap(true);
    bannerTitle->setStyleSheet(QStringLiteral("color: white; font-size: 17px; font-weight: 700; background: transparent;"));
    // Leaves room for two lines of the wrapped title: a line spacing of 22 px gives a limit of 54.
    bannerTitle->setMaximumHeight(bannerTitle->fontMetrics().lineSpacing() * 2 + 10);
    m_bannerRow->addWidget(bannerTitle, 1);
    c->addWidget(m_banner);

    // send validates and saves through this widget, so a new form field belongs somewhere inside
    // it.
    m_formBox = new QWidget(m_card);
    m_formBox->setObjectName(QStringLiteral("signUpForm"));
    auto *fc = new QVBoxLayout(m_formBox);
    fc->setContentsMargins(0, 0, 0, 0);
    fc->setSpacing(15);
    c->addWidget(m_formBox);

    // The business.
    QFrame *business = section(QStringLiteral("businessSection"), this, m_formBox);
    // Relies on section() having installed a QVBoxLayout.
    auto *bc = static_cast<QVBoxLayout *>(business->layout());
    bc->addWidget(signUpForm::sectionLabel(tx("txt_brand_name"), QStringLiteral("storefront"), business));
    TextFieldOpts brand;
    // brandNameField brings no check of its own, so the requirement is passed in here.
    brand.validatorFun = notEmpty("empty_brand_name");
    bc->addWidget(signUpForm::brandNameField(m_values, business, brand));
    TextFieldOpts email;
    email.hintTxt = tx("txt_brand_email_address");
    email.textInputType = KeyboardKind::Email;
    email.validatorFun = [](const QString &v) -> std::optional<QString> {
        // emailError returns a translation key, or nothing for an accepted address, so the message
        // is translated only when it is needed.
        if (const std::optional<QString> key = signup::emailError(v)) return signIn::tr(*key);
        return std::nullopt;
    };
    // Email, address and outlet count are written straight into m_form, whereas the shared fields
    // fill m_values and reach m_form through saveForm.
    email.savelVal = [this](const QString &v) { m_form.email = v; };
    auto *emailField = new TrevkoTextField(tx("txt_brand_email_address"), email, business);
    emailField->setObjectName(QStringLiteral("email"));
    bc->addWidget(emailField);

    auto *dial = new QWidget(business);
    dial->setObjectName(QStringLiteral("dialCodePicker"));
    auto *dialRow = new QHBoxLayout(dial);
    dialRow->setContentsMargins(0, 0, 0, 0);
    dialRow->setSpacing(4);
    auto *phoneIcon = new QLabel(dial);
    phoneIcon->setPixmap(trevko::iconPixmap(QStringLiteral("phone"), 18, trevko::theme().icon));
    dialRow->addWidget(phoneIcon);
    // Has no text yet; setCountry writes the dial code on it and must therefore run after this
    // point.
    m_dialBtn = new QPushButton(dial);
    m_dialBtn->setObjectName(QStringLiteral("dialCode"));
    m_dialBtn->setFlat(true);
    m_dialBtn->setAutoDefault(false);
    m_dialBtn->setCursor(Qt::PointingHandCursor);
    m_dialBtn->setIcon(trevko::icon(QStringLiteral("arrow_drop_down"), 18, trevko::theme().onSurface));
    // Puts the arrow behind the dial code instead of in front of it.
    m_dialBtn->setLayoutDirection(Qt::RightToLeft);
    m_dialBtn->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; font-size: 14px; padding: 0 2px; }")
                                 .arg(trevko::css(trevko::theme().onSurface)));
    connect(m_dialBtn, &QPushButton::clicked, this, [this] { (void)pickCountry(); });
    dialRow->addWidget(m_dialBtn);
    TextFieldOpts phone;
    // The dial code button sits inside the phone field as its icon. The code is kept in
    // m_form.dialCode, apart from the typed number.
    phone.iconWidget = dial;
    bc->addWidget(signUpForm::phoneField(m_values, business, phone));

    // Shared by the field callbacks below, which then do nothing if the screen no longer exists.
    QPointer<SignUpScreen> self(this);
    auto *type = new TrevkoDropDown(tx("txt_type_of_business"), m_typeCtrl, [self] {
        if (self) (void)self->openTypeDialog();
    }, notEmpty("empty_business_type"), business);
    // The check above looks at the text shown, which selectType fills; until a type has been
    // selected the form cannot be sent.
    type->setObjectName(QStringLiteral("businessType"));
    bc->addWidget(type);
    fc->addWidget(business);

    // The contact person.
    QFrame *contact = section(QStringLiteral("contactSection"), this, m_formBox);
    auto *cc = static_cast<QVBoxLayout *>(contact->layout());
    cc->addWidget(signUpForm::sectionLabel(tx("txt_contact_person_name"), QStringLiteral("person"), contact));
    TextFieldOpts person;
    person.validatorFun = notEmpty("empty_person_name");
    cc->addWidget(signUpForm::contactNameField(m_values, contact, person));
    TextFieldOpts address;
    address.hintTxt = tx("txt_address");
    address.validatorFun = notEmpty("empty_address");
    address.savelVal = [this](const QString &v) { m_form.address = v; };
    auto *addressField = new TrevkoTextField(tx("txt_address"), address, contact);
    addressField->setObjectName(QStringLiteral("address"));
    cc->addWidget(addressField);
    m_cityRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_cityRow->setSpacing(10);
    TextFieldOpts city;
    city.ctrl = m_cityCtrl;
    city.validatorFun = notEmpty("empty_city");
    city.iconData = QStringLiteral("location_city");
    // With the search off the field is an ordinary one: the city is typed and no coordinates are
    // fetched for it.
    if (placesSearchOn()) {
        // Only a place chosen in the search fills the city (and its coordinates).
        city.isReadOnly = true;
        city.onClick = [self] {
            if (self) (void)self->getplace();
        };
    }
    m_cityRow->addWidget(signUpForm::cityField(m_values, contact, city), 1);
    TextFieldOpts outlets;
    outlets.hintTxt = tx("no_of_outlet");
    // An outlet count left untouched is saved as "1". It stays a text all the way into m_form.
    outlets.val = QStringLiteral("1");
    outlets.textInputType = KeyboardKind::Number;
    outlets.savelVal = [this](const QString &v) { m_form.approxOutlets = v; };
    auto *outletsField = new TrevkoTextField(tx("no_of_outlet"), outlets, contact);
    outletsField->setObjectName(QStringLiteral("outlets"));
    m_cityRow->addWidget(outletsField, 1);
    cc->addLayout(m_cityRow);
    fc->addWidget(contact);

    // Terms and the button.
    auto *terms = new QLabel(m_formBox);
    terms->setObjectName(QStringLiteral("terms"));
    terms->setAlignment(Qt::AlignCenter);
    terms->setWordWrap(true);
    terms->setTextFormat(Qt::RichText);
    // The label renders HTML, so the translated parts are escaped, or an & or < in them would be
    // read as markup. All four arguments go in through one call, so a percent sign in a
    // translation is not taken for a placeholder.
    terms->setText(QStringLiteral("<span style=\"color:%1;\"><b>%2 </b></span><a href=\"terms\" style=\"color:%3;"
                                  " text-decoration:underline;\">%4</a>")
                       .arg(trevko::css(trevko::theme().onSurface), tx("txt_terms1").toHtmlEscaped(),
                            trevko::css(trevko::baseColor()), tx("txt_terms2").toHtmlEscaped()));
    // The link target "terms" is just a marker that makes the label emit this signal; openTerms
    // takes the real address from termsUrl.
    connect(terms, &QLabel::linkActivated, this, [this](const QString &) { (void)openTerms(); });
    fc->addWidget(terms);
    auto *signUp = new QPushButton(trevko::icon(QStringLiteral("how_to_reg"), 20, Qt::white), tx("btn_sign_up").toUpper(),
                                   m_formBox);
    signUp->setObjectName(QStringLiteral("signUp"));
    signUp->setFixedHeight(52);
    signUp->setCursor(Qt::PointingHandCursor);
    signUp->setAutoDefault(false);
    signUp->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                         " font-size: 15px; font-weight: 700; }")
                              .arg(trevko::css(trevko::baseColor())));
    connect(signUp, &QPushButton::clicked, this, [this] { (void)send(); });
    fc->addWidget(signUp);

    p->addWidget(m_card, 0, Qt::AlignHCenter);
    p->addStretch(1);

    // Needs m_dialBtn, so it comes after the form is built. An index outside the table changes
    // nothing and would leave the button without text.
    setCountry(countrycodes::indexOfIso(QString::fromLatin1(signup::kStartCountry)));
    layoutForWidth();
    // The types load just after the screen is made.
    [](QPointer<SignUpScreen> screen) -> QCoro::Task<void> {
        // The lambda captures nothing and gets the screen as a parameter: parameters are copied
        // into the coroutine's frame, while captures would die with the temporary lambda at the
        // first suspension.
        co_await Clock::current().delay(std::chrono::milliseconds(10));
        if (screen) co_await screen->fetchTypes();
    }(this);
}

// The width at construction is provisional, so the layout is worked out again when the screen
// appears.
void SignUpScreen::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    layoutForWidth();
}

void SignUpScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    layoutForWidth();
}

// Fits the card to the present width and picks row or column for the banner and for the city row.
// It runs from the constructor, on show and on each resize, so it must stay repeatable and only
// set values.
void SignUpScreen::layoutForWidth()
{
    const int boxMax = int(DimenHelper::contextBoxWidth(this, QStringLiteral("max"))) - 20;
    // The 20 px are the page's left and right margins. With a box limit of 600, a 400 px screen
    // gives 380 and an 800 px one stops at 600; a 250 px screen gets the minimum of 280 and has to
    // scroll sideways.
    const int w = std::max(280, std::min(width() - 20, boxMax));
    m_card->setFixedWidth(w);
    // The banner and the contact card are as wide as the card.
    m_bannerStacked = w < 460;
    m_bannerRow->setDirection(m_bannerStacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    const int logoH = m_bannerStacked ? 32 : 38;
    // The banner is dark in both themes: the white logo.
    const QPixmap logo(QStringLiteral(":/images/ui/logo_horizontal_white.png"));
    // Draws an icon of the same height if the image cannot be loaded, so the banner is not left
    // without a mark.
    if (!logo.isNull()) m_logo->setPixmap(logo.scaledToHeight(logoH, Qt::SmoothTransformation));
    else m_logo->setPixmap(trevko::iconPixmap(QStringLiteral("point_of_sale"), logoH, Qt::white));
    if (auto *title = m_banner->findChild<QLabel *>(QStringLiteral("bannerTitle")))
        title->setAlignment(m_bannerStacked ? Qt::AlignCenter : (Qt::AlignLeading | Qt::AlignVCenter));
    // The contact card's inner width: the card less its 14 px margins.
    m_citySideBySide = w - 28 >= 430;
    m_cityRow->setDirection(m_citySideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Changes code, name and dial code together with the button's text, so they describe the same
// country. A dial code "+44" with the code "GB" shows as "+44 (GB)". An index out of range keeps
// the previous country.
void SignUpScreen::setCountry(int index)
{
    if (index < 0 || index >= int(countrycodes::all().size())) return;
    const countrycodes::Country &c = countrycodes::all()[size_t(index)];
    // getplace also uses this code, to limit the search to the chosen country.
    m_iso = QString::fromLatin1(c.iso);
    m_form.countryName = c.name;
    m_form.dialCode = QString::fromLatin1(c.dialCode);
    m_dialBtn->setText(m_form.dialCode + QStringLiteral(" (") + m_iso + QLatin1Char(')'));
}

QCoro::Task<void> SignUpScreen::pickCountry()
{
    QPointer<SignUpScreen> self(this);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, CountryPickerDialog::byIso(m_iso));
    // Leaving the picker without a choice gives no string, and the country stays.
    if (!self || !r || r->typeId() != QMetaType::QString) co_return;
    const int index = countrycodes::indexOfIso(r->toString());
    if (index < 0) co_return;
    const QString before = m_iso;
    setCountry(index);
    // Picking the same country again ends here, so only real changes are logged.
    if (m_iso == before) co_return;
    api::consoleLine(QStringLiteral("name:") + m_form.countryName);
    api::consoleLine(QStringLiteral("code:") + m_iso);
    api::consoleLine(QStringLiteral("dialCode:") + m_form.dialCode);
}

// Loads the types and selects the first, so the form starts with a valid choice. An empty answer
// changes nothing: the type field stays blank and its check holds back the form.
QCoro::Task<void> SignUpScreen::fetchTypes()
{
    QPointer<SignUpScreen> self(this);
    std::vector<Type> types = co_await adminAPI::getTypes(this);
    if (!self || types.empty()) co_return;
    m_types = std::move(types);
    selectType(m_types.front());
}

// Updates three things that must agree: m_type, which marks the row in the dialog, m_form.typeId,
// which is sent, and the text in the field.
void SignUpScreen::selectType(const Type &t)
{
    m_type = t;
    m_form.typeId = t.id.value_or(QString());
    m_typeCtrl->setText(t.type.value_or(QString()));
}

QCoro::Task<void> SignUpScreen::openTypeDialog()
{
    QPointer<SignUpScreen> self(this);
    auto *dialog = new BusinessTypeDialog(m_types, m_type.id, int(DimenHelper::minDialogWidth(this)));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog);
    if (!self) co_return;
    if (r && r->typeId() == QMetaType::Int) {
        const int i = r->toInt();
        // The range is tested against the present list, because fetchTypes may have filled it
        // while the dialog was open.
        if (i >= 0 && i < int(m_types.size())) selectType(m_types[size_t(i)]);
    }
    update();
}

QCoro::Task<void> SignUpScreen::getplace()
{
    QPointer<SignUpScreen> self(this);
    PlacesQuery query;
    // Falls back to "in" if no country has been set.
    query.country = m_iso.isEmpty() ? QStringLiteral("in") : m_iso;
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, new PlacesSearchDialog(m_placesKey, query));
    if (!self || !r || r->typeId() != QMetaType::QVariantMap) co_return;
    const QString placeId = r->toMap().value(QStringLiteral("place_id")).toString();
    // Numbers this pick before the wait. If the user picks another place while these details are
    // still loading, isLatest turns false for the older pick and its late answer is dropped.
    const int pick = m_placePicks.begin();
    const std::optional<PlaceDetails> details = co_await PlacesClient::current().details(m_placesKey, placeId,
                                                                                        query.language);
    if (!self || !details || !m_placePicks.isLatest(pick)) co_return;
    // Coordinates and name are replaced together, and only once the details are there; a failed
    // lookup keeps the previous place whole.
    m_form.latitude = details->latitude;
    m_form.longitude = details->longitude;
    m_values.city = details->name;
    // The field's text must change as well, since saveForm runs the field's save handler, which
    // writes that text over m_values.city.
    m_cityCtrl->setText(details->name);
    api::consoleLine(QString::fromStdString(details->raw.dump()));
}

// Does nothing if the platform reports that it cannot open the address. No member is used after
// the waits, so no guarded pointer is needed.
QCoro::Task<void> SignUpScreen::openTerms()
{
    const QUrl url = signup::termsUrl();
    const bool can = co_await UrlLauncher::current().canLaunch(url);
    if (can) (void)co_await UrlLauncher::current().launch(url);
}

void SignUpScreen::saveForm()
{
    // Must come first: the save handlers fill m_values, and the lines below copy from it.
    trevkoForm::save(m_formBox);
    m_form.brandName = m_values.brandName;
    m_form.phone = m_values.phone;
    m_form.contactName = m_values.contactName;
    m_form.city = m_values.city;
}

// Reflects the typed values as of the last saveForm, so send saves before calling it; country,
// type and coordinates are current at any time.
Json SignUpScreen::registrationFields() const { return signup::registrationFields(m_form); }

// Takes the form from the button press to the registration. Until the server has answered, each
// early return leaves the screen open with its contents, so the user can correct them and press
// again.
QCoro::Task<void> SignUpScreen::send()
{
    if (!trevkoForm::validate(m_formBox)) co_return;
    if (QWidget *w = focusWidget()) w->clearFocus();
    // Saved before the confirmation, so that the request built afterwards finds the texts in
    // m_form.
    saveForm();
    QPointer<SignUpScreen> self(this);
    auto *confirm = new ConfirmationAlert(QString(), tx("alert_msg_email_verify"), tx("ok"), tx("btn_update"));
    const DialogResult answer = co_await trevkoAlert::openAlertDialog(this, confirm);
    // Only the answer "yes" goes on to the request; dismissing the dialog or giving any other
    // answer returns to the form.
    if (!self || !answer || answer->toString() != QLatin1String("yes")) co_return;
    const Json fields = registrationFields();
    api::consoleLine(QString::fromStdString(fields.dump()));
    const Json reply = co_await adminAPI::brand_signup(fields, this);
    if (!self) co_return;
    const signup::Outcome outcome = signup::outcomeOf(reply);
    // Nothing and Failed return and keep the form open; the other kinds break out of the switch
    // and reach the pop below.
    switch (outcome.kind) {
    case signup::Outcome::Kind::Nothing: co_return;
    case signup::Outcome::Kind::SuccessDialog: {
        QCoro::Task<void> thanks = SignUpSuccess::open(this, m_form.email);
        // Awaited, so the sign-up screen is popped only after this task has finished.
        co_await std::move(thanks);
        break;
    }
    case signup::Outcome::Kind::MessageAndClose: ApiResponse().showMsg(this, outcome.text); break;
    case signup::Outcome::Kind::Close: break;
    case signup::Outcome::Kind::Failed:
        // The text carried by the outcome takes precedence; the general failure message is used
        // when it is empty.
        ApiResponse().showMsg(this, outcome.text.isEmpty() ? tx("txt_register_fail") : outcome.text);
        co_return;
    }
    // Tested again because the screen may have been destroyed while the success dialog was
    // awaited.
    if (self) trevkoNav::pop(this);
}
