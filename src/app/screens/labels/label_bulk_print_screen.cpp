/*
 * Gathers items with a number of copies each and prints them on one label template as a single
 * job. Typing fills the results list, and tapping a result or scanning a barcode puts the item on
 * the chosen list. Rows are recreated by rebuildResults() and rebuildChosen(), while redraw() only
 * refreshes texts, visibility and the print button, so a change to the chosen items needs both.
 * The longer tasks are coroutines that hold a QPointer to the screen, as it may be gone when they
 * resume. print() works on copies of the list and closes its connection before it ends.
 */
#include "screens/labels/label_bulk_print_screen.h"

#include "database/db_dishes.h"
#include "platform/camera_scanner.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/labels/label_dialogs.h"
#include "ui/labels/printer_connect_dialog.h"

#include <QAction>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// One source shared by all screens of this class. Being a static inside a function, it is created
// on first use, so it can be set at any point of start-up.
LabelBulkPrintScreen::SearchFn &searchSource()
{
    static LabelBulkPrintScreen::SearchFn fn;
    return fn;
}

// Finds the items without suspending; it is a coroutine only so that it can stand in where a
// SearchFn is expected.
QCoro::Task<std::vector<DishPojo>> storedItems(const QWidget *context, QString text)
{
    co_return LabelItemSearch::find(context, text);
}

QLabel *twoLine(const QString &text, const QString &style, QWidget *parent)
{
    auto *l = new ElidedLabel(text, parent);
    l->setStyleSheet(style);
    return l;
}

QToolButton *iconButton(const QString &icon, const QString &name, const QString &tooltip, QWidget *parent,
                        QColor color = QColor())
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    if (!tooltip.isEmpty()) b->setToolTip(tooltip);
    // An invalid colour, the default argument, stands for the theme's icon colour.
    b->setIcon(trevko::icon(icon, 20, color.isValid() ? color : trevko::theme().icon));
    b->setAutoRaise(true);
    return b;
}

} // namespace

// An empty function brings back the search of the stored items. A change takes effect from the
// next search on.
void LabelBulkPrintScreen::setSearchSource(SearchFn fn) { searchSource() = std::move(fn); }

// Builds all the widgets first, because the rebuildChosen() and redraw() calls near the end use
// them unchecked. Loading the outlet and the printer name starts last and doesn't hold up the
// screen.
LabelBulkPrintScreen::LabelBulkPrintScreen(const LabelTemplate &tpl, QWidget *parent) : QWidget(parent), m_tpl(tpl)
{
    setObjectName(QStringLiteral("LabelBulkPrintScreen"));
    setAttribute(Qt::WA_StyledBackground);
    const auto &t = trevko::theme();
    setStyleSheet(QStringLiteral("#LabelBulkPrintScreen { background: %1; } QLabel { color: %2; }")
                      .arg(trevko::css(t.pageBg), trevko::css(t.onSurface)));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_bar = new LabelAppBar(QStringLiteral("Print — ") + tpl.name, this);
    root->addWidget(m_bar);

    // Search row.
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 10, 8, 6);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search item name / code"));
    m_search->addAction(trevko::icon(QStringLiteral("search"), 18, t.hint), QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(38);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 6px; padding: 2px 28px 2px 4px;"
                                           " font-size: 14px; color: %2; background: %3; }")
                                .arg(trevko::css(t.divider), trevko::css(t.onSurface), trevko::css(t.surface)));
    // The busy ring sits inside the search field at its right end. It needs 16 px plus the 8 px
    // margin, 24 in all, which the field's 28 px right padding keeps free of text.
    auto *searchLay = new QHBoxLayout(m_search);
    searchLay->setContentsMargins(0, 0, 8, 0);
    searchLay->addStretch(1);
    m_ring = new TrevkoBusyIndicator(trevko::baseColor(), 16, m_search);
    m_ring->setObjectName(QStringLiteral("searchRing"));
    m_ring->hide();
    searchLay->addWidget(m_ring);
    searchRow->addWidget(m_search, 1);
    QToolButton *scanBtn = iconButton(QStringLiteral("qr_code_scanner"), QStringLiteral("scan"), QStringLiteral("Scan"), this);
    searchRow->addWidget(scanBtn);
    root->addLayout(searchRow);
    QPointer<LabelBulkPrintScreen> self(this);
    // Searches on each change of the text, without a delay. The signal also fires when code
    // changes the text, which is why add() blocks it while clearing the field.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { runSearch(text); });
    connect(scanBtn, &QToolButton::clicked, this, [this] { scan(); });

    // Results.
    m_resultsBox = new QFrame(this);
    m_resultsBox->setObjectName(QStringLiteral("results"));
    m_resultsBox->setAttribute(Qt::WA_StyledBackground);
    m_resultsBox->setStyleSheet(QStringLiteral("#results { background: %1; border: 1px solid %2; border-radius: 4px; }")
                                    .arg(trevko::css(t.surface), trevko::css(t.divider)));
    // Rows are at least 46 px high, so 180 px shows not quite four of them (4 x 46 = 184) and the
    // rest scroll.
    m_resultsBox->setFixedHeight(180);
    auto *resultsLay = new QVBoxLayout(m_resultsBox);
    resultsLay->setContentsMargins(0, 0, 0, 0);
    auto *resultsScroll = new QScrollArea(m_resultsBox);
    resultsScroll->setFrameShape(QFrame::NoFrame);
    resultsScroll->setWidgetResizable(true);
    auto *resultsHolder = new QWidget;
    m_resultsColumn = new QVBoxLayout(resultsHolder);
    m_resultsColumn->setContentsMargins(0, 0, 0, 0);
    m_resultsColumn->setSpacing(0);
    resultsScroll->setWidget(resultsHolder);
    labelui::clearScrollBackground(resultsScroll);
    resultsLay->addWidget(resultsScroll);
    auto *resultsWrap = new QHBoxLayout;
    resultsWrap->setContentsMargins(12, 0, 12, 6);
    resultsWrap->addWidget(m_resultsBox);
    root->addLayout(resultsWrap);

    // Chosen items.
    auto *chosenScroll = new QScrollArea(this);
    chosenScroll->setObjectName(QStringLiteral("chosenList"));
    chosenScroll->setFrameShape(QFrame::NoFrame);
    chosenScroll->setWidgetResizable(true);
    m_chosenHolder = new QWidget;
    m_chosenHolder->setObjectName(QStringLiteral("chosen"));
    m_chosenColumn = new QVBoxLayout(m_chosenHolder);
    m_chosenColumn->setContentsMargins(12, 4, 12, 4);
    m_chosenColumn->setSpacing(0);
    chosenScroll->setWidget(m_chosenHolder);
    // Has to follow setWidget(), which turns automatic background filling on for the widget it is
    // given. With it off, the page colour shows through.
    chosenScroll->viewport()->setAutoFillBackground(false);
    m_chosenHolder->setAutoFillBackground(false);
    root->addWidget(chosenScroll, 1);

    // Bottom bar.
    auto *bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("bottomBar"));
    bottom->setAttribute(Qt::WA_StyledBackground);
    bottom->setStyleSheet(QStringLiteral("#bottomBar { background: %1; border-top: 1px solid %2; }")
                              .arg(trevko::css(t.surface), trevko::css(t.divider)));
    auto *bcol = new QVBoxLayout(bottom);
    bcol->setContentsMargins(14, 8, 14, 10);
    bcol->setSpacing(6);
    auto *prow = new QHBoxLayout;
    auto *picon = new QLabel(bottom);
    picon->setPixmap(trevko::iconPixmap(QStringLiteral("print"), 16, t.icon));
    prow->addWidget(picon);
    m_printerLabel = new ElidedLabel(QString(), bottom);
    m_printerLabel->setObjectName(QStringLiteral("printerText"));
    m_printerLabel->setStyleSheet(QStringLiteral("font-size: 13px;"));
    prow->addWidget(m_printerLabel, 1);
    auto *change = new QPushButton(QStringLiteral("Change"), bottom);
    change->setObjectName(QStringLiteral("change"));
    change->setAutoDefault(false);
    change->setStyleSheet(labelui::textButtonStyle());
    prow->addWidget(change);
    bcol->addLayout(prow);
    auto *trow = new QHBoxLayout;
    m_totals = new QLabel(bottom);
    m_totals->setObjectName(QStringLiteral("totals"));
    m_totals->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    trow->addWidget(m_totals, 1);
    m_print = new QPushButton(trevko::icon(QStringLiteral("print"), 18, Qt::white), QStringLiteral("Print"), bottom);
    m_print->setObjectName(QStringLiteral("print"));
    m_print->setAutoDefault(false);
    m_print->setStyleSheet(labelui::filledButtonStyle());
    trow->addWidget(m_print);
    bcol->addLayout(trow);
    root->addWidget(bottom);
    connect(change, &QPushButton::clicked, this, [this] { changePrinter(); });
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });

    rebuildChosen();
    redraw();

    // The outlet's texts and the saved printer arrive shortly after.
    [](QPointer<LabelBulkPrintScreen> self) -> QCoro::Task<void> {
        // The screen pointer is passed as a parameter, not captured: parameters are copied into
        // the coroutine's frame, while the lambda object with its captures would be gone before
        // the task resumes.
        LabelOutlet o = co_await LabelPrintService::loadOutlet();
        if (self) self->m_outlet = std::move(o);
    }(self);
    loadPrinterName();
}

// Brings everything but the rows into line with the members. It may be called at any time after
// construction, as it creates and deletes nothing.
void LabelBulkPrintScreen::redraw()
{
    m_ring->setVisible(m_searching);
    m_resultsBox->setVisible(!m_results.empty());
    m_printerLabel->setFullText(QStringLiteral("Printer: ")
                      + m_printerText.value_or(QStringLiteral("No printer saved — picked on first print")));
    m_totals->setText(LabelBulkList::totalsText(m_list.totalLabels(), m_list.totalRows(m_tpl.columns)));
    // Follows the list only; a second press during a job is stopped by m_printing inside print().
    m_print->setEnabled(!m_list.items().empty());
}

void LabelBulkPrintScreen::rebuildResults()
{
    while (QLayoutItem *item = m_resultsColumn->takeAt(0)) {
        // The stretch at the end is a layout item without a widget, so only the item itself is
        // deleted for it.
        if (QWidget *w = item->widget()) {
            // Out of the tree at once; deleted later, as its own click may still be running.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const auto &t = trevko::theme();
    for (size_t i = 0; i < m_results.size(); ++i) {
        const DishPojo &d = m_results[i];
        auto *row = new QPushButton(m_resultsColumn->parentWidget());
        row->setObjectName(QStringLiteral("result_%1").arg(i));
        row->setAutoDefault(false);
        row->setMinimumHeight(46);
        row->setStyleSheet(QStringLiteral("QPushButton { border: none; border-bottom: 1px solid %1; background: transparent; }"
                                          "QPushButton:hover { background: %2; }")
                               .arg(trevko::css(t.divider), trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
        auto *lay = new QHBoxLayout(row);
        lay->setContentsMargins(12, 2, 8, 2);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(twoLine(d.dishname.value_or(QString()), QStringLiteral("font-size: 14px;"), row));
        texts->addWidget(twoLine(LabelBulkText::resultSubtitle(d),
                                 QStringLiteral("font-size: 12px; color: %1;").arg(trevko::css(trevko::mediumGrey())), row));
        lay->addLayout(texts, 1);
        auto *plus = new QLabel(row);
        plus->setPixmap(trevko::iconPixmap(QStringLiteral("add"), 20, trevko::baseColor()));
        lay->addWidget(plus);
        // Clicks on the texts or the plus sign pass through to the button beneath, so the whole
        // row adds the item.
        for (QLabel *l : row->findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Captures the item by value, because add() empties m_results while this handler is still
        // running.
        connect(row, &QPushButton::clicked, this, [this, d] { add(d); });
        m_resultsColumn->addWidget(row);
    }
    // Keeps a short list at the top instead of spreading its rows over the box.
    m_resultsColumn->addStretch(1);
}

// Recreates all the rows from m_list. The row buttons act by position, so this must run after each
// change to the list's order or length.
void LabelBulkPrintScreen::rebuildChosen()
{
    while (QLayoutItem *item = m_chosenColumn->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of the tree at once; deleted later, as its own click may still be running.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const auto &t = trevko::theme();
    const auto &items = m_list.items();
    if (items.empty()) {
        auto *none = new QLabel(QStringLiteral("Add items to print labels"), m_chosenHolder);
        none->setObjectName(QStringLiteral("emptyChosen"));
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(trevko::css(trevko::mediumGrey())));
        m_chosenColumn->addWidget(none, 1);
        // Leaves before the closing stretch is added, so the hint has the full height and stands
        // in the middle.
        return;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const PrintItem &p = items[i];
        auto *row = new QFrame(m_chosenHolder);
        row->setObjectName(QStringLiteral("chosen_%1").arg(i));
        row->setAttribute(Qt::WA_StyledBackground);
        // The selector names this one row, so the border isn't inherited by the labels inside it.
        // The first arg() fills in the index and the second the colour.
        row->setStyleSheet(QStringLiteral("#chosen_%1 { border-bottom: 1px solid %2; }").arg(i).arg(trevko::css(t.divider)));
        auto *lay = new QHBoxLayout(row);
        lay->setContentsMargins(4, 6, 0, 6);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(twoLine(p.item.dishname.value_or(QString()), QStringLiteral("font-size: 14px;"), row));
        texts->addWidget(twoLine(p.item.prodctNo.value_or(QString()),
                                 QStringLiteral("font-size: 12px; color: %1;").arg(trevko::css(trevko::mediumGrey())), row));
        lay->addLayout(texts, 1);
        QToolButton *minus = iconButton(QStringLiteral("remove_circle_outline"), QStringLiteral("minus_%1").arg(i), {}, row);
        auto *copies = new QLabel(QString::number(p.copies), row);
        copies->setObjectName(QStringLiteral("copies_%1").arg(i));
        copies->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
        copies->setMinimumWidth(28);
        copies->setAlignment(Qt::AlignCenter);
        QToolButton *plus = iconButton(QStringLiteral("add_circle_outline"), QStringLiteral("plus_%1").arg(i), {}, row);
        QToolButton *remove = iconButton(QStringLiteral("close"), QStringLiteral("remove_%1").arg(i), {}, row);
        // The index is the position at the time the row was built. After removing item 0 of three,
        // the old item 1 is at 0, so a row left from before would act on the wrong item. redraw()
        // then updates the totals and the print button.
        connect(minus, &QToolButton::clicked, this, [this, i] {
            m_list.minus(i);
            rebuildChosen();
            redraw();
        });
        connect(plus, &QToolButton::clicked, this, [this, i] {
            m_list.plus(i);
            rebuildChosen();
            redraw();
        });
        connect(remove, &QToolButton::clicked, this, [this, i] {
            m_list.remove(i);
            rebuildChosen();
            redraw();
        });
        lay->addWidget(minus);
        lay->addWidget(copies);
        lay->addWidget(plus);
        lay->addWidget(remove);
        m_chosenColumn->addWidget(row);
    }
    m_chosenColumn->addStretch(1);
}

// Takes the text by value, since the coroutine can outlive the signal's argument.
QCoro::Task<void> LabelBulkPrintScreen::runSearch(QString text)
{
    QPointer<LabelBulkPrintScreen> self(this);
    const QString q = text.trimmed();
    // Every search takes a ticket; only the newest one's results are shown.
    const int ticket = m_latest.begin();
    // The ticket is taken before this test, so emptying the field also outdates a search still
    // running. If "tea" holds ticket 5 and clearing takes 6, the results of 5 are dropped when
    // they arrive.
    if (q.isEmpty()) {
        m_results.clear();
        m_searching = false;
        rebuildResults();
        redraw();
        co_return;
    }
    m_searching = true;
    redraw();
    std::vector<DishPojo> found;
    try {
        // A local copy, so replacing the source during the wait doesn't destroy the function being
        // run.
        SearchFn fn = searchSource() ? searchSource() : SearchFn(&storedItems);
        found = co_await fn(this, q);
    } catch (const std::exception &e) {
        // A failed search ends like one without hits: found stays empty, so the results box is
        // hidden and the ring stops.
        qDebug().noquote() << "Label item search:" << e.what();
    }
    // The screen is tested first, because m_latest is one of its members. An outdated search
    // leaves m_searching alone, as the ring now belongs to the newer one.
    if (!self || !m_latest.isLatest(ticket)) co_return;
    m_results = std::move(found);
    m_searching = false;
    rebuildResults();
    redraw();
    emit searchFinished();
}

// The common end of tapping a result and scanning a code: the item goes on the list and the search
// starts afresh.
void LabelBulkPrintScreen::add(const DishPojo &item)
{
    m_list.add(item);
    // Searches still running are for the text being cleared.
    m_latest.cancelAll();
    {
        // Without the block, clear() would start runSearch() with an empty text. As that doesn't
        // run, the results and the busy flag are reset by hand below.
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    m_results.clear();
    m_searching = false;
    rebuildResults();
    rebuildChosen();
    redraw();
}

QCoro::Task<void> LabelBulkPrintScreen::scan()
{
    QPointer<LabelBulkPrintScreen> self(this);
    QString code;
    const QColor line(QStringLiteral("#00BCD4"));
    const QString cancel = QStringLiteral("Cancel");
    try {
        code = co_await CameraScanner::current().scanBarcode(window(), line, cancel);
    } catch (const std::exception &) {
        co_return; // no scanner on this device: nothing happens
    }
    // Cancelling and an empty code end without a message. Only a local is read here, so this may
    // come before the test of the screen.
    if (code == QLatin1String(CameraScanner::kCancelled) || code.isEmpty()) co_return;
    if (!self) co_return;
    std::optional<DishPojo> item;
    try {
        item = DBDishes::getItemByBarcode(this, code);
    } catch (const std::exception &) {
        co_return;
    }
    // Only a lookup that ran and found nothing gets a message; one that threw has already ended
    // quietly above.
    if (!item) {
        labelui::snack(this, QStringLiteral("No item for ") + code);
        co_return;
    }
    add(*item);
}

// Reads the saved profile anew each time, so it is run on opening, after the printer dialog in
// changePrinter() and before a job. The signal is sent even if the text is the same as before.
QCoro::Task<void> LabelBulkPrintScreen::loadPrinterName()
{
    QPointer<LabelBulkPrintScreen> self(this);
    const std::optional<LabelPrinterProfile> profile = co_await LabelPrinterProfile::load();
    if (!self) co_return;
    m_printerText = LabelBulkText::printerText(profile);
    redraw();
    emit printerTextChanged();
}

QCoro::Task<void> LabelBulkPrintScreen::changePrinter()
{
    QPointer<LabelBulkPrintScreen> self(this);
    std::optional<PrinterChoice> choice = co_await printer_connect_dialog::getLabelPrinter(this, true);
    // The dialog has saved the printer; this screen prints on it later.
    if (choice && choice->connection) co_await choice->connection->close();
    if (!self) co_return;
    // Runs after a cancelled dialog too, which just loads the saved name again.
    co_await loadPrinterName();
}

QCoro::Task<void> LabelBulkPrintScreen::print()
{
    // m_printing covers the time from the printer dialog to the end of the job, so a second call
    // can't open another connection. Each later exit with a live screen must reset it.
    if (m_list.items().empty() || m_printing) co_return;
    QPointer<LabelBulkPrintScreen> self(this);
    m_printing = true;
    std::optional<PrinterChoice> choice = co_await printer_connect_dialog::getLabelPrinter(this);
    if (!choice) {
        if (self) self->m_printing = false;
        co_return;
    }
    // Shared, because the send callback below holds the connection as well. From here on, each way
    // out has to close it first.
    std::shared_ptr<LabelConnection> conn(std::move(choice->connection));
    if (!self) {
        co_await conn->close();
        co_return;
    }
    co_await loadPrinterName();
    // Tested again, as loading the name was another wait in which the screen could go.
    if (!self) {
        co_await conn->close();
        co_return;
    }

    // The items as they are stored now, not as they were when added.
    m_list.readAgain(this);
    rebuildChosen();
    // The job runs on copies, so neither editing the list nor closing the screen affects it
    // midway. The total is taken from the list just read again, so it matches the copied items.
    const LabelTemplate tpl = m_tpl;
    const std::vector<PrintItem> items = m_list.items();
    const LabelOutlet outlet = m_outlet;
    const int total = m_list.totalRows(tpl.columns);
    // On the heap and shared by the dialog's callback and the job's cancel check, so neither
    // depends on how long the other lives.
    auto cancelled = std::make_shared<bool>(false);
    auto *dialog = new LabelPrintProgressDialog([cancelled] { *cancelled = true; });
    dialog->setProgress(0, total);
    QPointer<LabelPrintProgressDialog> progress(dialog);
    // The task is kept and awaited only after the job; waiting for it here would hold back
    // printing until the dialog closed.
    QCoro::Task<DialogResult> shown = trevkoAlert::openAlertDialog(this, dialog, false);

    LabelPrintService::SendFn send = [conn](QByteArray bytes) { return conn->send(std::move(bytes)); };
    LabelPrintService::ProgressFn onProgress = [progress](int done, int all) {
        // The dialog may already be gone while the job still reports rows.
        if (progress) progress->setProgress(done, all);
    };
    LabelPrintService::CancelFn isCancelled = [cancelled] { return *cancelled; };
    PrintResult result;
    QString error;
    try {
        result = co_await LabelPrintService::run(tpl, items, outlet, choice->protocol, send, onProgress, isCancelled);
    } catch (const std::exception &e) {
        // The message is kept for later because co_await isn't allowed inside a catch block, and
        // the connection must still be closed. An empty message gets a text, since an empty error
        // means success further down.
        error = QString::fromUtf8(e.what());
        if (error.isEmpty()) error = QStringLiteral("unknown error");
    }
    // Read before the dialog is closed, since the count lives in the dialog. If that has already
    // gone, 0 is used.
    const int doneRows = progress ? progress->done() : 0;
    // Reached after success and failure alike, and before the screen is tested.
    co_await conn->close();
    if (progress) {
        // Closes the dialog only if it hasn't been closed yet.
        if (DialogHost *h = DialogHost::of(progress); h && !h->isClosed()) h->closeWith(std::nullopt);
    }
    // Waits until the dialog has finished, so the closing message appears after it has gone.
    co_await std::move(shown);
    if (!self) co_return;
    m_printing = false;
    // With 3 of 12 rows done the message begins "Stopped at 3/12: ", followed by the error text.
    if (!error.isEmpty()) {
        // The job broke off: say where, as a stopped job does.
        labelui::snack(this, QStringLiteral("Stopped at ") + QString::number(doneRows) + QLatin1Char('/')
                                 + QString::number(total) + QStringLiteral(": ") + error);
        co_return;
    }
    // A run that returned normally is summed up from its result.
    labelui::snack(this, LabelBulkText::resultText(result));
}
