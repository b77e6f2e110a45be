/*
 * Builds the sign-in card and turns one pair of credentials into an open outlet or a brand's
 * outlet list. Constructing the screen blanks the stored sign-in settings, builds both panels,
 * starts the entry animation and picks a layout from the width, which later resizes repeat. A
 * press runs submit, which validates the form, saves its fields into members and starts the
 * loginOutlet coroutine. That coroutine waits for the server, stores the settings that belong to
 * the role, and only then replaces the routes. The screen can be destroyed during a wait, so
 * members are touched again only after a QPointer check.
 */
#include "screens/login/login_screen.h"

#include "apis/api_response.h"
#include "apis/authentication_api.h"
#include "helper/color_helper.h"
#include "helper/dimen_helper.h"
#include "database/key_const.h"
#include "helper/themed_assets.h"
#include "provider/place_order_provider.h"
#include "ui/common/routegenerator.h"
#include "screens/login/contact_dialogs.h"
#include "screens/login/outlet_login.h"
#include "screens/login/signin_flow.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/base_text.h"
#include "ui/common/dialog_surface.h"

#include <QBoxLayout>
#include <QDebug>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Both colours are read once, when the statics are initialised, and paintEvent uses those stored
// values from then on.
const QColor kBrandBlue = ColorHelper::BASECLR();
const QColor kBrandDark = ColorHelper::DARKBASECLR();

QLabel *label(const QString &text, const QString &css, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(css);
    return l;
}

// The logo drawn in one colour (white on the brand panel): its ink takes the
// colour and its white parts (the V inside the mark) stay see-through, so the
// mark keeps its shape. Filling every opaque pixel would turn the mark, an
// opaque tile, into a plain square.
QPixmap inkIn(const QPixmap &src, const QColor &colour)
{
    // Non-premultiplied 32-bit pixels: the loops below read each line as QRgb, and the lightness
    // must come from the true colour, not from one already darkened by its alpha.
    QImage img = src.toImage().convertToFormat(QImage::Format_ARGB32);
    // Weighted brightness from 0 for black to 1 for white; pure blue, for example, gives only
    // 0.0722.
    auto lightness = [](QRgb p) { return (0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p)) / 255.0; };
    // The darkest solid ink counts as full colour.
    double darkest = 1.0;
    // Only nearly opaque pixels (alpha 250 and up) can set the darkest value, so faint edge pixels
    // don't skew the scale. With no such pixel, darkest stays 1.0.
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) >= 250) darkest = std::min(darkest, lightness(line[x]));
    }
    // The floor of 0.05 prevents a division by zero when the solid pixels are all white.
    const double span = std::max(0.05, 1.0 - darkest);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Share of full ink. With a darkest value of 0.2 the span is 0.8, so a pixel of
            // lightness 0.6 gets 0.4 / 0.8 = 0.5, and an alpha of 255 becomes 128. White gets 0
            // and vanishes.
            const double ink = std::clamp((1.0 - lightness(line[x])) / span, 0.0, 1.0);
            line[x] = qRgba(colour.red(), colour.green(), colour.blue(), int(qAlpha(line[x]) * ink + 0.5));
        }
    }
    QPixmap out = QPixmap::fromImage(img);
    // Keeps the logical size of the source, so the recoloured logo takes the same room in its
    // label.
    out.setDevicePixelRatio(src.devicePixelRatio());
    return out;
}

} // namespace

// --- brand panel ----------------------------------------------------------------

LoginBrandPanel::LoginBrandPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("brandPanel"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(28, 28, 28, 28);
    col->addStretch(1);
    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("brandLogo"));
    m_logo->setAlignment(Qt::AlignCenter);
    col->addWidget(m_logo);
    // This gap is layout item 2, after the stretch and the logo, and setCompact finds it by that
    // index. Putting another item above it would make setCompact miss it.
    col->addSpacing(28);
    m_title = label(signIn::tr(QStringLiteral("outletlogin")),
                    QStringLiteral("color: white; font-size: 22pt; font-weight: 800; background: transparent;"), this);
    m_title->setObjectName(QStringLiteral("brandTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    col->addWidget(m_title);
    col->addSpacing(6);
    m_tag = label(tagLine(),
                  QStringLiteral("color: rgba(255,255,255,199); font-size: 12pt; background: transparent;"), this);
    m_tag->setObjectName(QStringLiteral("brandTagLine"));
    m_tag->setAlignment(Qt::AlignCenter);
    m_tag->setWordWrap(true);
    col->addWidget(m_tag);
    col->addStretch(1);
    // Must come after the labels and the layout exist: it sets the logo, the margins and the
    // height limits through them.
    setCompact(false);
}

QString LoginBrandPanel::tagLine() { return signIn::tr(QStringLiteral("title_activity_sign_in_tag")); }

// Switches between the side-by-side look (false) and the stacked look (true). The logo is loaded
// and recoloured on each call, and applyLayout calls this on every resize.
void LoginBrandPanel::setCompact(bool compact)
{
    m_compact = compact;
    const int h = compact ? 34 : 42;
    // The panel is blue in both themes: the ink logo, drawn in white.
    const QPixmap logo(ThemedAssets::logoHorizontalInk());
    // When the logo image can't be loaded, a point-of-sale icon takes its place, so the label is
    // not left blank.
    if (!logo.isNull()) m_logo->setPixmap(inkIn(logo.scaledToHeight(h, Qt::SmoothTransformation), Qt::white));
    else m_logo->setPixmap(trevko::iconPixmap(QStringLiteral("point_of_sale"), 36, Qt::white));
    // The constructor installs a QVBoxLayout on this panel, which is what makes the unchecked cast
    // valid.
    auto *col = static_cast<QVBoxLayout *>(layout());
    // Changing a spacer doesn't by itself make the layout recompute. The margins set next differ
    // between the two modes as well, and changing them invalidates the layout, so the new gap
    // takes effect.
    if (auto *gap = col->itemAt(2)->spacerItem()) gap->changeSize(0, compact ? 18 : 28);
    col->setContentsMargins(24, compact ? 20 : 40, 24, compact ? 20 : 40);
    // Two lines at most for the title and the tag line.
    m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 2 + 4);
    m_tag->setMaximumHeight(m_tag->fontMetrics().lineSpacing() * 2 + 4);
    setMinimumHeight(compact ? 170 : 0);
    update();
}

// Paints the gradient and two pale circles behind the labels, whose own backgrounds are
// transparent so that this shows through.
void LoginBrandPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const double rad = 20;
    // Rounded on the outer side only: left when side by side, top when stacked.
    QPainterPath path;
    path.addRoundedRect(r, rad, rad);
    QPainterPath square;
    if (m_compact) square.addRect(r.adjusted(0, rad, 0, 0));
    else square.addRect(r.adjusted(rad, 0, 0, 0));
    // The path starts with four round corners, and the rectangle squares off the inner two: side
    // by side it begins 20 px from the left and covers both right corners. A union is needed
    // because two overlapping shapes in one path would leave the overlap unfilled under the
    // default odd-even rule.
    path = path.united(square);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, kBrandBlue);
    g.setColorAt(1, kBrandDark);
    p.fillPath(path, g);
    // The circles reach past the panel's edges, so without the clip they would paint over the
    // rounded corners.
    p.setClipPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 22));
    p.drawEllipse(QPointF(r.right() - 20, r.top() + 30), 110, 110);
    p.drawEllipse(QPointF(r.left() + 10, r.bottom() - 10), 80, 80);
}

// --- screen ---------------------------------------------------------------------

void LoginScreen::registerRoute()
{
    RouteGenerator::registerScreen(QStringLiteral("LoginScreen"),
                                   [](const RouteTarget &) { return std::unique_ptr<QWidget>(new LoginScreen); });
}

namespace {
// The comma expression runs registerRoute while the statics are initialised, so the route is known
// without another place having to call it. The bool only gives that call somewhere to happen.
const bool g_registered = (LoginScreen::registerRoute(), true);
} // namespace

// The keys are overwritten with empty strings, not removed. An empty "waiterid" is what the admin
// dashboard later reads as no user being signed in.
void LoginScreen::clearSignedIn()
{
    for (const char *key : {"waiterid", "username", "waiter_cardno", "waiter_manger_access", "rest_id", "rest_uniq_id"})
        KeyConst::saveString(QString::fromLatin1(key), QString());
}

LoginScreen::LoginScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LoginScreen"));
    // A side effect of construction: creating this widget clears the settings even if it is never
    // shown.
    clearSignedIn();
    trevko::pageBackground(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = signIn::scrolledBody(this, outer, QStringLiteral("loginBody"));
    auto *centre = new QVBoxLayout(m_body);
    centre->setContentsMargins(10, 20, 10, 20);
    centre->addStretch(1);

    m_card = new QFrame(m_body);
    m_card->setObjectName(QStringLiteral("loginCard"));
    const bool dark = ColorHelper::isDark(this);
    m_card->setStyleSheet(QStringLiteral("#loginCard { background: %1; border-radius: 20px; }")
                              .arg(trevko::css(dark ? QColor(0x1E, 0x1E, 0x20) : QColor(Qt::white))));
    // A light card needs a shadow to stand out from the page; the dark theme goes without one.
    if (!dark) {
        auto *shadow = new QGraphicsDropShadowEffect(m_card);
        shadow->setBlurRadius(30);
        shadow->setOffset(0, 8);
        shadow->setColor(QColor(0, 0, 0, 40));
        m_card->setGraphicsEffect(shadow);
    }
    m_cardLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_card);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->setSpacing(0);
    m_brand = new LoginBrandPanel(m_card);
    m_form = loginFormPanel();
    m_cardLayout->addWidget(m_brand, 1);
    m_cardLayout->addWidget(m_form, 1);
    centre->addWidget(m_card, 0, Qt::AlignHCenter);
    centre->addStretch(1);

    // The card fades in and rises 18 px, once.
    m_enter = new QVariantAnimation(this);
    m_enter->setDuration(650);
    m_enter->setEasingCurve(QEasingCurve::OutCubic);
    m_enter->setStartValue(0.0);
    m_enter->setEndValue(1.0);
    // Runs on each animation step with t going from 0 to 1, and uses m_brand and m_form, so both
    // must exist before the animation starts.
    connect(m_enter, &QVariantAnimation::valueChanged, this, [this, centre](const QVariant &v) {
        const double t = v.toDouble();
        // The drop shadow stays on the card, so the fade goes on its contents.
        for (QWidget *w : {static_cast<QWidget *>(m_brand), m_form}) {
            auto *fx = qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect());
            if (!fx) {
                fx = new QGraphicsOpacityEffect(w);
                w->setGraphicsEffect(fx);
            }
            fx->setOpacity(t);
            // Clearing the effect at the end also deletes it, so fx must not be used after this
            // line. The panels then paint directly, without the detour through an offscreen image.
            if (t >= 1.0) w->setGraphicsEffect(nullptr);
        }
        // The rise is made with the top margin: 38 at t = 0, 29 at t = 0.5 and 20 at the end.
        centre->setContentsMargins(10, 20 + int(18 * (1 - t)), 10, 20);
    });
    m_enter->start();
    // A first arrangement from the width known so far; resizeEvent repeats it once the real size
    // arrives.
    applyLayout(width());
}

LoginScreen::~LoginScreen() = default;

// Builds the form that the constructor keeps as m_form. submit validates and saves the fields
// through this one panel, so an input that belongs to the sign-in has to be inside it. Needs
// m_card, which becomes the parent.
QWidget *LoginScreen::loginFormPanel()
{
    auto *panel = new QWidget(m_card);
    panel->setObjectName(QStringLiteral("loginFormPanel"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(28, 28, 28, 28);
    col->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *title = label(signIn::tr(QStringLiteral("btn_sign_in")),
                        QStringLiteral("font-size: 20pt; font-weight: 800; color: %1;").arg(trevko::css(trevko::theme().onSurface)),
                        panel);
    title->setObjectName(QStringLiteral("formTitle"));
    header->addWidget(title, 1);
    auto *code = new QToolButton(panel);
    code->setObjectName(QStringLiteral("deviceCodeLogin"));
    code->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    code->setAutoRaise(true);
    code->setIcon(trevko::icon(QStringLiteral("qr_code"), 16, trevko::baseText()));
    code->setText(signIn::tr(QStringLiteral("btn_device_code_login")));
    code->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }").arg(trevko::css(trevko::baseText())));
    connect(code, &QToolButton::clicked, this, [] { signIn::push(QStringLiteral("DeviceCodeLogin")); });
    header->addWidget(code);
    col->addLayout(header);

    col->addWidget(label(signIn::tr(QStringLiteral("outletusernameemail")),
                         QStringLiteral("font-size: 9pt; color: %1;").arg(trevko::css(trevko::theme().hint)), panel));
    TextFieldOpts uo;
    uo.hintTxt = signIn::tr(QStringLiteral("outletusernameemail"));
    uo.iconData = QStringLiteral("person");
    // A returned text is the error to show and nullopt means valid. Only an empty field is
    // refused; a single space passes.
    uo.validatorFun = [](const QString &t) -> std::optional<QString> {
        if (t.isEmpty()) return signIn::tr(QStringLiteral("empty_usernameemail"));
        return std::nullopt;
    };
    // Typed text reaches m_userName only when the form is saved, so until then the member holds
    // the value of the previous save.
    uo.savelVal = [this](const QString &t) { m_userName = t; };
    auto *user = new TrevkoTextField(QString(), uo, panel);
    user->setObjectName(QStringLiteral("userName"));
    col->addWidget(user);

    auto *pwd = new TrevkoPwd(signIn::tr(QStringLiteral("outletpassword")), signIn::tr(QStringLiteral("empty_password")),
                              false, true, [this](const QString &t) { m_password = t; }, panel);
    pwd->setObjectName(QStringLiteral("password"));
    col->addWidget(pwd);
    // Enter in either field signs in, as the button does.
    for (TrevkoLineEdit *edit : {user->lineEdit(), pwd->lineEdit()})
        if (edit) connect(edit, &QLineEdit::returnPressed, this, &LoginScreen::submit);

    auto *forgot = new QPushButton(signIn::tr(QStringLiteral("admin_forgot_password")), panel);
    forgot->setObjectName(QStringLiteral("forgotPassword"));
    forgot->setFlat(true);
    forgot->setCursor(Qt::PointingHandCursor);
    forgot->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(trevko::css(trevko::baseText())));
    connect(forgot, &QPushButton::clicked, this, [this] { trevkoAlert::openAlertDialog(this, new OutletForgotPwd); });
    col->addWidget(forgot, 0, Qt::AlignRight);

    auto *signInBtn = new TrevkoButton(signIn::tr(QStringLiteral("btn_sign_in")).toUpper(), [this] { submit(); },
                                       TrevkoButton::Opts{.curved = true});
    signInBtn->setObjectName(QStringLiteral("signIn"));
    signInBtn->button()->setIcon(trevko::icon(QStringLiteral("login"), 18, Qt::white));
    signInBtn->setFixedHeight(50);
    // The button was created without a parent; adding it to the panel's layout hands it to the
    // panel, which then owns it.
    col->addWidget(signInBtn);

    auto *signUp = new QPushButton(trevko::icon(QStringLiteral("person_add"), 18, trevko::orange()),
                                   signIn::tr(QStringLiteral("btn_sign_up")).toUpper(), panel);
    signUp->setObjectName(QStringLiteral("signUp"));
    signUp->setFixedHeight(50);
    signUp->setCursor(Qt::PointingHandCursor);
    signUp->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 8px; "
                                         "background: transparent; font-weight: 600; }")
                              .arg(trevko::css(trevko::orange())));
    connect(signUp, &QPushButton::clicked, this, [] { signIn::push(QStringLiteral("SignUp")); });
    col->addWidget(signUp);

    auto *merchant = new QPushButton(trevko::icon(QStringLiteral("storefront"), 18, trevko::baseText()),
                                     signIn::tr(QStringLiteral("getmerchantapp")), panel);
    merchant->setObjectName(QStringLiteral("merchantApp"));
    merchant->setFlat(true);
    merchant->setCursor(Qt::PointingHandCursor);
    merchant->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(trevko::css(trevko::baseText())));
    connect(merchant, &QPushButton::clicked, this, [this] { trevkoAlert::openAlertDialog(this, new MerchantAppDialog); });
    col->addWidget(merchant, 0, Qt::AlignHCenter);
    return panel;
}

// Shared by the button and the Enter key. Validation comes before saving, so a refused form leaves
// the saved name and password as they were.
void LoginScreen::submit()
{
    if (m_busy || !trevkoForm::validate(m_form)) return;
    trevkoForm::save(m_form);
    if (QWidget *f = focusWidget()) f->clearFocus();
    // Not awaited: the coroutine runs up to its first wait and control returns here, while the
    // rest follows when the reply arrives.
    loginOutlet();
}

// Sends the saved credentials and handles three ends: a refusal with the server's message, one
// outlet opened directly, or the brand's outlet list.
QCoro::Task<void> LoginScreen::loginOutlet()
{
    QPointer<LoginScreen> self(this);
    // The progress dialog covers the screen; this also stops a second press.
    m_busy = true;
    // Local copies live in the coroutine's frame, so they stay valid even if the screen goes away
    // during the request.
    const QString user = m_userName;
    const QString pwd = m_password;
    MasterLogin reply = co_await authenticationAPI::masterLogin(this, user, pwd);
    if (!self) co_return;
    // Released before the reply is looked at, so every failure below leaves the form ready for
    // another try.
    m_busy = false;
    if (reply.success != 1) {
        const QString msg = reply.message.value_or(QString());
        if (!msg.isEmpty()) signIn::toast(this, msg);
        co_return;
    }
    const QString role = reply.role.value_or(QString());
    // An outlet admin goes straight to the outlet, and so does a brand admin with exactly one. A
    // brand admin with three outlets goes on to the list.
    const bool oneOutlet = role == QLatin1String("outlet_admin") || (role == QLatin1String("brand_admin") && reply.outletCount == 1);
    // Without its outlet the sign-in has nothing to open: it fails, and nothing is kept.
    if (oneOutlet && !signIn::hasOutlet(reply.restaurant)) {
        qWarning().noquote() << "sign-in reply without its outlet";
        signIn::toast(this, signIn::tr(QStringLiteral("login_no_outlet")));
        co_return;
    }
    // Written only after the outlet check, so a sign-in refused there leaves no trace in the
    // settings. A missing reseller is stored as an empty string, replacing an older one.
    if (reply.userData) KeyConst::saveString(QStringLiteral("reseller_id"), reply.userData->resellerId.value_or(QString()));
    if (oneOutlet) {
        KeyConst::saveString(QStringLiteral("restaurant_user_name"), reply.username);
        // The dereference relies on the hasOutlet check above, which has already ended the sign-in
        // when there is no outlet.
        const Restaurant rest = *reply.restaurant;
        // Awaited so that the outlet is stored before the dashboard opens.
        co_await ApiResponse().saveRest(this, rest);
        if (!self) co_return;
        if (PlaceOrderProvider *p = PlaceOrderProvider::current()) p->getBrandConfig();
        // The waiter list travels as the route argument, or an empty std::any when the reply has
        // none. Replacing the routes can destroy this screen, so no member is used afterwards.
        signIn::replaceAll(QStringLiteral("OutletDashboard"),
                           reply.waiters ? std::any(*reply.waiters) : std::any());
        co_return;
    }
    if (!reply.userData) co_return;
    // Brand name and id are stored before the outlet list opens in place of the current routes.
    KeyConst::saveString(QStringLiteral("brandname"), reply.userData->name);
    KeyConst::saveString(QStringLiteral("brand_id"), reply.brandUserId);
    signIn::replaceAll(QStringLiteral("OutletList"));
}

void LoginScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    applyLayout(e->size().width());
}

// Chooses the arrangement from the screen's width: 820 gives two columns, 819 stacks them. It is
// safe to repeat, since each call sets direction, panel mode and card width anew.
void LoginScreen::applyLayout(int width)
{
    const bool wide = width >= kWideFrom;
    m_wide = wide;
    m_cardLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_brand->setCompact(!wide);
    if (wide) {
        // Keeps 10 px free on each side up to a card of 920: a width of 820 gives 800, and from
        // 940 on the card stops growing.
        m_card->setFixedWidth(std::min(920, width - 20));
        m_brand->setMinimumHeight(0);
    } else {
        // The stacked card follows the helper's box width less 20, but never gets narrower than
        // 280.
        m_card->setFixedWidth(std::max(280, int(DimenHelper::contextBoxWidth(this, QStringLiteral("max"))) - 20));
    }
}
