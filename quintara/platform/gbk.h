// Conversion between Unicode text and the program's 8-bit code page 936
// (GBK), in which every file and settings value is stored.
#pragma once

#include <QByteArray>
#include <QString>

namespace plat {

// Returns the GBK bytes of text. Characters GBK cannot hold become '?'.
QByteArray toGbk(const QString& text);

// Returns the text of GBK bytes. Invalid sequences become U+FFFD.
QString fromGbk(const QByteArray& bytes);

}  // namespace plat
