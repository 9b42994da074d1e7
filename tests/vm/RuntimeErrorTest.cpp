// Run-time error reports: the bounded message text and the last error.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vm/RuntimeError.h"

namespace {

TEST(RuntimeError, KeepsTheLastMessageAndCounts)
{
    int before = Error_Count();
    ReportError("value %d of %s", 3, "x");
    EXPECT_STREQ(Error_LastText(), "value 3 of x");
    EXPECT_EQ(Error_Count(), before + 1);
}

TEST(RuntimeError, LongMessagesAreCutAt1023Bytes)
{
    std::string longText(5000, 'e');
    ReportError("%s", longText.c_str());
    EXPECT_EQ(strlen(Error_LastText()), 1023u);
}

}  // namespace
