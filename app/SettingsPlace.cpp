/*
 * Works out where the settings file is read and written, from the executable's path, whether its
 * folder can take new files, and the XDG_CONFIG_HOME and HOME variables. SettingsPlaceOf chains
 * these steps into ChooseSettingsPlace. OpenSettings then gives an IniFile that reads one path,
 * writes the other, and makes any missing folder before it writes.
 */
#include "app/SettingsPlace.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/IniFile.h"

namespace zandrel {

namespace {

namespace fs = std::filesystem;

bool isAbsoluteFolder(const char* folder) { return folder != nullptr && folder[0] == '/'; }

/// An IniFile whose folder may not exist yet.
class SettingsFileInNewFolder : public IniFile {
public:
    using IniFile::IniFile;

    void Flush() override {
        // A folder that cannot be made shows up as the write error of the file itself.
        std::error_code ignored;
        fs::create_directories(fs::path(path()).parent_path(), ignored);
        IniFile::Flush();
    }
};

}  // namespace

std::string SettingsFileName(const std::string& executablePath) {
    // The dot must come after the last '/', '\\' or ':', so "/opt/v1.2/zandrel" gives
    // "/opt/v1.2/zandrel.ini", while "zandrel.exe" gives "zandrel.ini".
    const size_t nameStart = executablePath.find_last_of("/\\:");
    const size_t dot = executablePath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (nameStart == std::string::npos || dot > nameStart);
    return (hasExtension ? executablePath.substr(0, dot) : executablePath) + ".ini";
}

std::string UserSettingsFileName(const char* xdgConfigHome, const char* home) {
    fs::path configHome;
    if (isAbsoluteFolder(xdgConfigHome))
        configHome = xdgConfigHome;
    else if (isAbsoluteFolder(home))
        configHome = fs::path(home) / ".config";
    else
        return "";
    return (configHome / "zandrel" / "zandrel.ini").string();
}

bool FolderOfFileIsWritable(const std::string& file) {
    fs::path folder = fs::path(file).parent_path();
    // A bare file name lies in the current folder. Making a file there needs both write and search
    // permission on the folder.
    if (folder.empty()) folder = ".";
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

SettingsPlace ChooseSettingsPlace(const std::string& besideExecutable, bool folderWritable,
                                  const std::string& userFile) {
    if (folderWritable || userFile.empty()) return {besideExecutable, besideExecutable};
    std::error_code ignored;
    // Reading stays beside the executable until the user's file exists. A failing existence check
    // counts as a missing file.
    return {fs::exists(userFile, ignored) ? userFile : besideExecutable, userFile};
}

SettingsPlace SettingsPlaceOf(const std::string& executablePath) {
    const std::string besideExecutable = SettingsFileName(executablePath);
    return ChooseSettingsPlace(besideExecutable, FolderOfFileIsWritable(besideExecutable),
                               UserSettingsFileName(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
}

std::unique_ptr<SettingsStore> OpenSettings(const SettingsPlace& place) {
    return std::make_unique<SettingsFileInNewFolder>(place.writeTo, place.readFrom);
}

}  // namespace zandrel
