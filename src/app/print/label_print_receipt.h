#pragma once
// The kitchen-order ticket of a sale as a run of small labels, one for every
// unit of every line that is not cancelled: as ESC/POS to the label printer
// of label_printer_info (network or installed), or as a TSPL label through
// BarcodePrintKOT when the barcode printer is switched on and no label
// printer record is to be used.
//
// Tickets are queued: a batch starts its k-th ticket (from 0) k + 1 s after
// it began, or when the ticket before it has ended if that is later, and
// batches of different sales follow one another. The screen is never held
// meanwhile; a small note shows how far the batch is.

#include "model/dish_order_pojo.h"
#include "model/order_records.h"
#include "model/send_order_pojo.h"
#include "print/barcode_print_kot.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

// One order line as a ticket reads it, from any of its four forms.
struct KotLine {
    QString quantity;       // as the line holds it
    int units = 1;          // tickets for the line
    QString name;
    QString modifierRow;    // variations, else modifiers, else the modifier text
    QString comment;
    QString comboRow;       // combo components, else the combo text
    QString weight;
    QString unitShortName;
    QString status;
    QString categoryId;

    static KotLine fromCartLine(const DishOrderPojo &line);
    static KotLine fromOrderLine(const Order &line);
    static KotLine fromDetailLine(const OrderDetailPojo &line);
    // A plain map ("qty", "name", "prenm", "dish_comment", "combo", "weight",
    // "sortnm", "status", "cusineid"); anything else is one unit with no texts.
    static KotLine fromMap(const Json &map);
    // Whole units of a quantity text: "3" and "3.0" give 3; a fraction (a
    // weighed line) or no number gives one ticket; 0 or less gives none.
    static int unitsOf(const QString &quantity);
};

class LabelPrintReceipt {
public:
    explicit LabelPrintReceipt(QWidget *context);
    ~LabelPrintReceipt();
    LabelPrintReceipt(const LabelPrintReceipt &) = delete;
    LabelPrintReceipt &operator=(const LabelPrintReceipt &) = delete;

    // Reads allow_dt, restaurant_name and username.
    void getInfo();

    // The tickets of one order; completes when the batch has ended (keep the
    // object until then). With no lines given, the order's own lines are
    // printed.
    QCoro::Task<void> createLabelReceipt(std::shared_ptr<SendOrderPojo> order, std::vector<KotLine> lines,
                                         bool showProgress = true);
    QCoro::Task<void> createLabelReceipt(std::shared_ptr<SendOrderPojo> order,
                                         const std::vector<DishOrderPojo> &lines, bool showProgress = true);

    BarcodePrintKOT &barcodePrinter() { return m_barcode; }

    struct Job;

private:
    QCoro::Task<void> processPrint(int lineIndex, QString unitText);
    QCoro::Task<void> labelPrinterJob(Job &job, int lineIndex);
    void readyToPrint(Job &job, int lineIndex, const QString &labelQty);
    void printKitchenReceipt(Job &job, int lineIndex, const QString &labelQty);

    // Row operations of one ticket.
    void printOneRow(Job &job, const QString &text, bool isBig = false);
    void printRow(Job &job, const QString &left, const QString &right);
    void printLeftRow(Job &job, const QString &text);
    void printLeftRow_var(Job &job, const QString &text);
    void printCatch(Job &job);
    template <typename F> void guarded(Job &job, const QString &logged, F &&f);

    QPointer<QWidget> m_context;
    bool m_allowDisplayToken = false;
    QString m_restaurantName, m_username;
    std::shared_ptr<SendOrderPojo> m_order;
    std::vector<KotLine> m_lines;
    bool m_labelPrinter = false, m_barcodePrinter = false;
    BarcodePrintKOT m_barcode;
};
