#pragma once

class QLabel;
class QString;
class QWidget;

namespace trevko {

// A label that shows its text as it is (names and figures come from the
// server, so no rich text), named `name` for the tests.
QLabel *plainLabel(const QString &text, const char *name, QWidget *parent);

// The text for a button, tool button, check box or tab, which take a single
// "&" for a shortcut mark ("Create & continue" would show "Create _continue"):
// each "&" doubled, so the text shows as it is.
QString literalText(const QString &text);

} // namespace trevko
