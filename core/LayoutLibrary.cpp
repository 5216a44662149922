/*
 * Finds layout scripts on disk: LayoutLibraryFolders builds the search list from the environment
 * and the program's location, FindLayoutScript resolves one name against it, and ListLayoutLibrary
 * lists it. Filesystem calls use the error_code overloads, so a missing or unreadable folder or
 * file counts as absent instead of throwing.
 */
#include "core/LayoutLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zandrel {

namespace fs = std::filesystem;

namespace {

// An error, such as a path that cannot be examined, gives false, so such a path counts as no file.
bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::string userLibraryFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME is used; a relative or empty one falls back to HOME.
    if (dataHome != nullptr && dataHome[0] == '/')
        return (fs::path(dataHome) / "zandrel" / "layouts").string();
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return (fs::path(home) / ".local" / "share" / "zandrel" / "layouts").string();
    // Empty when neither variable helps; LayoutLibraryFolders then leaves the user folder out.
    return {};
}

}  // namespace

std::vector<std::string> LayoutLibraryFolders(const std::string& executablePath) {
    std::vector<std::string> folders;
    if (std::string user = userLibraryFolder(); !user.empty()) folders.push_back(std::move(user));
    if (!executablePath.empty()) {
        // For /usr/bin/zandrel, programFolder is /usr/bin and the folder pushed is
        // /usr/share/zandrel/layouts.
        const fs::path programFolder = fs::path(executablePath).parent_path();
        folders.push_back((programFolder.parent_path() / "share" / "zandrel" / "layouts").string());
    }
    return folders;
}

std::string RunningExecutablePath() {
    std::error_code error;
    const fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::optional<std::string> FindLayoutScript(const std::string& name,
                                            const std::vector<std::string>& folders) {
    // A name that is already an existing file, relative to the working directory or absolute, is
    // taken before any library search.
    if (isRegularFile(name)) return name;
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    for (const std::string& folder : folders) {
        for (const std::string& file : {name, name + ".lua"}) {
            const fs::path candidate = fs::path(folder) / file;
            if (isRegularFile(candidate)) return candidate.string();
        }
    }
    return std::nullopt;
}

std::vector<LibraryScript> ListLayoutLibrary(const std::vector<std::string>& folders) {
    std::vector<LibraryScript> scripts;
    for (const std::string& folder : folders) {
        std::vector<LibraryScript> found;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const fs::path& path = it->path();
            if (path.extension() != ".lua" || !isRegularFile(path)) continue;
            const std::string name = path.stem().string();
            // Names are checked only against earlier folders, so the first folder holding a name
            // keeps it.
            const bool shadowed = std::any_of(scripts.begin(), scripts.end(),
                                              [&](const LibraryScript& s) { return s.name == name; });
            if (!shadowed) found.push_back({name, path.string()});
        }
        scripts.insert(scripts.end(), found.begin(), found.end());
    }
    // Directory iteration gives no order of its own, so the list is sorted by name.
    std::sort(scripts.begin(), scripts.end(),
              [](const LibraryScript& a, const LibraryScript& b) { return a.name < b.name; });
    return scripts;
}

}  // namespace zandrel
