#pragma once
// The frame both item-label screens share: a scanner listener and the search
// box find one item, the "Label Content" card shows its nine content tiles
// with their ticks and the two dates, the "Print Settings" card holds the
// copies field and the screen's own size and printer choices, and the button
// row prints or test-prints. The TSPL barcode label screen and the ESC/POS
// price-label screen fill in their settings, printer and job.

#include "labels/label_print_rules.h"
#include "model/dish_pojo.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class BarcodeKeyboardListener;
class QGridLayout;
class QLabel;
class QVBoxLayout;
class TextController;
class TrevkoSearch;
class TrevkoTextField;

class LabelPrintScreen : public QWidget {
    Q_OBJECT
public:
    ~LabelPrintScreen() override;

    const std::optional<DishPojo> &item() const { return m_item; }
    const labelRules::Ticks &ticks() const { return m_ticks; }
    std::optional<QDate> mfgDate() const { return m_mfg; }
    std::optional<QDate> expDate() const { return m_exp; }
    QString categoryName() const { return m_category; }
    QString itemText() const { return m_itemText; }
    TrevkoTextField *copiesField() const { return m_copies; }

    QCoro::Task<void> searchItem(QString text);
    void onScan(const QString &code);
    // A tap on a tile (the title row of the date tiles).
    void tapTile(labelRules::Tick tick);
    QCoro::Task<void> pickMfgDate();
    QCoro::Task<void> pickExpDate();
    void print();
    void testPrint();
    QCoro::Task<void> fetchCuisine();

protected:
    LabelPrintScreen(const QString &objectName, std::optional<DishPojo> item, QWidget *parent);
    // Builds the page; the subclass's constructor calls it once its own state
    // is set. The bar shows `actions`, then the refresh and the close.
    void build(const QString &title, const QList<QWidget *> &actions);
    void redraw();

    virtual bool tileGreyed(labelRules::Tick tick) const;
    virtual bool tickToggles(labelRules::Tick tick) const;
    virtual void saveConfig() = 0;
    // The size chips and the printer's own choices.
    virtual void buildSettings(QVBoxLayout *into) = 0;
    virtual bool printerConnected() const = 0;
    virtual QString printerName() const = 0;
    virtual void startPrint(const QVariantMap &values) = 0;
    virtual void startTestPrint(const QString &dateComment) = 0;

    // Helpers for the subclasses' settings.
    QWidget *heading(const QString &text, QWidget *parent) const;
    // Chips in rows of perRowMin..perRowMax (the width divided by cellWidth).
    QWidget *chipGrid(const QList<QWidget *> &chips, int cellWidth, int perRowMin, int perRowMax, QWidget *parent) const;
    QWidget *iconButton(const QString &name, const QString &icon, const QString &tooltip, std::function<void()> onTap);
    void applyModel();
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

    std::optional<DishPojo> m_item;
    QString m_outletName, m_brandName, m_category, m_itemText;
    labelRules::Ticks m_ticks{};
    std::optional<QDate> m_mfg, m_exp;
    bool m_visible = false;
    bool m_visibilityKnown = false;

private:
    QWidget *labelContent(QWidget *parent);
    QWidget *tile(labelRules::Tick tick, QWidget *parent);
    QString tileValue(labelRules::Tick tick) const;
    QString currency() const;
    int contentWidth() const;

    BarcodeKeyboardListener *m_listener = nullptr;
    TextController *m_searchCtrl = nullptr;
    TrevkoSearch *m_search = nullptr;
    TrevkoTextField *m_copies = nullptr;
    QLabel *m_badge = nullptr;
    QVBoxLayout *m_contentArea = nullptr;
    QVBoxLayout *m_settingsArea = nullptr;
    QVBoxLayout *m_buttonArea = nullptr;
    QWidget *m_shownContent = nullptr;
    QWidget *m_shownSettings = nullptr;
    QWidget *m_shownButtons = nullptr;
    int m_lastWidthBucket = -1;
};
