/*
 * Shows the start-up card while it works out which page the program opens on. The constructor
 * builds the card, starts its animations and a warm-up timer, and queues start(), which waits out
 * the first second, imports the preference file and routes by the stored keys. With brand_id and
 * rest_id set it first requests the membership status, passes it to applyStatus() and leaves the
 * choice to mainDecision(). The steps share their state through KeyConst, so the import has to
 * come before the keys are read. The coroutines hold the page by QPointer because it can be
 * deleted during a wait.
 */
#include "screens/splash_screen.h"
#include "model/bounded_json.h"

#include "apis/authentication_api.h"
#include "apis/cuisine_dish_api.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "helper/clock.h"
#include "helper/startup_mark.h"
#include "database/key_const.h"
#include "database/local_database.h"
#include "database/db_save_pref.h"
#include "database/sql_statements.h"
#include "helper/themed_assets.h"
#include "platform/connectivity.h"
#include "provider/place_order_provider.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_theme.h"
#include "apis/api_response.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

const QColor kBrandBlue(0x1e, 0x5e, 0xd8);
const QColor kBrandOrange(0xf5, 0x8a, 0x1f);
const QColor kLightBlue(0x4f, 0xb3, 0xf6);

bool nonEmpty(const char *key) { return !KeyConst::retriveString(QString::fromLatin1(key)).isEmpty(); }

void open(const QString &route)
{
    // Removes the splash along with the rest of the stack, so callers finish right after it. With
    // no root navigator the request is dropped.
    if (Navigator *nav = Navigator::root()) nav->pushNamedAndRemoveAll(route);
}

QString fieldOr(const OptText &v, const QString &fallback = QString()) { return v ? *v : fallback; }

// The three dots of the status strip, driven by one 0..1 phase.
class ProgressDots : public QWidget {
public:
    explicit ProgressDots(QWidget *parent) : QWidget(parent) { setFixedSize(60, 14); }
    void setPhase(double t)
    {
        m_t = t;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            // Each dot runs 0.18 of a cycle ahead of the one to its left and wraps at 1: with m_t
            // at 0.9 the phases are 0.9, 0.08 and 0.26.
            const double phase = std::fmod(m_t + 0.18 * i, 1.0);
            // The diameter grows from 7 towards 12 with the phase, and the opacity from 0.35
            // towards 0.90. With centres at 10, 30 and 50 the widest dot still fits the fixed 60
            // by 14 px.
            const double d = 7 + 5 * phase;
            QColor c = kBrandBlue;
            c.setAlphaF(0.35 + 0.55 * phase);
            p.setBrush(c);
            const QPointF centre(20 * i + 10, height() / 2.0);
            p.drawEllipse(centre, d / 2, d / 2);
        }
    }

private:
    double m_t = 0;
};

QWidget *pill(const QString &glyph, const QString &label, const QColor &colour, QWidget *parent)
{
    auto *w = new QLabel(glyph + QStringLiteral("  ") + label, parent);
    w->setObjectName(QStringLiteral("splashPill"));
    // One arg() call fills both %1 places, so the text and the border share the colour.
    w->setStyleSheet(QStringLiteral("QLabel{color:%1;border:1px solid %1;border-radius:12px;padding:4px 10px;}")
                         .arg(colour.name()));
    return w;
}

// Replaces the stored dishes with the server's list. A reply that is an object means failure, an
// array holds the items; the old dishes are deleted only after the object case has been ruled out.
// An empty array therefore leaves the table empty.
QCoro::Task<void> downloadItems(QPointer<SplashScreen> self)
{
    Json reply;
    {
        // The inner block ends the Wait as soon as the reply is in, so storing the items does not
        // count as waiting for the download.
        const startupMark::Wait wait("item_download", 0);
        reply = co_await cuisineDishAPI::getDishes();
    }
    if (reply.is_object()) {
        // Failed: the old tables stay; tell the cashier when it was the network.
        auto it = reply.find("success");
        // The type is tested before get<int>(), which throws on a string; this part runs outside
        // the try below.
        if (it != reply.end() && it->is_number_integer() && it->get<int>() == 101)
            ApiResponse().showMsg(self, KeyConst::noNetMsg(self));
        co_return;
    }
    try {
        DBDishes::deleteAll();
        if (reply.is_array() && !reply.empty()) {
            qDebug().noquote() << "api dish cnt:" << reply.size();
            // Refused items are logged there; the good ones are stored.
            DBDishes::addDishes(reply);
        }
    } catch (const std::exception &e) {
        // The till opens on what it has; the next download tries again.
        qWarning().noquote() << "item download not stored:" << e.what();
    }
}

// Picks the page once the status check is over. With iswaiter on it is the barcode page or
// HomeScreen; otherwise waiterid and device_code together lead to Login, and if either is empty
// OutletDashboard opens.
QCoro::Task<void> mainDecision(QPointer<SplashScreen> self)
{
    const bool waiter = KeyConst::retriveVal(QStringLiteral("iswaiter"));
    const QString waiterId = KeyConst::retriveString(QStringLiteral("waiterid"));
    if (waiter) {
        if (KeyConst::retriveVal(QStringLiteral("print_barcode")) &&
            KeyConst::retriveString(QStringLiteral("selview")) == QLatin1String("billcounter")) {
            open(QStringLiteral("BarcodeOrderDetail"));
            co_return;
        }
        // Downloads only when cuisines are stored but dishes are not, and waits so that HomeScreen
        // finds the items in place. A failure reply merely returns, so HomeScreen opens all the
        // same.
        if (DBCuisine::getCuisineCount() > 0 && !DBDishes::hasDishes()) co_await downloadItems(self);
        open(QStringLiteral("HomeScreen"));
        co_return;
    }
    if (!waiterId.isEmpty() && nonEmpty("device_code"))
        open(QStringLiteral("Login"));
    else
        open(QStringLiteral("OutletDashboard"));
}

// Reads the item table through once, for its pages to be in the caches when
// the screens after the splash count the items. Only a warm-up: a failing
// read is left for those screens to meet.
void warmItemPages()
{
    try {
        DBDishes::getDishCount();
    } catch (const std::exception &) {
    }
}

// False once the splash was closed or covered (a replaced page is deleted later).
bool stillShown(const QPointer<SplashScreen> &self)
{
    if (!self) return false;
    Navigator *nav = Navigator::root();
    // Without a root navigator there is no page stack that could cover the splash, so it counts as
    // shown.
    return !nav || nav->topPage() == self.data();
}

// Runs detached: the caller drops the returned task and the coroutine goes on by itself. It
// therefore takes a QPointer instead of a plain pointer, and its own share of the timer, which
// outlives the lambda that started it.
QCoro::Task<void> start(QPointer<SplashScreen> self, std::shared_ptr<SplashScreen::FirstSecond> second)
{
    // The timer has been running since the constructor, so only the rest of it is waited for here:
    // a card that took 300 ms to build and draw leaves about 700 of the 1000 ms.
    co_await std::move(second->timer);
    second.reset();
    startupMark::step("routing");
    if (!stillShown(self)) co_return;
    // Has to precede the checks below: on a first start the keys may exist only in the file, and
    // an empty brand_id would lead to Login.
    SplashScreen::importPreferences();

    const bool brand = nonEmpty("brand_id");
    const bool rest = nonEmpty("rest_id");
    const bool selview = nonEmpty("selview");
    const bool device = nonEmpty("device_code");
    // The order of the cases matters. A device_code without selview goes to Login whatever else is
    // set; brand_id with rest_id goes on to the status check; a missing brand_id, or a
    // device_code, means Login again. What is left for OutletList is a brand_id with neither
    // rest_id nor device_code.
    if (device && !selview) {
        open(QStringLiteral("Login"));
    } else if (brand && rest) {
        MembershipPojo status;
        {
            const startupMark::Wait wait("status_request", 0);
            status = co_await authenticationAPI::checkMembership();
        }
        // Asked again because the page may have been closed or covered during the request; the
        // reply is then neither stored nor used for routing.
        if (!stillShown(self)) co_return;
        const QString code = fieldOr(status.success);
        // Codes 101 and 102 leave the stored settings as they were, and the routing below goes on
        // with those.
        if (code != QLatin1String("101") && code != QLatin1String("102")) {
            SplashScreen::applyStatus(status);
            if (PlaceOrderProvider *p = PlaceOrderProvider::current()) p->getBrandConfig();
        }
        co_await mainDecision(self);
    } else if (!brand || device) {
        open(QStringLiteral("Login"));
    } else {
        open(QStringLiteral("OutletList"));
    }
}

} // namespace

QString SplashScreen::preferenceStorePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("preferences.json"));
}

QString SplashScreen::importedKey() { return QStringLiteral("preference_store_imported"); }

// Gives the text under which a JSON value is stored as a preference. Arrays call it for each
// element and strings lose their quotes, so ["a", 1, true] becomes [a, 1, true]; an object is kept
// as its JSON text.
QString SplashScreen::preferenceText(const Json &v)
{
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // Tested before the floating case, so a whole number such as 5 stays 5, while 5.0 keeps its
    // decimal part below.
    if (v.is_number_integer() || v.is_number_unsigned()) return QString::fromStdString(v.dump());
    if (v.is_number_float()) {
        QString s = QString::number(v.get<double>(), 'g', 17);
        // Shortest text that reads back the same number.
        for (int prec = 1; prec <= 17; ++prec) {
            // For 0.1 the loop stops at one digit, where 17 digits would give 0.10000000000000001.
            // Seventeen significant digits are enough for a double to read back unchanged, so the
            // loop finds a match by then.
            const QString t = QString::number(v.get<double>(), 'g', prec);
            if (t.toDouble() == v.get<double>()) {
                s = t;
                break;
            }
        }
        // The 'g' format writes 2.0 as 2; the added .0 keeps it apart from the integer 2. A text
        // with an exponent, such as 1e+20, already shows that it is a floating number.
        if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QStringLiteral(".0");
        return s;
    }
    if (v.is_array()) {
        QStringList items;
        for (const auto &e : v) items << preferenceText(e);
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (v.is_null()) return QStringLiteral("null");
    return QString::fromStdString(v.dump());
}

void SplashScreen::importPreferences()
{
    // Copying on every start would put the store's old values back over
    // settings changed since, so it is copied once and marked.
    if (KeyConst::retriveVal(importedKey())) return;
    QFile f(preferenceStorePath());
    // A file that cannot be opened, or below one that holds no object, returns without setting the
    // mark, so the next start tries again.
    if (!f.open(QIODevice::ReadOnly)) return;
    const Json store = rec::parseBoundedOrDiscarded(f.readAll().toStdString());
    if (!store.is_object()) {
        qWarning() << "preference store is not a JSON object:" << f.fileName();
        return;
    }
    for (auto it = store.begin(); it != store.end(); ++it)
        KeyConst::saveString(QString::fromStdString(it.key()), preferenceText(it.value()));
    // Set last, after every key has been saved: if the copy is cut short, the next start finds no
    // mark and saves all the keys again.
    KeyConst::saveVal(importedKey(), true);
}

// Stores the settings carried by a membership reply. Most fields that the reply leaves out are
// written as empty or off, so the stored set follows the latest reply instead of mixing it with
// older values.
void SplashScreen::applyStatus(const MembershipPojo &s)
{
    // One commit for the whole set: each write on its own would wait for
    // the disk, some thirty times between the splash and the home screen.
    // Only the values that differ are written: a start whose reply matches
    // the stored switches (the usual one) has nothing to wait for.
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    const auto put = [](const QString &key, const QString &text) {
        if (DBSavePref::getValue(key) != text) KeyConst::saveString(key, text);
    };
    // Turns a switch into the word true or false so that it passes through the same comparison as
    // the texts.
    const auto putVal = [&put](const QString &key, bool on) {
        put(key, on ? QStringLiteral("true") : QStringLiteral("false"));
    };
    // A missing value is stored as the word null, the same text preferenceText() gives for a JSON
    // null.
    put(QStringLiteral("dval"), fieldOr(s.decimalValue, QStringLiteral("null")));
    // A switch is on only for its exact word: true here, on for the two order services, enable for
    // the stock history further down. A missing value or other capitals turn it off.
    putVal(QStringLiteral("no_decimal"), fieldOr(s.noDecimal) == QLatin1String("true"));
    putVal(QStringLiteral("online_order"), fieldOr(s.urbanpiperStatus) == QLatin1String("on"));
    const bool wera = fieldOr(s.werafoodsStatus) == QLatin1String("on");
    // The merchant id is emptied while the service is off, so an id from an earlier reply does not
    // linger.
    put(QStringLiteral("wera_food_merchantid"), wera ? fieldOr(s.werafoodMerchantId) : QString());
    putVal(QStringLiteral("wera_food_order"), wera);
    // Keeps its stored value when the reply leaves it out, unlike the statuses in the table below,
    // which become empty.
    if (s.poStockApproval) put(QStringLiteral("po_stock_approval"), *s.poStockApproval);
    // Pairs each stored key with the address of its field, so another status needs just one more
    // line. The pointers reach into s and are good only during this call.
    const std::pair<const char *, const OptText *> stock[] = {
        {"add_item_stock_status", &s.addItemStockStatus},
        {"item_stock_consumption_status", &s.itemStockConsumptionStatus},
        {"item_stock_request_status", &s.itemStockRequestStatus},
        {"reconcile_item_stock_status", &s.reconcileItemStockStatus},
        {"transfer_item_stock_status", &s.transferItemStockStatus},
        {"add_recipe_stock_status", &s.addRecipeStockStatus},
        {"item_wise_recipe_consumption_status", &s.itemWiseRecipeConsumptionStatus},
        {"recipe_stock_consumption_status", &s.recipeStockConsumptionStatus},
        {"raw_material_stock_request_status", &s.rawMaterialStockRequestStatus},
        {"reconcile_recipe_stock_status", &s.reconcileRecipeStockStatus},
        {"transfer_recipe_stock_status", &s.transferRecipeStockStatus},
        {"cancel_previous_date_orders_status", &s.cancelPreviousDateOrdersStatus},
    };
    for (const auto &[key, value] : stock) put(QString::fromLatin1(key), fieldOr(*value));
    put(QStringLiteral("wa_care"), fieldOr(s.whatsappCarePhoneNo));
    put(QStringLiteral("cust_care"), fieldOr(s.customerCarePhoneNo));
    putVal(QStringLiteral("item_stock_history_status"),
           fieldOr(s.showItemStockActivityReportStatus) == QLatin1String("enable"));
    tx.commit();
}

void SplashScreen::registerRoute()
{
    // The factory creates the page without a parent and ignores the route target, so the splash
    // takes no arguments.
    RouteGenerator::registerScreen(QStringLiteral("SplashScreen"),
                                   [](const RouteTarget &) { return std::unique_ptr<QWidget>(new SplashScreen); });
}

namespace {
// The route table knows the screen as soon as the library is loaded.
const bool g_registered = (SplashScreen::registerRoute(), true);
} // namespace

SplashScreen::SplashScreen(QWidget *parent) : QWidget(parent)
{
    Q_UNUSED(g_registered);
    // The second runs from the moment the page exists: building and drawing
    // the card fall inside it.
    auto second = std::make_shared<FirstSecond>();
    // start() awaits this timer later; starting it here instead of there keeps the build time from
    // being added to the second.
    second->timer = Clock::current().delay(std::chrono::milliseconds(1000));
    setObjectName(QStringLiteral("SplashScreen"));
    // Without a parent there is no width to judge by and the wide sizes are used. A 500 px wide
    // parent gives the compact ones, a 560 px one does not. The choice is made once and does not
    // follow a resize.
    const bool compact = parent && parent->width() > 0 && parent->width() < 560;

    auto *outer = new QVBoxLayout(this);
    auto *column = new QWidget(this);
    column->setObjectName(QStringLiteral("splashColumn"));
    column->setMaximumWidth(560);
    // Equal stretches above and below keep the column centred vertically.
    outer->addStretch();
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch();
    auto *col = new QVBoxLayout(column);
    col->setAlignment(Qt::AlignHCenter);

    auto *tile = new QLabel(column);
    tile->setObjectName(QStringLiteral("splashIcon"));
    const int tileSize = compact ? 116 : 136, logo = compact ? 70 : 82;
    tile->setFixedSize(tileSize, tileSize);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("QLabel{background:white;border-radius:28px;}"));
    tile->setPixmap(QPixmap(QStringLiteral(":/icon/icon.png")).scaled(logo, logo, Qt::KeepAspectRatio,
                                                                               Qt::SmoothTransformation));
    col->addWidget(tile, 0, Qt::AlignHCenter);

    auto *card = new QFrame(column);
    card->setObjectName(QStringLiteral("splashCard"));
    card->setStyleSheet(QStringLiteral("#splashCard{border-radius:18px;border:1px solid palette(mid);}"));
    auto *cardLayout = new QVBoxLayout(card);
    auto *banner = new QLabel(card);
    banner->setAlignment(Qt::AlignCenter);
    const QPixmap bannerImage(QStringLiteral(":/") + ThemedAssets::zqBannerFor(this));
    // With no picture the label stays empty; Qt logs a warning when a null pixmap is scaled.
    if (!bannerImage.isNull()) banner->setPixmap(bannerImage.scaledToWidth(compact ? 210 : 250, Qt::SmoothTransformation));
    cardLayout->addWidget(banner);
    auto *headline = new QLabel(QStringLiteral("YOUR BUSINESS ASSISTANT"), card);
    QFont hf = headline->font();
    hf.setPointSize(compact ? 16 : 18);
    hf.setBold(true);
    headline->setFont(hf);
    headline->setAlignment(Qt::AlignCenter);
    cardLayout->addWidget(headline);
    auto *pills = new QHBoxLayout;
    // The glyphs are written as UTF-8 bytes and need fromUtf8(); read as Latin-1, each byte would
    // become a character of its own.
    pills->addWidget(pill(QString::fromUtf8("\xF0\x9F\xA7\xBE"), QStringLiteral("Billing"), kBrandBlue, card));
    pills->addWidget(pill(QString::fromUtf8("\xE2\x98\xB0"), QStringLiteral("KDS"), kBrandOrange, card));
    pills->addWidget(pill(QString::fromUtf8("\xF0\x9F\x96\xA8"), QStringLiteral("Print"), kLightBlue, card));
    cardLayout->addLayout(pills);
    col->addWidget(card);

    auto *strip = new QHBoxLayout;
    auto *bar = new QProgressBar(column);
    // An empty range puts the bar into Qt's busy state, which moves without showing a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(84, 6);
    strip->addWidget(bar);
    auto *status = new QLabel(QStringLiteral("Starting VelnaPOS Retail"), column);
    status->setObjectName(QStringLiteral("splashStatus"));
    strip->addWidget(status);
    auto *dots = new ProgressDots(column);
    strip->addWidget(dots);
    col->addLayout(strip);

    m_dots = new QVariantAnimation(this);
    m_dots->setStartValue(0.0);
    m_dots->setEndValue(1.0);
    m_dots->setDuration(900);
    m_dots->setEasingCurve(QEasingCurve::InOutCubic);
    // Loops without end, 900 ms a round, until the page that owns the animation is destroyed.
    m_dots->setLoopCount(-1);
    // Naming dots as the context ends the connection together with that widget, so the lambda
    // cannot run on a deleted one.
    connect(m_dots, &QVariantAnimation::valueChanged, dots, [dots](const QVariant &v) { dots->setPhase(v.toDouble()); });
    m_dots->start();

    // The content fades in and rises 24 px once.
    auto *fade = new QGraphicsOpacityEffect(column);
    // Starts fully transparent, so that the finished card does not flash up before the animation
    // begins.
    fade->setOpacity(0);
    column->setGraphicsEffect(fade);
    m_enter = new QVariantAnimation(this);
    m_enter->setStartValue(0.0);
    m_enter->setEndValue(1.0);
    m_enter->setDuration(820);
    m_enter->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_enter, &QVariantAnimation::valueChanged, column, [fade, outer](const QVariant &v) {
        const double t = v.toDouble();
        fade->setOpacity(t);
        // Driven by the same value as the opacity: at t 0.5 the card is half opaque and the top
        // margin is 12 px, and at 1 the margin is gone.
        outer->setContentsMargins(0, int(24 * (1 - t)), 0, 0);
    });
    m_enter->start();

    // While the card shows, what the first server call and the screens
    // after it need is made ready once the card is drawn, a piece per turn
    // of the event loop: the network backend, the item table's pages (the
    // screens after it count the items), then the font faces.
    auto *warm = new QTimer(this);
    // A zero interval fires once the pending window events are handled, so painting and input get
    // their turn between two pieces.
    warm->setInterval(0);
    // The counter lives in the lambda, hence mutable, and moves on before its piece runs. Turns 0
    // and 1 do the network and the item pages; from turn 2 on each warms one font, until
    // warmNextFont() returns false and the timer stops.
    connect(warm, &QTimer::timeout, warm, [warm, piece = 0]() mutable {
        switch (piece++) {
        case 0:
            Connectivity::current().prepare();
            return;
        case 1:
            warmItemPages();
            return;
        default:
            if (!trevko::warmNextFont()) warm->stop();
        }
    });
    // The 120 ms leave room for the card to be drawn first. The timer is a child of the page, so
    // closing the splash earlier cancels the warm-up as well.
    QTimer::singleShot(120, warm, qOverload<>(&QTimer::start));

    // Start once the page is in place: routing replaces the whole stack,
    // this page included, so it must not run inside its own construction.
    QTimer::singleShot(0, this, [this, second] { start(QPointer<SplashScreen>(this), second); });
    startupMark::step("splash made");
}

SplashScreen::~SplashScreen() = default;

// Paints the backdrop behind the card: a faint diagonal gradient from blue through the window
// colour to orange, with two tilted rounded squares on top.
void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    QColor blue = kBrandBlue, orange = kBrandOrange;
    blue.setAlphaF(0.18);
    orange.setAlphaF(0.18);
    g.setColorAt(0, blue);
    g.setColorAt(0.5, palette().color(QPalette::Window));
    g.setColorAt(1, orange);
    p.fillRect(rect(), g);
    // Taken from the page's present width at each paint, so the squares follow a resize.
    const bool compact = width() < 560;
    const double s = compact ? 120 : 180;
    p.setPen(Qt::NoPen);
    // The gradient already holds its own copies of the colours, so lowering the opacity here
    // affects just the squares.
    blue.setAlphaF(0.10);
    orange.setAlphaF(0.10);
    // The centres are fractions of the page size: on 1000 by 600 px the blue square sits at (100,
    // 90) and the orange one at (900, 510).
    for (const auto &[centre, colour, angle] :
         {std::tuple{QPointF(width() * 0.1, height() * 0.15), blue, 18.0},
          std::tuple{QPointF(width() * 0.9, height() * 0.85), orange, -24.0}}) {
        // Without save() and restore() the second square would be moved and turned on top of the
        // first one's transform. The rectangle is laid around the origin, so each square turns
        // about its own centre.
        p.save();
        p.translate(centre);
        p.rotate(angle);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(-s / 2, -s / 2, s, s), 36, 36);
        p.restore();
    }
}
