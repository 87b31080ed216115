// The auto-read switch kept in "AppInfo/MainInfo.ini", section "MainInfo",
// key "MainFrameInfo", as a one-byte profile struct (0000 off, 0101 on).
#pragma once

#include <QString>

// The settings file of the main frame: plat::AppInfoPath("MainInfo.ini").
QString MainInfoFile();

// Returns the stored switch: 1 for a stored byte 1; 0 for a missing or
// damaged value and for any other byte.
int ReadStoredAutoRead(const QString& file);

// Stores the switch (any non-zero value as 1). Returns false when the file
// cannot be written, e.g. because its folder does not exist (the folder is
// never created).
bool WriteStoredAutoRead(const QString& file, int autoRead);
