#pragma once
// The main window's app-wide objects (created by appMain, see main.h), which
// flows and screens reach through AppScope::current().

#include <QObject>

class PelmarAppModel;
class PlaceOrderProvider;
class WaiterService;

// The provider scope of the main window: its three app-wide state objects,
// each created the first time a screen reads it and deleted with the scope.
class AppScope : public QObject {
    Q_OBJECT
public:
    explicit AppScope(QObject *parent = nullptr);
    ~AppScope() override;

    PelmarAppModel &pelmarAppModel();
    PlaceOrderProvider &placeOrderProvider();
    WaiterService &waiterService();

    // The scope of the main window, or nullptr (customer display, tests).
    static AppScope *current();

private:
    PelmarAppModel *m_app = nullptr;
    PlaceOrderProvider *m_order = nullptr;
    WaiterService *m_waiter = nullptr;
};
