/*
 * Writes and reads the section kept after a project's cells. ProjectScriptSection writes the
 * marker line, then "key = value" lines, an empty line, and the script text.
 * ReadProjectScriptSection parses those lines back and takes exactly Bytes bytes of text after the
 * empty line. It also reports where the section ends, so the caller can keep whatever follows.
 */
#include "core/ProjectScript.h"

#include <charconv>
#include <optional>

#include "core/PercentText.h"

namespace zandrel {

namespace {

constexpr std::string_view kSectionLine = "[LayoutScript]\n";

}  // namespace

std::string ProjectScriptSection(const LayoutScript& script) {
    std::string section(kSectionLine);
    // '=' is escaped in each name and value. This makes the first '=' after " = " in a Param line
    // the one between name and value, which the reader relies on.
    section += "File = " + PercentEscaped(script.fileName, "=") + "\n";
    for (const auto& [name, value] : script.params)
        section += "Param = " + PercentEscaped(name, "=") + "=" + PercentEscaped(value, "=") + "\n";
    // The text itself is written unescaped after the empty line, and Bytes gives its length, so it
    // may hold newlines or any other byte.
    section += "Bytes = " + std::to_string(script.text.size()) + "\n\n";
    section += script.text;
    return section;
}

ProjectScriptRead ReadProjectScriptSection(std::string_view section) {
    const std::string_view whole = section;
    // Bytes that do not begin with the marker give no script with `unreadable` false, so the
    // caller keeps them as they are.
    if (!section.starts_with(kSectionLine)) return {};
    const ProjectScriptRead unreadable{nullptr, true};
    section.remove_prefix(kSectionLine.size());

    LayoutScript script;
    std::optional<size_t> bytes;
    for (;;) {
        const size_t end = section.find('\n');
        // A header with no newline left cannot have reached its closing empty line, so the section
        // is unreadable.
        if (end == std::string_view::npos) return unreadable;
        const std::string_view line = section.substr(0, end);
        section.remove_prefix(end + 1);
        if (line.empty()) break;
        const size_t separator = line.find(" = ");
        if (separator == std::string_view::npos) return unreadable;
        const std::string_view key = line.substr(0, separator);
        const std::string_view value = line.substr(separator + 3);
        if (key == "File") {
            std::optional<std::string> name = PercentUnescaped(value);
            if (!name) return unreadable;
            script.fileName = std::move(*name);
        } else if (key == "Param") {
            const size_t equals = value.find('=');
            if (equals == std::string_view::npos) return unreadable;
            std::optional<std::string> name = PercentUnescaped(value.substr(0, equals));
            std::optional<std::string> text = PercentUnescaped(value.substr(equals + 1));
            if (!name || !text) return unreadable;
            script.params.emplace_back(std::move(*name), std::move(*text));
        } else if (key == "Bytes") {
            size_t count = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
            // The whole value must be digits: "12x", "" and a number too large for size_t all
            // fail.
            if (error != std::errc() || end != value.data() + value.size()) return unreadable;
            bytes = count;
        }
        // Other keys belong to later versions of the section and are passed over.
    }
    // If Bytes appears more than once, the last value counts. The text must fit in what is left
    // after the header.
    if (!bytes || *bytes > section.size()) return unreadable;
    script.text.assign(section.substr(0, *bytes));
    // This is the offset in the whole input just past the text. For example, a 40-byte header and
    // 1234 bytes of text give 1274, and the caller keeps the bytes from there on.
    const size_t end = whole.size() - section.size() + *bytes;
    return {std::make_shared<const LayoutScript>(std::move(script)), false, end};
}

}  // namespace zandrel
