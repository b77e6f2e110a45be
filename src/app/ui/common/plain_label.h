#pragma once

class QLabel;
class QString;
class QWidget;

namespace trevko {

// A label that shows its text as it is (names and figures come from the
// server, so no rich text), named `name` for the tests.
QLabel *plainLabel(const QString &text, const char *name, QWidget *parent);

} // namespace trevko
