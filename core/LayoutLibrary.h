#pragma once

// The layout library: folders of layout scripts that the program and zandrel-cli find by name,
// without a path. The user's own folder comes first, so a script of the same name there takes
// the place of the one installed with the program.

#include <optional>
#include <string>
#include <vector>

namespace zandrel {

/// The library folders, in the order they are searched: $XDG_DATA_HOME/zandrel/layouts (or
/// ~/.local/share/zandrel/layouts), then share/zandrel/layouts beside the folder of the program
/// `executablePath` (<prefix>/bin/zandrel finds <prefix>/share/zandrel/layouts, as installed;
/// the build tree has the same shape).
std::vector<std::string> LayoutLibraryFolders(const std::string& executablePath);

/// The path of the running program, for LayoutLibraryFolders; empty when it cannot be read.
std::string RunningExecutablePath();

/// The script file `name` stands for: a file that exists as given; otherwise, for a bare name
/// (no "/"), the first of folder/name and folder/name.lua that exists in `folders`. None when
/// nothing fits.
std::optional<std::string> FindLayoutScript(const std::string& name, const std::vector<std::string>& folders);

/// A script of the library: its name (the file name without ".lua") and its path.
struct LibraryScript {
    std::string name;
    std::string path;
    bool operator==(const LibraryScript&) const = default;
};

/// Every *.lua file of `folders`, by name; where two folders hold the same name, the first folder's.
std::vector<LibraryScript> ListLayoutLibrary(const std::vector<std::string>& folders);

}  // namespace zandrel
