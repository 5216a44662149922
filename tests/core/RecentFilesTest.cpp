/*
 * Checks the recent-paths list: the latest path comes first, a repeated path moves to the front
 * instead of being added twice, at most eight paths are kept, and assign drops empty and repeated
 * paths.
 */
#include <gtest/gtest.h>

#include "core/RecentFiles.h"

using namespace zandrel;

TEST(RecentFilesTest, LatestFirstEachOnceAtMostEight) {
    RecentFiles recent;
    for (int i = 0; i < 10; ++i) recent.remember("f" + std::to_string(i));
    EXPECT_EQ(recent.paths(), (std::vector<std::string>{"f9", "f8", "f7", "f6", "f5", "f4", "f3", "f2"}));
    // f5 is already in the list, so it moves ahead of f9 and the count stays at eight.
    recent.remember("f5");
    EXPECT_EQ(recent.paths(), (std::vector<std::string>{"f5", "f9", "f8", "f7", "f6", "f4", "f3", "f2"}));
}

TEST(RecentFilesTest, AssignLeavesOutEmptyRepeatedAndSurplusPaths) {
    RecentFiles recent;
    recent.assign({"a", "", "b", "a", "c", "d", "e", "f", "g", "h", "i"});
    EXPECT_EQ(recent.paths(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
}
