#pragma once
// An item add whose answer was lost (or whose new record was not read) may
// have created the item. Its mark is kept with the other unanswered sends';
// before that item is added again, the server is read back by its code, and
// only the server's own "none" lets it be created. An item without a code
// cannot be read back: the cashier is asked instead.

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QString>

class QWidget;

namespace itemAdd {

using Json = nlohmann::ordered_json;

// The mark's key: by the code, else by the name.
QString key(const QString &code, const QString &name = QString());

struct ReadBack {
    bool held = false;   // the server has an item under the code (`item`)
    bool absent = false; // the server answered that it has none
    Json item;
    QString reason; // why it could not be read
};
// What the server holds under a code.
QCoro::Task<ReadBack> readBack(QString code);

enum class Go { Add, Held, Stop };
struct Before {
    Go go = Go::Add;
    Json item;   // Held: the server's item
    QString say; // Stop: why, or empty when the cashier chose not to send
};
// Whether an add of this item may go: Add (also after the server's own
// "none", which clears the mark), Held (the earlier add created it; the mark
// is cleared) or Stop.
QCoro::Task<Before> beforeAdd(QWidget *context, QString code, QString name);

} // namespace itemAdd
