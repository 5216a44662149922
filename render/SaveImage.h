#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/Layout.h"
#include "core/Progress.h"
#include "render/RowSource.h"

namespace zandrel {

/// Writes the picture of `rows` to `path` in the format its extension selects (see
/// ImageFormatOf). Nothing is created when the format is unknown or cannot hold the picture.
/// The file is written under a temporary name beside the target and takes the target's place
/// only when complete, so a failure leaves any earlier file as it was. Throws Error with the
/// reason: "Cannot create file "<full path>". <system reason>" when the file cannot be created.
void SaveImage(const std::string& path, RowSource& rows);

/// "Save image": writes the whole bit map of `cells` laid out by `layout` to `path`, drawing it in
/// stripes, so pictures beyond the raster memory cap are saved too. Throws DivisionByZero for a
/// BitsPerRow or BitsPerOutput of 0, and Error as SaveImage.
void SaveBitmapImage(const Layout& layout, std::span<const uint8_t> cells, const std::string& path);

/// SaveBitmapImage, telling `progress` (none: nobody) of every row written. False when the user
/// stopped it there: then the earlier file at `path`, if any, is left as it was.
bool SaveBitmapImage(const Layout& layout, std::span<const uint8_t> cells, const std::string& path,
                     Progress* progress);

}  // namespace zandrel
