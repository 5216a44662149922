#include <QApplication>
#include <iostream>
#include <string>
#include <vector>

#include "app/AppStartup.h"
#include "app/StartupArguments.h"

namespace {

std::vector<std::string> argumentsAfterName(int argc, char** argv) {
    if (argc < 1) return {};
    return {argv + 1, argv + argc};
}

}  // namespace

int main(int argc, char** argv) {
    using zandrel::StartupRequest;
    // --version and --help need no display, so they are answered before Qt starts. Qt's own
    // options (-platform, -style, ...) are known only once QApplication has taken them out.
    const StartupRequest early = zandrel::ParseStartupArguments(argumentsAfterName(argc, argv));
    if (early.action == StartupRequest::Action::PrintVersion ||
        early.action == StartupRequest::Action::PrintHelp)
        return zandrel::AnswerWithoutWindow(early, std::cout, std::cerr).value_or(0);

    QApplication application(argc, argv);
    const StartupRequest request = zandrel::ParseStartupArguments(argumentsAfterName(argc, argv));
    if (const std::optional<int> status = zandrel::AnswerWithoutWindow(request, std::cout, std::cerr))
        return *status;
    return zandrel::RunZandrel(application, request.file);
}
