// Small helpers of the tests that compare files and packed records.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

// A field of a byte-packed record, copied: gtest binds what it compares to
// references, and a packed field may sit at an address its type cannot.
template <typename T>
T V(T value)
{
    return value;
}

// The file's bytes, or "<missing>" when it cannot be read (so that a missing
// file never compares equal to an empty one).
inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// Replaces the file's content with data.
inline void WriteAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}
