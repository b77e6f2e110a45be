#pragma once
// The free-item picker of a buy-x-get-y offer that is not given out by
// itself: lists the offer's free items, lets the cashier give up to the
// offer's number of free units, and hands each chosen item with its quantity
// to the offer engine. Closes with "added" after saving; nothing otherwise.

#include "flows/punch_dialogs.h"
#include "model/dish_pojo.h"
#include "model/record_rules.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <vector>

class QLabel;
class QVBoxLayout;

class OfferItemDialog : public QWidget {
    Q_OBJECT
public:
    OfferItemDialog(Json offerMatch, punchdialogs::FreeItemCallback onItem, QWidget *parent = nullptr);

    // Reads the limit and the candidates (done 10 ms after opening).
    void load();
    bool isLoaded() const { return m_loaded; }

    // The buttons of a candidate's stepper.
    void plus(const QString &dishid);
    void minus(const QString &dishid);
    // Hands the choice to the engine, then closes with "added".
    QCoro::Task<void> save();
    void closeWithout();

    const std::vector<DishPojo> &candidates() const { return m_candidates; }
    const QStringList &chosenIds() const { return m_ids; }
    const QStringList &chosenQty() const { return m_qty; }
    int limit() const { return m_limit; }
    int total() const { return m_total; }
    QString titleText() const;
    // The chosen quantity of an item ("0" when not chosen).
    QString quantityOf(const QString &dishid) const;

    static QCoro::Task<DialogResult> open(QWidget *context, punchdialogs::FreeItemPickerArgs args);

private:
    void redraw();
    QString tr(const QString &key) const;

    Json m_match;
    punchdialogs::FreeItemCallback m_onItem;
    std::vector<DishPojo> m_candidates;
    std::vector<DishPojo> m_chosen;
    QStringList m_ids;
    QStringList m_qty;
    int m_limit = 0;
    int m_total = 0;
    bool m_loaded = false;
    bool m_saving = false;
    QLabel *m_title = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
};
