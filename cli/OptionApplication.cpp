/*
 * Lays the command line's export overrides over the options the input brought. The two reverse
 * flags can only switch on; the endian mode and bit order replace the input's values only when
 * they were given.
 */
#include "cli/OptionApplication.h"

#include "core/OutputBitOrder.h"

namespace zandrel::cli {

ExportOptions WithExportOverrides(ExportOptions options, const ExportOverrides& overrides) {
    if (overrides.reverseOutputs) options.ReverseOutputs = 1;
    if (overrides.reverseWithinOutCol) options.ReverseWithinOutCol = 1;
    if (overrides.endianMode) options.EndianMode = *overrides.endianMode;
    if (overrides.bitOrder) OutputBitOrderStrToArray(*overrides.bitOrder, options.OutputBitOrder);
    return options;
}

}  // namespace zandrel::cli
