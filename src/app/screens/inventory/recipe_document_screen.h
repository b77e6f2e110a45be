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
#include "screens/inventory/document_screen.h"
#include "screens/inventory/party_documents.h"

#include <optional>
#include <vector>

class ItemRecipeRow;

class RecipeDocumentScreen : public LinesDocumentScreen<ReceipeStockPojo> {
    Q_OBJECT
public:
    explicit RecipeDocumentScreen(const recipedoc::DocConfig &config, QWidget *parent = nullptr);
    ~RecipeDocumentScreen() override;

    const recipedoc::DocConfig &config() const { return m_cfg; }
    const std::optional<Json> &listReply() const { return m_listReply; }
    const std::vector<ReceipeStockPojo> &recipeItems() const { return m_items; }
    const std::vector<ReceipeStockPojo> &lines() const { return m_lines; }
    QList<ItemRecipeRow *> shownItems() const;

    QCoro::Task<void> getData() override;
    QCoro::Task<void> openItem(ReceipeStockPojo item);
    QCoro::Task<void> editLine(int index) override;
    void punchLine(const ReceipeStockPojo &line);

protected:
    QCoro::Task<void> confirmSend() override;
    virtual Json body(const QString &note);
    virtual QCoro::Task<Json> post(Json body);
    virtual stockdoc::SuccessTest successTest() const { return m_cfg.success; }
    // After a stored send; returns whether the list reloads.
    virtual bool afterSuccess();

    QCoro::Task<bool> setSendData(QString note);
    std::vector<ReceipeStockPojo> &mutableLines() { return m_lines; }

    bool isListEmpty() const override { return m_items.empty(); }
    int itemCount() const override { return int(m_items.size()); }
    QWidget *itemRow(int index, QWidget *list) override;
    bool searchRow(QWidget *row, const QString &q) override;
    QWidget *lineRow(int index, std::function<void()> onTap) override;

private:
    const recipedoc::DocConfig &m_cfg;
    std::vector<ReceipeStockPojo> m_items;
};

// Recipe stock in; with a supplier a recipe purchase order received at once.
class AddRecipeScreen : public RecipeDocumentScreen, public SupplierParty {
    Q_OBJECT
public:
    explicit AddRecipeScreen(QWidget *parent = nullptr);

protected:
    QCoro::Task<void> confirmSend() override;
    Json body(const QString &note) override;
    QCoro::Task<Json> post(Json body) override;
    stockdoc::SuccessTest successTest() const override;
    bool afterSuccess() override;

private:
    bool m_sentWithSupplier = false;
};

// Raw materials asked from a supplier or a location.
class RequestRawMaterialScreen : public RecipeDocumentScreen, public RequestParty {
    Q_OBJECT
public:
    explicit RequestRawMaterialScreen(QString sendTo, QWidget *parent = nullptr);

protected:
    QCoro::Task<void> confirmSend() override;
    Json body(const QString &note) override;
    QCoro::Task<Json> post(Json body) override;
    bool afterSuccess() override;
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
