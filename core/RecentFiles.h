#pragma once

#include <string>
#include <vector>

namespace zandrel {

/// The files opened last, the latest first, each once.
class RecentFiles {
public:
    static constexpr size_t kMaxFiles = 8;

    const std::vector<std::string>& paths() const { return paths_; }

    /// Puts `path` first; an earlier mention of it goes, and the list keeps kMaxFiles paths.
    void remember(const std::string& path);

    /// Replaces the list by `paths` in their order, leaving out empty and repeated ones and any
    /// beyond kMaxFiles.
    void assign(const std::vector<std::string>& paths);

private:
    std::vector<std::string> paths_;
};

}  // namespace zandrel
