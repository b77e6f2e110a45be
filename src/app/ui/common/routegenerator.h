#pragma once
// The named routes of the main window. Every full-screen page is opened by a
// route name and an optional argument through the root navigator; the table
// checks the argument's form, picks out what the screen needs and builds the
// page. Unlisted names open the splash screen.
//
// Argument values travel in a std::any: texts as QString, flags as bool,
// records by value (CustomerPojo, DishPojo, ...), the staff list as
// std::vector<Waiter>, maps as RouteMap, callbacks as RouteCallback and the
// LAN server as WaiterService*. An empty std::any is "none".

#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

using RouteMap = std::map<QString, std::any>;
using RouteCallback = std::function<void()>;

// A navigation whose argument breaks its route's rule: the caller's mistake.
class RouteTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RouteSettings {
    QString name;
    std::any arguments;
};

// What a route resolves to: the screen and the values handed to it, in the
// order its constructor takes them.
struct RouteTarget {
    QString screen;
    std::vector<std::any> values;
    // The global key the screen registers under ("" for none).
    QString identityKey;
};

class RouteGenerator {
public:
    // Builds the page for a request; unlisted names give SplashScreen. Throws
    // RouteTypeError when the argument breaks the route's rule. "HomeScreen"
    // empties the process-wide cart lists first.
    static std::unique_ptr<QWidget> generateRoute(const RouteSettings &settings);

    // The argument rules alone: which screen, with which values.
    static RouteTarget resolve(const RouteSettings &settings);

    // Every route name of the table, in table order.
    static const QStringList &routeNames();

    // A screen builder; later screens register theirs here. A screen without
    // one opens the "not available in this version" page. An empty factory
    // takes a registration away.
    using ScreenFactory = std::function<std::unique_ptr<QWidget>(const RouteTarget &)>;
    static void registerScreen(const QString &screen, ScreenFactory factory);
    static bool hasScreen(const QString &screen);
};

// The root navigator: a stack of full-screen pages.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // Opens a page on top. Yields the value the page is closed with (none
    // when it is removed otherwise). Fails with RouteTypeError.
    QCoro::Task<std::any> pushNamed(QString name, std::any arguments = {});
    // Opens a page built by the caller (a screen handed an object, not a
    // route argument) and yields the value it is closed with, as pushNamed.
    QCoro::Task<std::any> push(std::unique_ptr<QWidget> page);
    // Opens a page in place of the top one.
    void pushReplacementNamed(const QString &name, std::any arguments = {});
    // Opens a page and removes every page below it.
    void pushNamedAndRemoveAll(const QString &name, std::any arguments = {});
    // Closes the top page with a value for its opener.
    void pop(std::any result = {});

    int depth() const { return int(m_pages.size()); }
    QWidget *topPage() const;

    // The process-wide root navigator (MyApp.navigatorKey); null while no root exists.
    static Navigator *root();
    static void setRoot(Navigator *navigator);

signals:
    void pageClosed();

private:
    struct Entry;
    void addPage(std::unique_ptr<QWidget> page, std::shared_ptr<Entry> entry);
    void removeTop(std::any result);

    std::vector<std::shared_ptr<Entry>> m_pages;
};
