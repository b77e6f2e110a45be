/*
 * Draws the customer-facing window: a brand bar on top, sliding advertisements on the left and a
 * view chosen by the last till message on the right. Messages arrive through the sub-window
 * channel, are taken in by the model and lead to redraw, which throws the old right-hand view away
 * and builds a new one from the model. Start-up is split: the constructor builds the frame and
 * opens the channel, and shortly afterwards startUp reads the arguments and loads the
 * advertisements. The coroutines run unawaited, so each holds a guarded pointer and must test it
 * after every wait.
 */
#include "screens/customer_display/place_order_for_customer_screen.h"

#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "platform/multi_window.h"
#include "platform/zint_calls.h"
#include "screens/customer_display/ad_download.h"
#include "ui/cart_offer_item.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace {

const char *kDarkBlue = "#0D2A5C";

// The size is in pixels, not points, so the text does not follow the screen's font scaling. An
// empty name leaves the object unnamed.
QLabel *label(const QString &text, QWidget *parent, const QString &name = {}, int size = 14, bool bold = false,
              const char *color = nullptr)
{
    auto *l = new QLabel(text, parent);
    // Without this, QLabel would guess the format and could render a dish or brand name containing
    // tags as rich text.
    l->setTextFormat(Qt::PlainText);
    if (!name.isEmpty()) l->setObjectName(name);
    QFont f = l->font();
    f.setPixelSize(size);
    f.setBold(bold);
    l->setFont(f);
    if (color) l->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(color)));
    return l;
}

// The background rule selects by object name because QLabel is itself a QFrame; a rule for all
// frames would also reach the labels inside. The name must therefore be usable in a style sheet
// selector.
QWidget *bluePanel(QWidget *parent, const QString &name)
{
    auto *w = new QFrame(parent);
    w->setObjectName(name);
    w->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; } QLabel { color: white; }").arg(name, QLatin1String(kDarkBlue)));
    return w;
}

} // namespace

// --- AdCarousel ------------------------------------------------------------------

AdCarousel::AdCarousel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adCarousel"));
    setMinimumSize(100, 100);
    m_timer = new QTimer(this);
    // One step every 4 seconds, of which the slide below takes 0.8, so a slide is normally over
    // well before the next timeout.
    m_timer->setInterval(4000);
    connect(m_timer, &QTimer::timeout, this, &AdCarousel::advance);
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(800);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setEasingCurve(QEasingCurve::InOutCubic);
    // The animated value is the fraction of the slide already done, which paintEvent turns into
    // pixels.
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_slide = v.toReal();
        update();
    });
    // The index moves on only when the slide has run to its end: the next image then already fills
    // the area, so setting the offset back to 0 causes no jump. With 3 addresses, index 2 goes to
    // 0. The empty check avoids a remainder by zero.
    connect(m_anim, &QVariantAnimation::finished, this, [this] {
        if (!m_addresses.isEmpty()) m_current = (m_current + 1) % int(m_addresses.size());
        m_slide = 0;
        update();
    });
}

// Replaces the whole list and starts one download per address without waiting, so they run side by
// side and each image appears as it arrives. Images of the old list are dropped at once.
void AdCarousel::setAddresses(const QStringList &addresses)
{
    m_anim->stop();
    m_addresses = addresses;
    // One null image per address, so an answer can be stored by index in whatever order the
    // downloads finish.
    m_images = QList<QImage>(addresses.size());
    m_current = 0;
    m_slide = 0;
    // Marks the downloads of this list. An answer belonging to an earlier list finds a different
    // number and is dropped; otherwise it could put an old image in, or use an index beyond the
    // new list.
    const int gen = ++m_generation;
    if (addresses.isEmpty()) m_timer->stop(); else m_timer->start();
    QPointer<AdCarousel> self(this);
    for (int i = 0; i < addresses.size(); ++i) {
        // The lambda captures nothing and takes its values as parameters, because the lambda
        // object is gone after this loop pass while the coroutine, which keeps copies of its
        // parameters, is still running.
        auto load = [](QPointer<AdCarousel> self, int gen, int i, QString address) -> QCoro::Task<void> {
            std::optional<QByteArray> bytes = co_await adDownload::fetchOnce(address);
            // The pointer is tested first, since the widget may have been destroyed during the
            // wait. A failed download simply leaves the null image in place.
            if (!self || self->m_generation != gen || !bytes) co_return;
            QImage img;
            if (img.loadFromData(*bytes)) {
                self->m_images[i] = img;
                self->update();
            }
        };
        load(self, gen, i, addresses.at(i));
    }
    update();
}

bool AdCarousel::imageLoaded(int index) const { return index >= 0 && index < m_images.size() && !m_images[index].isNull(); }

// With a single address there is nothing to slide to, so the timer ticks without effect. A slide
// still running is left to finish, not restarted.
void AdCarousel::advance()
{
    if (m_addresses.size() < 2) return;
    if (m_anim->state() == QAbstractAnimation::Running) return;
    m_anim->start();
}

// The current image moves out to the left while the next one follows from the right. An image not
// yet loaded is skipped, leaving its area as background.
void AdCarousel::paintEvent(QPaintEvent *)
{
    if (m_addresses.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    auto drawAt = [&](int index, int dx) {
        // An index outside the list yields a null image here, not an invalid access.
        const QImage &img = m_images.value(index);
        if (img.isNull()) return;
        // Cover the whole area, cropping what does not fit.
        const QSize scaled = img.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // The overhang is split evenly. In an area of 400 by 300, an image of 200 by 100 scales to
        // 600 by 300 and starts 100 pixels left of its slot.
        const QRect target(dx + (width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                           scaled.height());
        p.save();
        // Cuts off the overhang at the slot's edges, which would otherwise cover the neighbouring
        // image during a slide.
        p.setClipRect(QRect(dx, 0, width(), height()));
        p.drawImage(target, img);
        p.restore();
    };
    // With a width of 400 and a slide of 0.25 the shift is 100: the current image is drawn at -100
    // and the next at 300.
    const int shift = int(m_slide * width());
    drawAt(m_current, -shift);
    if (shift > 0) drawAt((m_current + 1) % int(m_addresses.size()), width() - shift);
}

// --- PlaceOrderForCustomerScreen ---------------------------------------------------

PlaceOrderForCustomerScreen::PlaceOrderForCustomerScreen(int windowId, Json arguments, QWidget *parent)
    : QWidget(parent), m_id(windowId), m_args(std::move(arguments))
{
    setObjectName(QStringLiteral("PlaceOrderForCustomerScreen"));
    // Read directly from the arguments because the model receives them later, in startUp, and the
    // title is wanted from the beginning.
    const QString brand = m_args.is_object() && m_args.contains("args4") && m_args["args4"].is_string()
                              ? qs(m_args["args4"].get<std::string>())
                              : QString();
    setWindowTitle(QStringLiteral("Welcome to ") + brand);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *bar = bluePanel(this, QStringLiteral("displayBar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 10, 12, 10);
    m_brand = label(QString(), bar, QStringLiteral("displayBrand"), 24, true);
    m_brand->setAlignment(Qt::AlignCenter);
    barRow->addWidget(m_brand);
    root->addWidget(bar);

    auto *halves = new QHBoxLayout;
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(0);
    m_carousel = new AdCarousel(this);
    m_right = new QWidget(this);
    m_right->setObjectName(QStringLiteral("displayRight"));
    auto *rightLayout = new QVBoxLayout(m_right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    halves->addWidget(m_carousel, 1);
    halves->addWidget(m_right, 1);
    root->addLayout(halves, 1);

    AppConst::printLog(QStringLiteral("here----customer screen"));
    m_channel = new SubWindowChannel(m_id, this);
    connect(m_channel, &SubWindowChannel::messageReceived, this, &PlaceOrderForCustomerScreen::takeMessage);
    // A display without its main window would stay open for ever.
    connect(m_channel, &SubWindowChannel::hostGone, this, [this] {
        if (QWidget *w = window()) w->close();
    });
    // Opened after both signals are connected, so nothing the channel emits while opening is
    // missed.
    m_channel->open();
    // No message has been taken yet, so this first call draws the welcome panel with an empty
    // brand bar.
    redraw();

    // Lets the constructor return before the start-up work runs. If the widget is destroyed within
    // the 10 ms, the guarded pointer is null and nothing happens.
    auto start = [](QPointer<PlaceOrderForCustomerScreen> self) -> QCoro::Task<void> {
        co_await Clock::current().delay(10ms);
        if (self) self->startUp();
    };
    start(QPointer<PlaceOrderForCustomerScreen>(this));
}

PlaceOrderForCustomerScreen::~PlaceOrderForCustomerScreen() = default;

void PlaceOrderForCustomerScreen::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Later show events, for instance after hiding, leave the window where it is.
    if (m_placed) return;
    m_placed = true;
    // Once before the window is mapped, and once after, for a window manager
    // that places new windows itself.
    placeWindow();
    QTimer::singleShot(0, this, [this] { placeWindow(); });
}

// Fills the first screen that is not the primary one. With a single screen the window keeps its
// place and is lowered in the stacking order, so that the till stays usable.
void PlaceOrderForCustomerScreen::placeWindow()
{
    QWidget *w = window();
    // There is nothing to place while this widget is its own top level, or before the window has a
    // native handle.
    if (!w || w == this || !w->windowHandle()) return;
    // The till's window opens on the primary screen.
    QScreen *till = QGuiApplication::primaryScreen();
    QScreen *other = nullptr;
    for (QScreen *s : QGuiApplication::screens())
        if (s != till) {
            other = s;
            break;
        }
    if (other) {
        // The screen is set before the geometry, whose coordinates cover the whole desktop: a
        // second screen to the right of one 1920 pixels wide starts at x 1920.
        if (w->windowHandle()->screen() != other) w->windowHandle()->setScreen(other);
        const QRect g = other->geometry();
        w->setGeometry(g);
        AppConst::printLog(QStringLiteral("customer display: on screen %1 at %2,%3 %4x%5")
                               .arg(other->name())
                               .arg(g.x())
                               .arg(g.y())
                               .arg(g.width())
                               .arg(g.height()));
        return;
    }
    w->lower();
    AppConst::printLog(QStringLiteral("customer display: one screen, kept beneath the till's window"));
}

// Hands the arguments to the model, redraws so the brand appears, then loads the advertisements in
// the background. The display already takes messages while that goes on.
void PlaceOrderForCustomerScreen::startUp()
{
    m_model.readArguments(m_args);
    m_started = true;
    redraw();
    // The pointer is used unchecked up to the first wait because the coroutine starts at once,
    // inside this call, while the widget exists.
    auto load = [](QPointer<PlaceOrderForCustomerScreen> self) -> QCoro::Task<void> {
        self->m_model.adImages.clear();
        const CustomerDisplayModel &m = self->m_model;
        // The ids are passed as copies, and the reference into the model is not used after the
        // wait, when the widget may be gone.
        std::optional<QStringList> ads = co_await adDownload::requestAds(m.restUniqueId, m.restId, m.brandId);
        if (!self) co_return;
        if (!ads) {
            // Set on failure as well as after storing, so it means that the loading has ended, not
            // that images are present.
            self->m_adsDone = true;
            co_return;
        }
        self->m_model.adImages = *ads;
        Json printed = Json::array();
        for (const QString &a : *ads) printed.push_back(ss(a));
        AppConst::printLog(qs(printed.dump()));
        // The carousel fetches its own copies for showing; the storing below downloads each
        // address separately for the folder.
        self->m_carousel->setAddresses(*ads);
        self->redraw();
        const QStringList addresses = *ads;
        // The callback is asked after each download, so closing the display ends the storing
        // before the next file is written.
        QCoro::Task<void> stored = adDownload::storeAll(addresses, [self] { return !self.isNull(); });
        co_await std::move(stored);
        if (!self) co_return;
        self->m_adsDone = true;
        self->redraw();
    };
    load(QPointer<PlaceOrderForCustomerScreen>(this));
}

// Falls back to the key itself when the translations are not ready or hold an empty text, so a
// label is not left blank.
QString PlaceOrderForCustomerScreen::tr2(const char *key) const
{
    const QString k = QString::fromLatin1(key);
    const QString t = AppLocalizations::isInitialized() ? AppLocalizations::of(this).translate(k) : QString();
    return t.isEmpty() ? k : t;
}

// Entry point for the channel's texts. An ignored message returns before any drawing, so the
// present view stays as it was.
void PlaceOrderForCustomerScreen::takeMessage(const QString &text)
{
    const CustomerDisplayModel::Taken taken = m_model.takeMessage(text);
    if (taken == CustomerDisplayModel::Taken::Ignored) return;
    // Combined with the old value, so a growth not yet scrolled to is kept until a redraw has a
    // cart list to scroll.
    m_scrollPending = m_scrollPending || taken == CustomerDisplayModel::Taken::TakenAndGrew;
    redraw();
    // What the display now shows, for whoever reads the console.
    const CustomerDisplayModel &m = m_model;
    AppConst::printLog(QStringLiteral("customer display: \"%1\" items %2 qty %3 discount %4 total %5 amount %6")
                           .arg(m.currentMethod)
                           .arg(m.displayLineCount)
                           .arg(m.displayQty)
                           .arg(m.amount(m.billDiscount), m.amount(m.displayTotal), m.grandTotalText));
}

// Safe to call repeatedly, since it depends on the model alone. Widgets inside the right-hand view
// do not survive the call, so pointers to them must not be kept across it without a guard.
void PlaceOrderForCustomerScreen::redraw()
{
    m_brand->setText(m_model.brandName);
    if (m_view) {
        // The old view is deleted immediately, not later, so two views with the same object names
        // are never side by side in the panel.
        m_right->layout()->removeWidget(m_view);
        delete m_view.data();
    }
    const QString &method = m_model.currentMethod;
    QWidget *view = nullptr;
    if (method.isEmpty())
        view = welcomePanel();
    else if (method == QLatin1String("broadcast"))
        view = cartView(false);
    else if (method == QLatin1String("discount_dialog"))
        view = cartView(true);
    else if (method == QLatin1String("payment_dialog"))
        view = scanToPayView();
    else if (method == QLatin1String("broadcast_order_complete"))
        view = orderCompletePanel();
    else {
        view = new QWidget(m_right);
        view->setObjectName(QStringLiteral("blankView"));
    }
    m_view = view;
    m_right->layout()->addWidget(view);
    // A child created after its parent became visible stays hidden until it is shown explicitly.
    view->show();

    if (m_scrollPending && m_cartScroll) {
        m_scrollPending = false;
        // Another message may replace the cart list before the timer fires, so the scroll area is
        // held by a guarded pointer.
        QPointer<QScrollArea> area = m_cartScroll;
        // Once the new lines are laid out.
        QTimer::singleShot(0, area, [area] {
            if (!area) return;
            QScrollBar *bar = area->verticalScrollBar();
            auto *anim = new QVariantAnimation(area);
            anim->setDuration(500);
            anim->setEasingCurve(QEasingCurve::InOutQuad);
            // Both ends are read here, not when the timer is set, because the maximum is right
            // only after the layout has taken in the new lines.
            anim->setStartValue(bar->value());
            anim->setEndValue(bar->maximum());
            QObject::connect(anim, &QVariantAnimation::valueChanged, bar, [bar](const QVariant &v) { bar->setValue(v.toInt()); });
            // The animation frees itself at the end; as a child of the scroll area it also goes
            // away if the list is replaced halfway.
            anim->start(QAbstractAnimation::DeleteWhenStopped);
        });
    }
    emit redrawn();
}

QWidget *PlaceOrderForCustomerScreen::welcomePanel()
{
    auto *w = bluePanel(m_right, QStringLiteral("welcomePanel"));
    auto *l = new QVBoxLayout(w);
    l->addWidget(label(QStringLiteral("Welcome"), w, QStringLiteral("welcomeText"), 48, true), 0, Qt::AlignCenter);
    return w;
}

// Serves both cart messages. The flag changes the view's name and adds the discount row; the
// lines, counts and grand total are built alike.
QWidget *PlaceOrderForCustomerScreen::cartView(bool withDiscount)
{
    auto *w = new QWidget(m_right);
    w->setObjectName(withDiscount ? QStringLiteral("discountView") : QStringLiteral("cartView"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *scroll = new QScrollArea(w);
    scroll->setObjectName(QStringLiteral("cartList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(6);
    int i = 0;
    for (const DishOrderPojo &line : m_model.cartLines) {
        auto *card = new QFrame(list);
        card->setObjectName(QStringLiteral("cartCard%1").arg(i));
        // The numbered name limits the border to the card, since a plain QFrame rule would also
        // frame each label in it.
        card->setStyleSheet(QStringLiteral("QFrame#cartCard%1 { background: white; border: 1px solid #DDDDDD; border-radius: 6px; }").arg(i));
        auto *h = new QHBoxLayout(card);
        auto *left = new QVBoxLayout;
        left->addWidget(label(CustomerDisplayModel::lineTitle(line), card, QStringLiteral("cardTitle"), 16, true));
        const QString mods = line.prenm.value_or(QString());
        if (!mods.isEmpty()) left->addWidget(label(mods, card, QStringLiteral("cardModifiers"), 13, false, "#757575"));
        // This is the price of the line as sent, not multiplied by the quantity.
        left->addWidget(label(m_model.amount(line.price.value_or(QString())), card, QStringLiteral("cardPrice"), 15, true));
        h->addLayout(left, 1);
        auto *right = new QVBoxLayout;
        right->addStretch(1);
        // The quantity is shown as sent, so a line can read "2.5" while the total below counts 2
        // for it.
        right->addWidget(label(QStringLiteral("QTY: ") + line.qty.value_or(QString()), card, QStringLiteral("cardQty"), 15, true),
                         0, Qt::AlignRight);
        const QString saving = m_model.lineSaving(line);
        if (!saving.isEmpty())
            right->addWidget(label(tr2("txt_save") + QStringLiteral(": ") + saving, card, QStringLiteral("cardSaving"), 13,
                                   false, "#8B0000"),
                             0, Qt::AlignRight);
        h->addLayout(right);
        rows->addWidget(card);
        ++i;
    }
    int k = 0;
    // Offer lines have a numbering of their own, starting at 0, and follow after all cart lines.
    for (const DishOrderPojo &line : m_model.offerLines) rows->addWidget(new CartOfferItem(line, 18, {}, list, k++));
    // Takes up the spare height, so a short list stays at the top with cards of natural size.
    rows->addStretch(1);
    scroll->setWidget(list);
    m_cartScroll = scroll;
    col->addWidget(scroll, 9);

    auto *totals = new QFrame(w);
    totals->setObjectName(QStringLiteral("totalsPanel"));
    totals->setStyleSheet(QStringLiteral("QFrame#totalsPanel { background: #C62828; } QLabel { color: white; }"));
    auto *t = new QVBoxLayout(totals);
    t->setContentsMargins(16, 8, 16, 8);
    auto *counts = new QHBoxLayout;
    // Both counts include the offer lines whenever the cart holds at least one line.
    counts->addWidget(label(tr2("total_items") + QStringLiteral(": ") + QString::number(m_model.displayLineCount), totals,
                            QStringLiteral("totalItems"), 16, true));
    counts->addStretch(1);
    counts->addWidget(label(tr2("total_qty") + QStringLiteral(": ") + QString::number(m_model.displayQty), totals,
                            QStringLiteral("totalQty"), 16, true));
    t->addLayout(counts);
    if (withDiscount)
        t->addWidget(label(tr2("txt_discount") + QStringLiteral(": ") + m_model.amount(m_model.billDiscount),
                           totals, QStringLiteral("discountRow"), 16, true));
    auto *grand = label(tr2("txt_grand_total") + QStringLiteral(": ") + m_model.amount(m_model.displayTotal),
                        totals, QStringLiteral("grandTotal"), 26, true);
    // A style sheet on the label itself takes precedence over the panel's white text rule.
    grand->setStyleSheet(QStringLiteral("color: #FFEB3B;"));
    t->addWidget(grand);
    col->addWidget(totals, 2);
    return w;
}

// Shows what the payment message stored. The visible amount is in the outlet's form, whereas the
// link inside the code carries the amount text as it was sent.
QWidget *PlaceOrderForCustomerScreen::scanToPayView()
{
    auto *w = new QWidget(m_right);
    w->setObjectName(QStringLiteral("scanToPayView"));
    auto *col = new QVBoxLayout(w);
    col->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    col->addWidget(label(m_model.brandName, w, QStringLiteral("payBrand"), 22, true), 0, Qt::AlignHCenter);
    col->addWidget(label(QStringLiteral("Amount: ") + m_model.amount(m_model.grandTotalText), w, QStringLiteral("payAmount"), 20, true), 0,
                   Qt::AlignHCenter);
    col->addWidget(label(m_model.payeeUpiId, w, QStringLiteral("payUpiId"), 16), 0, Qt::AlignHCenter);
    col->addSpacing(12);
    if (!m_model.scanToPayText.isEmpty()) {
        auto *qr = new QLabel(w);
        qr->setObjectName(QStringLiteral("upiQr"));
        qr->setFixedSize(300, 300);
        // If no code could be made, the image is null and the square stays empty; the view keeps
        // its layout and the other payment details.
        qr->setPixmap(QPixmap::fromImage(qrImage(m_model.scanToPayText, 300)));
        qr->setToolTip(m_model.scanToPayText);
        col->addWidget(qr, 0, Qt::AlignHCenter);
    }
    return w;
}

// The total comes from the completion message itself, not from the cart figures, which may still
// be those of the last cart message.
QWidget *PlaceOrderForCustomerScreen::orderCompletePanel()
{
    auto *w = bluePanel(m_right, QStringLiteral("orderCompletePanel"));
    auto *col = new QVBoxLayout(w);
    col->addStretch(1);
    col->addWidget(label(QStringLiteral("Order Completed"), w, QStringLiteral("orderCompleted"), 28), 0, Qt::AlignHCenter);
    col->addWidget(label(m_model.amount(m_model.grandTotalText), w, QStringLiteral("orderTotal"), 44, true), 0, Qt::AlignHCenter);
    auto *thanks = label(QStringLiteral("Payment Mode: \nThank you for visiting"), w, QStringLiteral("orderThanks"), 18);
    thanks->setAlignment(Qt::AlignCenter);
    col->addWidget(thanks, 0, Qt::AlignHCenter);
    col->addStretch(1);
    return w;
}

// Returns a square image of the given size, or a null image when the library is not available, no
// symbol can be created or the encoding fails.
QImage PlaceOrderForCustomerScreen::qrImage(const QString &text, int size)
{
    const ZintCalls *zint = ZintCalls::get();
    if (!zint) return {};
    // The library's own destroy function is the deleter, so the symbol is released on every return
    // path.
    ZintSymbol sym(zint->create(), zint->destroy);
    if (!sym) return {};
    sym->symbology = BARCODE_QRCODE;
    // Tells the library that the bytes are UTF-8, which is what the conversion below produces.
    sym->input_mode = UNICODE_MODE;
    const QByteArray data = text.toUtf8();
    // Results below ZINT_ERROR are success or warnings, and a symbol with a warning is still
    // drawn.
    if (zint->encode(sym.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size())) >= ZINT_ERROR)
        return {};
    const int n = sym->width;
    // Four modules of quiet zone, so scanners find the edges.
    const int px = std::max(1, size / (n + 8));
    // Whole pixels per module keep the edges sharp, and the remainder is shared by both sides. For
    // 29 modules in 300 pixels, 300 / 37 gives 8 per module, the code takes 232 and starts at 34.
    const int origin = (size - n * px) / 2;
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Each row is packed eight modules to a byte, lowest bit first: column 10 is bit 2 of byte 1.
    // The same origin serves both directions because a QR code is square.
    for (int y = 0; y < sym->rows; ++y)
        for (int x = 0; x < n; ++x)
            if ((sym->encoded_data[y][x >> 3] >> (x & 7)) & 1) p.fillRect(origin + x * px, origin + y * px, px, px, Qt::black);
    return img;
}
