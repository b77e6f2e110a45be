#pragma once
// The program's optional modules. Code that needs a heavy library only one
// feature uses (CUPS, QtMultimedia, QtBluetooth, libusb) is built as
// libvelna_<name> beside libapp and loaded on that feature's first use, so
// the start does not load those libraries. A module installs what it
// provides into the interface its feature declares here in platform/, from
// a static initializer; without the module the feature acts as it does
// when its device or service is missing.

#include <QString>

namespace OptionalModule {

// Loads libvelna_<name> once, from the folder libapp itself was loaded
// from (so the program, tests and benches find the same files); later calls
// give the first answer. A module that cannot be loaded is logged once.
bool load(const char *name);

// The file load() opens for a module.
QString path(const char *name);

// Tests: modules are looked for in this folder instead ("" restores
// libapp's), each loaded anew. A module that does not load there leaves its
// feature as without the module, even when an earlier load installed it.
void setFolderForTests(const QString &folder);

} // namespace OptionalModule
