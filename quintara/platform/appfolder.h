// Where the program keeps its settings files: an "AppInfo" folder.
//
// The folder beside the executable is used when it exists and the program
// may write it (a build tree, a portable copy that ships its AppInfo/).
// Otherwise, as for a copy installed under /usr, the settings go to the
// user's configuration folder, $XDG_CONFIG_HOME/quintara/AppInfo/ (with
// $HOME/.config when XDG_CONFIG_HOME is unset or not an absolute path),
// which is created on first use. Every settings file takes the same road
// through AppInfoPath().
#pragma once

#include <QString>

namespace plat {

// Returns the folder of the running executable, ending in '/' (or the
// folder set by SetAppFolderForTesting).
QString AppFolder();

// The settings folder, ending in '/': the test folder's "AppInfo/" as it
// is while SetAppFolderForTesting is in force, else
// ChooseAppInfoFolder(AppFolder()).
QString AppInfoFolder();

// Returns AppInfoFolder() + fileName.
QString AppInfoPath(const QString& fileName);

// The rule for an executable folder exeFolder (ending in '/' or not):
// exeFolder + "AppInfo/" when IsWritableFolder says so of it, else
// UserAppInfoFolder(), created with its parents when missing (a folder that
// cannot be created is still returned: writes there then fail quietly, as
// in a missing AppInfo/).
QString ChooseAppInfoFolder(const QString& exeFolder);

// $XDG_CONFIG_HOME/quintara/AppInfo/, or $HOME/.config/quintara/AppInfo/
// when XDG_CONFIG_HOME is unset, empty or relative. Empty when neither
// gives an absolute folder.
QString UserAppInfoFolder();

// True when path is an existing folder this process may create files in.
// A folder without any write permission bit counts as read-only for root
// too, although root could write it.
bool IsWritableFolder(const QString& path);

// Makes AppFolder() return folder (a '/' is appended when missing) so tests
// can point the program at a temporary folder; its AppInfo/ is then used as
// it is, without the rule above. An empty folder restores the executable's
// folder and the rule.
void SetAppFolderForTesting(const QString& folder);

}  // namespace plat
