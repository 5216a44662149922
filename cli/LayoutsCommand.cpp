/*
 * Prints each layout-library script found from the running executable's folders as a tab-separated
 * name and path.
 */
#include <cstdio>

#include "cli/CliFailure.h"
#include "cli/Commands.h"
#include "core/LayoutLibrary.h"

namespace zandrel::cli {

int runLayouts() {
    for (const LibraryScript& script : ListLayoutLibrary(LayoutLibraryFolders(RunningExecutablePath())))
        std::printf("%s\t%s\n", script.name.c_str(), script.path.c_str());
    return kExitSuccess;
}

}  // namespace zandrel::cli
