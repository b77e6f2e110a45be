#pragma once
// The four recipe (raw-material) documents on the shared recipe screen:
// recipe stock in (route "AddRecipeStock"), raw-material request
// ("RequestRawMaterial" with the send-to text), recipe consumption
// ("RecipeConsumptionStock") and recipe reconcile ("ReconcileRecipe").

#include "screens/inventory/party_documents.h"
#include "screens/inventory/recipe_document_screen.h"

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
