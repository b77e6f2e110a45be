#pragma once
// The recipe (raw-material) twin of the stock-document screen: the flat
// recipe list with a search, the lines from the recipe quantity dialog
// (merged on item, date and unit) and the "done" button that sends them in
// one request. Four documents use it: recipe stock in ("AddRecipeStock"),
// raw-material request ("RequestRawMaterial" with the send-to text),
// recipe consumption ("RecipeConsumptionStock") and recipe reconcile
// ("ReconcileRecipe"). No barcode entry, no total.

#include "model/stock_records.h"
#include "rules/recipe_document.h"
#include "ui/inventory/party_choice.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class ItemRecipeRow;
class QScrollArea;
class DocumentBody;
class QVBoxLayout;
class TextController;

class RecipeDocumentScreen : public QWidget {
    Q_OBJECT
public:
    explicit RecipeDocumentScreen(const recipedoc::DocConfig &config, QWidget *parent = nullptr);
    ~RecipeDocumentScreen() override;

    const recipedoc::DocConfig &config() const { return m_cfg; }
    const std::optional<Json> &listReply() const { return m_listReply; }
    const std::vector<ReceipeStockPojo> &recipeItems() const { return m_items; }
    const std::vector<ReceipeStockPojo> &lines() const { return m_lines; }
    TextController *searchController() const { return m_search; }
    int loadsFinished() const { return m_loadsFinished; }
    bool isBusy() const { return m_running > 0; }
    QList<ItemRecipeRow *> shownItems() const;

    QCoro::Task<void> getData();
    QCoro::Task<void> openItem(ReceipeStockPojo item);
    QCoro::Task<void> editLine(int index);
    void punchLine(const ReceipeStockPojo &line);
    QCoro::Task<void> done();

signals:
    void redrawn();
    void loadFinished();
    void sendFinished(bool stored);

protected:
    virtual QList<QWidget *> appBarActions() { return {}; }
    virtual QCoro::Task<void> afterLoad();
    virtual QCoro::Task<void> confirmSend();
    virtual Json body(const QString &note);
    virtual QCoro::Task<Json> post(Json body);
    virtual stockdoc::SuccessTest successTest() const { return m_cfg.success; }
    // After a stored send; returns whether the list reloads.
    virtual bool afterSuccess();

    QCoro::Task<bool> setSendData(QString note);
    void rebuildAppBar();
    void toast(const QString &key);
    // Counts a load for isBusy() that a helper of the screen runs (+1, -1).
    void countRunning(int delta) { m_running += delta; }
    std::vector<ReceipeStockPojo> &mutableLines() { return m_lines; }

    struct Running {
        explicit Running(RecipeDocumentScreen *s) : screen(s) { ++s->m_running; }
        ~Running()
        {
            if (screen) --screen->m_running;
        }
        QPointer<RecipeDocumentScreen> screen;
    };

private:
    void build();
    void redraw();
    void rebuildItems();
    void applySearch();
    void redrawLines();

    const recipedoc::DocConfig &m_cfg;
    std::optional<Json> m_listReply;
    std::vector<ReceipeStockPojo> m_items;
    std::vector<ReceipeStockPojo> m_lines;
    int m_loadsFinished = 0;
    int m_running = 0;
    TextController *m_search;
    QVBoxLayout *m_root = nullptr;
    QWidget *m_appBar = nullptr;
    DocumentBody *m_body = nullptr;
    QWidget *m_panels = nullptr;
    QScrollArea *m_itemScroll = nullptr;
    QList<ItemRecipeRow *> m_rows;
    QVBoxLayout *m_lineList = nullptr;
};

// Recipe stock in; with a supplier a recipe purchase order received at once.
class AddRecipeScreen : public RecipeDocumentScreen {
    Q_OBJECT
public:
    explicit AddRecipeScreen(QWidget *parent = nullptr);
    const std::optional<Json> &suppliers() const { return m_party.list(); }
    const std::optional<Json> &selectedSupplier() const { return m_party.chosen(); }
    QCoro::Task<void> openSupplierDialog() { return m_party.pick(); }
    QCoro::Task<void> supplierButton() { return m_party.tap(); }

protected:
    QList<QWidget *> appBarActions() override;
    QCoro::Task<void> afterLoad() override;
    QCoro::Task<void> confirmSend() override;
    Json body(const QString &note) override;
    QCoro::Task<Json> post(Json body) override;
    stockdoc::SuccessTest successTest() const override;
    bool afterSuccess() override;

private:
    party::Choice m_party;
    bool m_sentWithSupplier = false;
};

// Raw materials asked from a supplier or a location.
class RequestRawMaterialScreen : public RecipeDocumentScreen {
    Q_OBJECT
public:
    explicit RequestRawMaterialScreen(QString sendTo, QWidget *parent = nullptr);
    QString sendTo() const { return m_sendTo; }
    bool toSupplier() const { return m_sendTo == QLatin1String("supplier"); }
    const std::optional<Json> &suppliers() const { return m_party.listOf(party::Side::Supplier); }
    const std::optional<Json> &locations() const { return m_party.listOf(party::Side::Location); }
    const std::optional<Json> &selectedSupplier() const { return m_party.chosenOf(party::Side::Supplier); }
    const std::optional<Json> &selectedLocation() const { return m_party.chosenOf(party::Side::Location); }
    QCoro::Task<void> openSupplierDialog() { return m_party.pick(); }
    QCoro::Task<void> partyButton() { return m_party.tap(); }

protected:
    QList<QWidget *> appBarActions() override;
    QCoro::Task<void> afterLoad() override;
    QCoro::Task<void> confirmSend() override;
    Json body(const QString &note) override;
    QCoro::Task<Json> post(Json body) override;
    bool afterSuccess() override;

private:
    QString m_sendTo;
    party::Choice m_party;
};

class RecipeConsumptionScreen : public RecipeDocumentScreen {
    Q_OBJECT
public:
    explicit RecipeConsumptionScreen(QWidget *parent = nullptr);

protected:
    QCoro::Task<Json> post(Json body) override;
};

class ReconcileRecipeScreen : public RecipeDocumentScreen {
    Q_OBJECT
public:
    explicit ReconcileRecipeScreen(QWidget *parent = nullptr);

protected:
    QCoro::Task<Json> post(Json body) override;
};
