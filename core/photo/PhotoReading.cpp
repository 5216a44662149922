/*
 * Turns one sample per cell into bits. ClassifySamples takes a threshold (given, or Otsu's split
 * of the samples), averages the samples on each side of it, and derives an ambiguity band from
 * those means. It then gives each cell a value flag and, when its sample lies within the band, a
 * doubtful flag. ReadPhoto samples the grid first and hands the samples over.
 */
#include "core/photo/PhotoReading.h"

#include <algorithm>
#include <cmath>

#include "core/Document.h"
#include "core/Errors.h"
#include "core/photo/PhotoSampling.h"
#include "core/photo/PhotoThreshold.h"

namespace zandrel::photo {

PhotoReading ClassifySamples(std::vector<float> samples, const ReadSettings& settings) {
    PhotoReading reading;
    reading.samples = std::move(samples);
    const std::span<const float> s = reading.samples;
    // Checked even when a threshold is given, so a flat or empty photo fails the same way whatever
    // the settings.
    if (s.empty() || std::all_of(s.begin(), s.end(), [&](float v) { return v == s.front(); }))
        throw Error("The photo shows no contrast: every cell's sample is the same.");
    reading.threshold = settings.threshold ? *settings.threshold : OtsuThreshold(s).threshold;

    double darkSum = 0, brightSum = 0;
    int64_t darkCount = 0, brightCount = 0;
    for (const float v : s) {
        if (v > reading.threshold)
            brightSum += v, ++brightCount;
        else
            darkSum += v, ++darkCount;
    }
    if (darkCount > 0) reading.darkMean = darkSum / static_cast<double>(darkCount);
    if (brightCount > 0) reading.brightMean = brightSum / static_cast<double>(brightCount);
    if (settings.ambiguity)
        reading.ambiguity = *settings.ambiguity;
    else if (reading.darkMean && reading.brightMean)
        reading.ambiguity = 0.1 * std::fabs(*reading.brightMean - *reading.darkMean);
    else
        reading.ambiguity = 0.02;

    reading.cells.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const bool bright = s[i] > reading.threshold;
        const bool doubtful = std::fabs(static_cast<double>(s[i]) - reading.threshold) <= reading.ambiguity;
        // With darkIsOne false a bright cell reads as 1; with it true a dark one does.
        reading.cells[i] = static_cast<uint8_t>((bright != settings.darkIsOne ? CELL_VALUE : 0) |
                                                (doubtful ? CELL_SELECTED : 0));
        reading.doubtful += doubtful;
    }
    return reading;
}

PhotoReading ReadPhoto(const PhotoPlane& plane, const PhotoGrid& grid, const ReadSettings& settings) {
    return ClassifySamples(SampleGrid(plane, grid, settings.sampleRadius), settings);
}

}  // namespace zandrel::photo
