/*
 * ParseOffset accepts decimal and the 0x, $ and trailing-h hexadecimal forms with outer spaces,
 * and refuses empty, negative, above INT32_MAX, bare-prefix, inner-space and unmarked hexadecimal
 * text.
 */
#include <gtest/gtest.h>

#include "core/OffsetText.h"

using namespace zandrel;

TEST(OffsetTextTest, DecimalAndHexadecimal) {
    struct Case {
        const char* text;
        std::optional<int32_t> offset;
    };
    const Case cases[] = {
        {"4096", 4096},
        {" 12 ", 12},
        {"0x1000", 0x1000},
        {"0XfF", 255},
        {"$1f", 31},
        {"1000h", 0x1000},
        {"0", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"1f", std::nullopt},
        {"-1", std::nullopt},
        {"0x", std::nullopt},
        {"12 3", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseOffset(c.text), c.offset) << c.text;
}
