/*
 * Checks that WithFullStop adds a full stop after text ending in a letter, digit, slash or
 * non-ASCII byte, and adds none to empty text or to text ending in '.', '!', ')' or '-'.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/ErrorText.h"

using namespace zandrel;

TEST(ErrorTextTest, FullStopAfterACharacterBeyondTheFullStop) {
    struct Case {
        std::string message;
        std::string shown;
    };
    for (const Case& c : {Case{"Division by zero", "Division by zero."}, Case{"Error 42", "Error 42."},
                          Case{"Done.", "Done."}, Case{"Stop!", "Stop!"}, Case{"(none)", "(none)"},
                          Case{"", ""}, Case{"a-", "a-"}, Case{"path/", "path/."}, Case{"\xE9", "\xE9."}}) {
        EXPECT_EQ(WithFullStop(c.message), c.shown) << c.message;
    }
}
