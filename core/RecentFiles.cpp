/*
 * Keeps distinct paths latest first, at most kMaxFiles: remember moves one path to the front, and
 * assign reloads a saved list.
 */
#include "core/RecentFiles.h"

#include <algorithm>

namespace zandrel {

void RecentFiles::remember(const std::string& path) {
    // Erasing first keeps each path in the list once.
    std::erase(paths_, path);
    paths_.insert(paths_.begin(), path);
    if (paths_.size() > kMaxFiles) paths_.resize(kMaxFiles);
}

void RecentFiles::assign(const std::vector<std::string>& paths) {
    paths_.clear();
    for (const std::string& path : paths) {
        if (path.empty() || std::find(paths_.begin(), paths_.end(), path) != paths_.end()) continue;
        if (paths_.size() == kMaxFiles) break;
        paths_.push_back(path);
    }
}

}  // namespace zandrel
