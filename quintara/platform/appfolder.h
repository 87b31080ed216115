// Where the program finds its settings: every settings file lives in the
// "AppInfo" folder beside the executable. The program never creates it.
#pragma once

#include <QString>

namespace plat {

// Returns the folder of the running executable, ending in '/'.
QString AppFolder();

// Returns AppFolder() + "AppInfo/" + fileName.
QString AppInfoPath(const QString& fileName);

// Makes AppFolder() return folder (a '/' is appended when missing) so tests
// can point the program at a temporary folder. An empty folder restores the
// executable's folder.
void SetAppFolderForTesting(const QString& folder);

}  // namespace plat
