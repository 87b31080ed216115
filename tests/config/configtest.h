// Helpers of the configuration window tests: the main frame fixture of the
// program tests (simulated controller, temporary application folder, spies)
// and readers of the simulator's transfer log.
#pragma once

#include <vector>

#include <QByteArray>
#include <QFile>

#include "../frame/frametest.h"
#include "../support/filebytes.h"

// The OUT packets in the simulator's log whose first byte is code, in order.
inline std::vector<QByteArray> OutPackets(uint8_t code)
{
    std::vector<QByteArray> packets;
    ZorvSimTransfer t;
    for (size_t i = 0; zorvsim_log_get(i, &t); ++i) {
        if (t.endpoint == 0x02 && t.length > 0 && t.bytes[0] == code)
            packets.emplace_back(reinterpret_cast<const char*>(t.bytes), t.length);
    }
    return packets;
}

// Every OUT packet except the link watcher's dummy (0xFF) and the status
// reads (0x58).
inline std::vector<QByteArray> CommandPackets()
{
    std::vector<QByteArray> packets;
    ZorvSimTransfer t;
    for (size_t i = 0; zorvsim_log_get(i, &t); ++i) {
        if (t.endpoint == 0x02 && t.length > 0 && t.bytes[0] != 0xFF && t.bytes[0] != 0x58)
            packets.emplace_back(reinterpret_cast<const char*>(t.bytes), t.length);
    }
    return packets;
}

inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

inline QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

inline bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(data) == data.size();
}
