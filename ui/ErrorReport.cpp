/*
 * Passes each reported error to one process-wide reporter, held in a function-local static, which
 * SetErrorReporter swaps out and returns. With no reporter installed, the message is given a full
 * stop where one belongs and written to standard error. Unknown errors carry an empty message.
 */
#include "ui/ErrorReport.h"

#include <cstdio>
#include <utility>

#include "core/ErrorText.h"

namespace zandrel {

namespace {

ErrorReporter& installedReporter() {
    static ErrorReporter reporter;
    return reporter;
}

void deliver(std::string_view message) {
    const ErrorReporter& reporter = installedReporter();
    if (reporter) {
        reporter(message);
        return;
    }
    const std::string text = ErrorReportText(message);
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

std::string ErrorReportText(std::string_view message) { return WithFullStop(message); }

ErrorReporter SetErrorReporter(ErrorReporter reporter) {
    return std::exchange(installedReporter(), std::move(reporter));
}

void ReportError(const std::exception& error) { deliver(error.what()); }

void ReportUnknownError() { deliver({}); }

}  // namespace zandrel
