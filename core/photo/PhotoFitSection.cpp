/*
 * Writes and reads the [PhotoFit] section of a project file. PhotoFitSection writes the keys in a
 * fixed order, one "Key = value" line each, and ends with an empty line. ReadPhotoFitSection
 * splits the trailer at newlines and at the first " = " of each line, hands each pair to take, and
 * stops at the first empty line. The photo path is stored relative to the project's folder where
 * possible and made absolute again on reading.
 */
#include "core/photo/PhotoFitSection.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <type_traits>

#include "core/Errors.h"
#include "core/PercentText.h"
#include "core/photo/PhotoPlane.h"

namespace zandrel::photo {

namespace {

constexpr std::string_view kSectionLine = "[PhotoFit]\n";

std::string number(double value) {
    char text[64];
    // Seventeen significant digits are enough for any double to read back as the same value, so
    // corners and thresholds reload exactly.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string relativePath(const std::string& photo, const std::string& project) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::absolute(project, error).parent_path();
    const std::filesystem::path relative =
        std::filesystem::proximate(std::filesystem::absolute(photo, error), base, error);
    // If any file system call reports an error, or the result is empty, the path is kept as given.
    return error || relative.empty() ? photo : relative.string();
}

template <typename Number>
std::optional<Number> numberOf(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "2 " or "1.5x" fail. from_chars takes no leading '+', so
    // "+2" fails too.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if constexpr (std::is_floating_point_v<Number>) {
        // from_chars accepts "inf" and "nan"; this check refuses them.
        if (!std::isfinite(value)) return std::nullopt;
    }
    return value;
}

std::string absolutePath(const std::string& photo, const std::string& project) {
    const std::filesystem::path path(photo);
    if (path.is_absolute()) return path.lexically_normal().string();
    std::error_code error;
    const std::filesystem::path base = std::filesystem::absolute(project, error).parent_path();
    return error ? photo : (base / path).lexically_normal().string();
}

/// Takes one "Key = value" line into `fit`; false when the value cannot be read. Keys of later
/// versions of the section are passed over.
bool take(PhotoFitRecord& fit, std::string_view key, std::string_view value, bool& hasPhoto,
          bool& hasCorners) {
    try {
        if (key == "Photo") {
            std::optional<std::string> path = PercentUnescaped(value);
            // No file system names a file with a NUL in its path.
            if (!path || path->empty() || path->find('\0') != std::string::npos) return false;
            fit.photoPath = std::move(*path);
            hasPhoto = true;
        } else if (key == "Cols" || key == "Rows") {
            const std::optional<int64_t> count = numberOf<int64_t>(value);
            // Two is the least PhotoGrid accepts; no upper bound is checked here.
            if (!count || *count < 2) return false;
            (key == "Cols" ? fit.shape.cols : fit.shape.rows) = *count;
        } else if (key == "ColGroups") {
            fit.shape.colGroups = ParseGroupSpacing(std::string(value));
        } else if (key == "RowGroups") {
            fit.shape.rowGroups = ParseGroupSpacing(std::string(value));
        } else if (key == "Corners") {
            fit.corners = ParseCorners(std::string(value));
            hasCorners = true;
        } else if (key == "Channel") {
            // ParseChannel is called only so that an unknown name throws Error, which the catch
            // below turns into false; the text itself is what gets stored.
            ParseChannel(std::string(value));
            fit.channel = value;
        } else if (key == "SampleRadius") {
            fit.sampleRadius = numberOf<double>(value);
            // The negated test refuses zero and negative radii alike.
            if (!fit.sampleRadius || !(*fit.sampleRadius > 0)) return false;
        } else if (key == "Threshold") {
            const std::optional<double> threshold = numberOf<double>(value);
            if (!threshold) return false;
            fit.threshold = *threshold;
        } else if (key == "DarkIsOne" || key == "ThresholdChosen" || key == "AmbiguityChosen") {
            // Only the exact text "0" or "1" is taken; "true" or "01" make the section unreadable.
            if (value != "0" && value != "1") return false;
            (key == "DarkIsOne"         ? fit.darkIsOne
             : key == "ThresholdChosen" ? fit.thresholdChosen
                                        : fit.ambiguityChosen) = value == "1";
        } else if (key == "Ambiguity") {
            const std::optional<double> ambiguity = numberOf<double>(value);
            if (!ambiguity || *ambiguity < 0) return false;
            fit.ambiguity = *ambiguity;
        }
    } catch (const Error&) {
        return false;
    }
    // Unknown keys fall through to here and succeed. A key given twice keeps its last value.
    return true;
}

}  // namespace

std::string PhotoFitSection(const PhotoFitRecord& fit, const std::string& projectPath) {
    std::string section = "[PhotoFit]\n";
    section += "Photo = " + PercentEscaped(relativePath(fit.photoPath, projectPath)) + "\n";
    section += "Cols = " + std::to_string(fit.shape.cols) + "\n";
    section += "Rows = " + std::to_string(fit.shape.rows) + "\n";
    if (fit.shape.colGroups)
        section += "ColGroups = " + std::to_string(fit.shape.colGroups->size) + ":" +
                   number(fit.shape.colGroups->gap) + "\n";
    if (fit.shape.rowGroups)
        section += "RowGroups = " + std::to_string(fit.shape.rowGroups->size) + ":" +
                   number(fit.shape.rowGroups->gap) + "\n";
    section += "Corners = ";
    for (size_t i = 0; i < 4; ++i)
        section += (i ? ";" : "") + number(fit.corners[i].x) + "," + number(fit.corners[i].y);
    section += "\nChannel = " + fit.channel + "\n";
    if (fit.sampleRadius) section += "SampleRadius = " + number(*fit.sampleRadius) + "\n";
    section += "Threshold = " + number(fit.threshold) + "\n";
    section += std::string("DarkIsOne = ") + (fit.darkIsOne ? "1" : "0") + "\n";
    section += "Ambiguity = " + number(fit.ambiguity) + "\n";
    section += std::string("ThresholdChosen = ") + (fit.thresholdChosen ? "1" : "0") + "\n";
    // The second newline writes the empty line that ends the section for the reader.
    section += std::string("AmbiguityChosen = ") + (fit.ambiguityChosen ? "1" : "0") + "\n\n";
    return section;
}

PhotoFitRead ReadPhotoFitSection(std::string_view trailer, const std::string& projectPath) {
    // A trailer that starts any other way holds no fit section, so neither a fit nor `unreadable`
    // is returned.
    if (!trailer.starts_with(kSectionLine)) return {};
    const PhotoFitRead unreadable{std::nullopt, true};
    trailer.remove_prefix(kSectionLine.size());
    PhotoFitRecord fit;
    bool hasPhoto = false, hasCorners = false;
    while (!trailer.empty()) {
        const size_t end = trailer.find('\n');
        const std::string_view line = trailer.substr(0, end);
        // A last line with no newline is taken whole and empties the trailer.
        trailer.remove_prefix(end == std::string_view::npos ? trailer.size() : end + 1);
        // An empty line ends the section; any bytes after it are not looked at.
        if (line.empty()) break;
        // The key ends at the first " = ", so a value may itself contain " = ".
        const size_t separator = line.find(" = ");
        if (separator == std::string_view::npos) return unreadable;
        if (!take(fit, line.substr(0, separator), line.substr(separator + 3), hasPhoto, hasCorners))
            return unreadable;
    }
    // Photo and Corners have no default. Every other key falls back to PhotoFitRecord's default,
    // so a section without the Chosen keys reads both as true.
    if (!hasPhoto || !hasCorners) return unreadable;
    fit.photoPath = absolutePath(fit.photoPath, projectPath);
    return {std::move(fit), false};
}

}  // namespace zandrel::photo
