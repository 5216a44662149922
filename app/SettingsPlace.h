#pragma once

#include <memory>
#include <string>

#include "ui/SettingsStore.h"

namespace zandrel {

/// Where one run of the program reads its settings file and where it writes it back.
struct SettingsPlace {
    std::string readFrom;
    std::string writeTo;
    bool operator==(const SettingsPlace&) const = default;
};

/// The settings file of an executable: its path with the extension replaced by ".ini", or
/// ".ini" appended when it has none.
std::string SettingsFileName(const std::string& executablePath);

/// The user's own settings file: "zandrel/zandrel.ini" in `xdgConfigHome`, or in `home`/.config
/// when that is null, empty or not an absolute path. Empty when neither gives an absolute folder.
/// The arguments are the values of XDG_CONFIG_HOME and HOME, null when not set.
std::string UserSettingsFileName(const char* xdgConfigHome, const char* home);

/// Whether a new file can be made in the folder that holds `file`.
bool FolderOfFileIsWritable(const std::string& file);

/// The file beside the executable, `besideExecutable`, while its folder can be written. Otherwise
/// the user's file `userFile`: written there, and read from there once it exists; before that the
/// file beside the executable is read, so settings that came with the program carry over. With
/// no user's file either, the file beside the executable stays, and writing it fails visibly.
SettingsPlace ChooseSettingsPlace(const std::string& besideExecutable, bool folderWritable,
                                  const std::string& userFile);

/// The place of the settings of the program at `executablePath`, by its folder and the
/// environment.
SettingsPlace SettingsPlaceOf(const std::string& executablePath);

/// The settings file at `place`. Writing it first makes the folder it goes to when that is
/// missing (the user's settings folder at the first run).
std::unique_ptr<SettingsStore> OpenSettings(const SettingsPlace& place);

}  // namespace zandrel
