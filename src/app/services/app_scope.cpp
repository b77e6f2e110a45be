/*
 * Hands out app-wide state objects, each made on first request, through a weak global pointer set
 * by the newest scope; the destructor deletes them.
 */
#include "services/app_scope.h"

#include "provider/pelmar_app_model.h"
#include "provider/place_order_provider.h"
#include "services/waiter_service.h"

#include <QPointer>

namespace {
// Clears itself when the scope is destroyed, so current() then returns null.
QPointer<AppScope> g_scope;
} // namespace

AppScope::AppScope(QObject *parent) : QObject(parent) { g_scope = this; }

AppScope::~AppScope()
{
    delete m_waiter;
    delete m_order;
    delete m_app;
}

AppScope *AppScope::current() { return g_scope.data(); }

PelmarAppModel &AppScope::pelmarAppModel()
{
    if (!m_app) m_app = new PelmarAppModel;
    return *m_app;
}

PlaceOrderProvider &AppScope::placeOrderProvider()
{
    if (!m_order) m_order = new PlaceOrderProvider;
    return *m_order;
}

WaiterService &AppScope::waiterService()
{
    if (!m_waiter) m_waiter = new WaiterService;
    return *m_waiter;
}
