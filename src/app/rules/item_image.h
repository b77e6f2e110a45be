#pragma once
// Where the item pictures live: the folder "ItemImg" of the
// application-support folder, one file per picture, named by the last part
// of the picture's address. The picture download writes these files and the
// billing screen's item tiles read them, both by this one rule.

#include <QString>

namespace itemimage {

// <application-support folder>/ItemImg
QString folder();
// The file name of a picture address: the text after its last "/" (the
// whole address without one), with path separators, control characters and
// the characters no file system takes replaced by "_". "" when nothing
// usable remains (empty, ".", "..", or longer than a file name may be).
QString fileName(const QString &address);
// folder() + "/" + fileName(address); "" when the address gives no name.
QString filePath(const QString &address);

} // namespace itemimage
