#pragma once
// The demo outlet's answers beyond the sale road, one file per area of the
// shop (customers, reports, stock, …). Each file registers its handler once:
//
//     static const DemoArea area("customers", &answerCustomers);
//
// DemoShop asks its own endpoints first, then every area in the order they
// registered; the first reply wins.

#include "support/fake_outlet_server.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class DemoShop;

using DemoAreaHandler =
    std::function<std::optional<FakeOutletServer::Reply>(DemoShop &shop, const FakeOutletServer::Request &req)>;

struct DemoArea {
    DemoArea(const char *name, DemoAreaHandler handler);
};

struct DemoAreaEntry {
    const char *name;
    DemoAreaHandler handler;
};
const std::vector<DemoAreaEntry> &demoAreas();

// The value of a form field of the request, or of its query when the form has none.
std::string demoField(const FakeOutletServer::Request &req, const QString &key);
