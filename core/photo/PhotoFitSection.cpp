#include "core/photo/PhotoFitSection.h"

#include <cstdio>
#include <filesystem>

namespace zandrel::photo {

namespace {

std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string escaped(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '%') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string relativePath(const std::string& photo, const std::string& project) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::absolute(project, error).parent_path();
    const std::filesystem::path relative =
        std::filesystem::proximate(std::filesystem::absolute(photo, error), base, error);
    return error || relative.empty() ? photo : relative.string();
}

}  // namespace

std::string PhotoFitSection(const PhotoFitRecord& fit, const std::string& projectPath) {
    std::string section = "[PhotoFit]\n";
    section += "Photo = " + escaped(relativePath(fit.photoPath, projectPath)) + "\n";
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
    section += "Ambiguity = " + number(fit.ambiguity) + "\n\n";
    return section;
}

}  // namespace zandrel::photo
