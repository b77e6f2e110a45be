/*
 * Builds a warning panel from two lists of JSON records, one for items low in stock and one for
 * items about to expire. The constructor does all the work: it makes a section for each list that
 * has entries, turns each record into a bordered row and puts the sections into one scroll area.
 * Nothing is refreshed afterwards, so new data needs a new dialog. The button below the scroll
 * area closes the dialog without a result.
 */
#include "ui/dialog/low_stock_dialog.h"

#include "helper/app_localizations.h"
#include "ui/common/dialog_helper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QString txt(const Json &o, const char *k) { return rec::textForm(o, k); }
}

// Falls back to the key itself while the localizations are not initialized, so the dialog can be
// built before them and then shows "low_stock" and the like as text.
QString LowStockDialog::tr_(const char *key) const
{
    if (!AppLocalizations::isInitialized()) return QString::fromLatin1(key);
    return AppLocalizations::of(this).translate(QLatin1String(key));
}

LowStockDialog::LowStockDialog(std::vector<Json> lowStock, std::vector<Json> expiryStock, QWidget *parent)
    : QFrame(parent), m_lowStock(std::move(lowStock)), m_expiryStock(std::move(expiryStock))
{
    setObjectName(QStringLiteral("LowStockDialog"));
    auto *outer = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("\u26A0 ") + tr_("low_stock"));
    title->setObjectName(QStringLiteral("lowStockTitle"));
    title->setStyleSheet(QStringLiteral("color:#E58702;font-weight:bold;font-size:18px;"));
    outer->addWidget(title);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    // An empty list gets no heading either; with both lists empty only the title and the button
    // remain.
    if (!m_lowStock.empty()) {
        col->addWidget(_sectionTitle(tr_("low_stock"), QStringLiteral("\u26A0")));
        for (const Json &e : m_lowStock) col->addWidget(lowRowUI(e));
    }
    if (!m_expiryStock.empty()) {
        col->addWidget(_sectionTitle(tr_("expiry_stock_list"), QStringLiteral("\U0001F4C5")));
        for (const Json &e : m_expiryStock) col->addWidget(expiryRowUI(e));
    }
    // Takes up the spare height, so that a few rows stay together at the top.
    col->addStretch();
    // The layout has to be on the content widget before this call, or the scroll area may not show
    // it. The scroll area owns the widget from here on.
    scroll->setWidget(content);
    scroll->setMinimumWidth(320);
    scroll->setMaximumWidth(640);
    outer->addWidget(scroll);

    auto *skip = new QPushButton(tr_("btn_skip").toUpper());
    skip->setObjectName(QStringLiteral("btnSkip"));
    skip->setStyleSheet(QStringLiteral("background:#D32F2F;color:white;padding:8px 16px;"));
    connect(skip, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    outer->addWidget(skip, 0, Qt::AlignRight);
}

QWidget *LowStockDialog::_sectionTitle(const QString &title, const QString &icon)
{
    auto *l = new QLabel(icon + QLatin1Char(' ') + title);
    l->setObjectName(QStringLiteral("sectionTitle"));
    l->setStyleSheet(QStringLiteral("background:rgba(229,135,2,0.15);color:#E58702;padding:6px;font-weight:bold;"));
    return l;
}

QWidget *LowStockDialog::lowRowUI(const Json &item)
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("lowRow"));
    // The object name in the selector keeps the border to the box. QLabel is a QFrame too, so a
    // bare QFrame rule would frame the labels inside as well.
    box->setStyleSheet(QStringLiteral("QFrame#lowRow{border:1px solid palette(mid);border-radius:8px;}"));
    auto *h = new QHBoxLayout(box);
    auto *name = new QLabel(txt(item, "dish_name"));
    name->setStyleSheet(QStringLiteral("font-weight:bold;"));
    auto *stock = new QLabel(txt(item, "in_stock"));
    stock->setStyleSheet(QStringLiteral("font-weight:bold;color:#E58702;"));
    // The name takes all the spare width, which pushes the stock figure to the right edge.
    h->addWidget(name, 1);
    h->addWidget(stock, 0, Qt::AlignRight);
    return box;
}

// Lays out three columns of equal stretch with two lines each: name and days left, added and
// remaining stock, manufacture and expiry dates. For Milk with 3 days left and untranslated keys,
// the first column reads "Milk" above "expiring_in_days: 3 txt_days".
QWidget *LowStockDialog::expiryRowUI(const Json &item)
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("expiryRow"));
    box->setStyleSheet(QStringLiteral("QFrame#expiryRow{border:1px solid palette(mid);border-radius:8px;}"));
    auto *h = new QHBoxLayout(box);
    const QString unit = txt(item, "unit");
    const QString c1 = txt(item, "item_name") + QLatin1Char('\n') + tr_("expiring_in_days") + QStringLiteral(": ") +
                       txt(item, "expiring_in_days") + QLatin1Char(' ') + tr_("txt_days");
    // The unit follows the number without a space: 10 with the unit kg gives "10kg".
    const QString c2 = tr_("txt_added") + QStringLiteral(" :") + txt(item, "added_stock") + unit + QLatin1Char('\n') +
                       tr_("remaining") + QStringLiteral(" :") + txt(item, "remaining_stock") + unit;
    const QString c3 = tr_("txt_mfg") + QStringLiteral(":") + txt(item, "mfg_date") + QLatin1Char('\n') +
                       tr_("txt_exp") + QStringLiteral(":") + txt(item, "exp_date");
    for (const QString &c : {c1, c2, c3}) {
        auto *l = new QLabel(c);
        l->setObjectName(QStringLiteral("expiryCol"));
        h->addWidget(l, 1);
    }
    return box;
}
