// The photo fit a project keeps, read from any bytes after the cells: a fit that reads is written
// and read back the same, to the bit of every number.

#include <cstring>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "core/photo/PhotoFitSection.h"

using namespace zandrel;

namespace {

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// True when both are empty, or both hold the same size and a gap with the same bits.
bool sameGroups(const std::optional<photo::GroupSpacing>& a, const std::optional<photo::GroupSpacing>& b) {
    return a.has_value() == b.has_value() && (!a || (a->size == b->size && same(a->gap, b->gap)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const photo::PhotoFitRead read = photo::ReadPhotoFitSection(bytes, "/projects/rom.bit");
    // A read gives a fit, an unreadable mark, or neither, but never both.
    FUZZ_CHECK(!(read.fit && read.unreadable));
    // Bytes that give no fit end the case.
    if (!read.fit) return 0;
    const photo::PhotoFitRecord& fit = *read.fit;
    FUZZ_CHECK(fit.shape.cols >= 2 && fit.shape.rows >= 2);

    // The section written from the fit, under the same path, must read back to a fit.
    const photo::PhotoFitRead again =
        photo::ReadPhotoFitSection(photo::PhotoFitSection(fit, "/projects/rom.bit"), "/projects/rom.bit");
    FUZZ_CHECK(again.fit);
    const photo::PhotoFitRecord& back = *again.fit;
    FUZZ_CHECK(back.photoPath == fit.photoPath);
    FUZZ_CHECK(back.shape.cols == fit.shape.cols && back.shape.rows == fit.shape.rows);
    FUZZ_CHECK(sameGroups(back.shape.colGroups, fit.shape.colGroups));
    FUZZ_CHECK(sameGroups(back.shape.rowGroups, fit.shape.rowGroups));
    // Each of the four corners must keep both coordinates bit for bit.
    for (size_t i = 0; i < 4; ++i)
        FUZZ_CHECK(same(back.corners[i].x, fit.corners[i].x) && same(back.corners[i].y, fit.corners[i].y));
    FUZZ_CHECK(back.channel == fit.channel);
    // The radius must be absent in both or present in both with the same bits.
    FUZZ_CHECK(back.sampleRadius.has_value() == fit.sampleRadius.has_value() &&
               (!fit.sampleRadius || same(*back.sampleRadius, *fit.sampleRadius)));
    FUZZ_CHECK(same(back.threshold, fit.threshold) && same(back.ambiguity, fit.ambiguity));
    FUZZ_CHECK(back.darkIsOne == fit.darkIsOne && back.thresholdChosen == fit.thresholdChosen &&
               back.ambiguityChosen == fit.ambiguityChosen);
    return 0;
}
