#pragma once
// The billing screen (PlaceOrder): draws its state (PlaceOrderState) in the
// landscape or portrait arrangement and wires its controls to the state's
// actions. The item area, the cart line tiles and the scan bar belong to
// other parts of the program and drop into slots: setItemArea and
// setCartTileFactory (plain placeholders until set); the scan bar and the
// hidden keyboard-wedge listener are built in.

#include "screens/placeorder/place_order_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

class PlaceOrder : public QWidget {
    Q_OBJECT
public:
    explicit PlaceOrder(PlaceOrderCallbacks callbacks, QWidget *parent = nullptr);
    ~PlaceOrder() override;

    // A screen made ahead of its use, kept hidden: nothing of it is reached
    // from the rest of the program (no links, no keyboard-wedge listener,
    // no start) until unpark(). prepare() builds its body as the start will
    // most likely draw it, at its present size; the start draws it again
    // where that guess is wrong.
    struct Parked {};
    PlaceOrder(PlaceOrderCallbacks callbacks, QWidget *parent, Parked);
    bool parked() const { return m_parked; }
    void prepare();
    // Becomes the billing screen, with these services; shown later, it starts.
    void unpark(UploadOrderService *uploader, WaiterService *lan);

    PlaceOrderState &state() { return *m_state; }

    // --- slots for the parts that drop in ------------------------------------------
    // The category menu / item grid / search list (owned from now on).
    void setItemArea(QWidget *area);
    QWidget *itemArea() const { return m_itemArea; }
    // One tile per cart line (offer: an offer line or the extra line), made
    // as a child of parent, the cart list's column.
    using TileFactory =
        std::function<QWidget *(const DishOrderPojo &line, int index, bool offer, PlaceOrder *screen, QWidget *parent)>;
    void setCartTileFactory(TileFactory factory);
    // The scan bar (owned); `field` is its text field, whose focus tells the
    // hidden listener to leave a code to the bar.
    void setScanBar(QWidget *bar, QWidget *field);
    QWidget *scanBar() const { return m_scanBar; }
    QWidget *hiddenStrip() const { return m_strip; }

    // Draws now (the state asks for coalesced redraws on its own). The body
    // is built again only when something besides the cart lines and the
    // figures changed; otherwise the cart rows that differ and the figures
    // are updated in place.
    void redrawNow();
    // The checkout rule of the layout's button and shortcuts.
    void checkoutTap() { m_state->checkoutRule(); }

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWidget *buildBody();
    QWidget *landUI();
    QWidget *portUI();
    QWidget *emptyCataloguePanel();
    QWidget *actionUI(bool withListener = true);
    // The keyboard-wedge listener over the hidden strip.
    void listen();
    void makeListener(QWidget *bar, QVBoxLayout *v);
    PlaceOrder(PlaceOrderCallbacks callbacks, QWidget *parent, bool parked);
    QWidget *multiPriceUI();
    QWidget *groupUI();
    QWidget *packagesButton();
    QWidget *lastQuickStrip();
    QWidget *multiOrderUI();
    QWidget *cartItemsUI();
    QWidget *payModeUI();
    QWidget *couponUI();
    QWidget *totalsRow();
    QWidget *retailDiscountRow();
    QWidget *grandTotalRow();
    QWidget *btnUI();
    QWidget *confirmBar();
    // Everything the body's make-up depends on, apart from the cart lines and
    // the figures it shows.
    struct Shape;
    Shape shape() const;
    // The cart rows that differ from the cart, and the figures.
    void syncCart();
    void syncFigures();
    // A label whose text follows the state.
    QLabel *live(QLabel *label, std::function<QString()> text);
    // What every cart tile shows alike (currency, formats, theme).
    QString tileLook() const;
    QString amountText(double v) const;
    QString amountText(const QString &v) const;
    bool couponShown() const;
    void keepSlots();
    // A slot or the tile maker was set: the body is made again if it shows them.
    void slotChanged();

    // The widget the body's parts are made in while it is built (else the screen).
    struct PartParent;
    QWidget *m_partParent = nullptr;
    QWidget *partParent() { return m_partParent ? m_partParent : this; }

    std::unique_ptr<PlaceOrderState> m_state;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_itemArea;
    QPointer<QWidget> m_scanBar;
    QPointer<QWidget> m_scanField;
    QPointer<QWidget> m_actionBar;
    QPointer<QWidget> m_strip;
    QPointer<QScrollArea> m_cartScroll;
    QVBoxLayout *m_root = nullptr;
    TileFactory m_tiles;
    bool m_started = false;
    bool m_parked = false;
    bool m_parkedStale = false; // the provider changed since the body was prepared
    bool m_lastPortrait = true;

    std::unique_ptr<Shape> m_shape; // of the body drawn; none: build it
    struct Tile {
        QPointer<QWidget> widget;
        DishOrderPojo line;
        int index = 0;
        bool offer = false;
    };
    std::vector<Tile> m_cartTiles;
    QString m_stockStamp; // the database's change stamp when the rows' stock was last current
    QString m_tileLook;
    QPointer<QWidget> m_cartBox;
    QStackedLayout *m_cartStack = nullptr;
    QPointer<QLabel> m_cartWait;
    QVBoxLayout *m_cartColumn = nullptr;
    QPointer<QLineEdit> m_couponField;
    struct LiveText {
        QPointer<QLabel> label;
        std::function<QString()> text;
    };
    std::vector<LiveText> m_live;
};
