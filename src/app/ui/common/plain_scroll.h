#pragma once

class QScrollArea;
class QString;
class QWidget;

namespace trevko {

// A frameless vertical scroll area that lets its parent's background show
// through, sized to the width it is given; named `name` for the tests.
QScrollArea *plainScroll(QWidget *parent, const QString &name);

} // namespace trevko
