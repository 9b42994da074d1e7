// The collector's settings from the environment (see the header).
#include "vm/GCEnvironment.h"

#include <cerrno>
#include <cstdlib>

#include "vm/GCTesting.h"

void GCEnvironment_Read()
{
    const char* text = std::getenv("FARVANE_GC_TICK_BUDGET_US");
    if (text == nullptr || text[0] == '\0')
        return;
    char* end = nullptr;
    errno = 0;
    const long long budget = std::strtoll(text, &end, 10);
    if (errno == 0 && *end == '\0' && budget >= 0)
        GC_SetTickBudget(budget);
}
