// The in-app purchase layer on local data: the catalogue from a list of
// maps, finding products and purchases, the store's submission rules and
// the status event of the pass.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ConsoleTestSupport.h"
#include "ds/DsContainers.h"
#include "ds/DsHelpers.h"
#include "ds/DsTables.h"
#include "instance/InstanceVariables.h"
#include "net/IAP.h"
#include "net/NetTestSupport.h"
#include "vm/ScriptValue.h"

namespace {

class IAPTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IAP_Reset();
        m_console = ReleaseConsole;
        ReleaseConsole = &m_capture;
    }
    void TearDown() override
    {
        ReleaseConsole = m_console;
        IAP_Reset();
        NetTest_Reset();
    }

    // A list of maps: an entry per map, -1 for an empty slot.
    static int32_t Catalogue(const std::vector<int32_t>& maps)
    {
        int32_t list = Ds_ListCreate();
        for (int32_t map : maps)
            Ds_ListAddInt64(list, map);
        return list;
    }

    CaptureConsole m_capture;
    tagIConsole* m_console = nullptr;
};

ScriptValue Text(const char* text)
{
    ScriptValue value;
    MakeStringValue(&value, text);
    return value;
}

ScriptValue Number(double number)
{
    ScriptValue value;
    value.kind = KIND_NUMBER;
    value.real = number;
    return value;
}

TEST_F(IAPTest, TheCatalogueReadsEachMapAndLeavesEmptySlots)
{
    int32_t gold = DsMap_CreateWithEntries(3, "id", 0.0, "gold", "price", 1.5, nullptr, "itemType", 0.0, "consumable");
    int32_t gem = DsMap_CreateWithEntries(3, "id", 0.0, "gem", "price", 0.0, "0.99 EUR", "type", 0.0, "durable");
    IAP_LoadProductsFromList(Catalogue({gold, -1, gem}));
    ASSERT_EQ(IAP_ProductCount(), 3);
    EXPECT_EQ(IAP_Product(1), nullptr);
    EXPECT_EQ(IAP_Product(0)->price, "1.50");
    EXPECT_EQ(IAP_Product(0)->type, "consumable");
    EXPECT_EQ(IAP_Product(2)->price, "0.99 EUR");
    EXPECT_EQ(IAP_Product(2)->type, "durable");
    EXPECT_FALSE(IAP_Product(2)->title.has_value());

    ScriptValue byId = Text("gem");
    EXPECT_EQ(IAP_FindProduct(&byId), 2);
    ReleaseValue(&byId);
    struct Case {
        double index;
        int32_t found;
    };
    for (const Case& c : {Case{0, 0}, Case{1, -1}, Case{2, 2}, Case{3, -1}, Case{-1, -1}}) {
        ScriptValue index = Number(c.index);
        EXPECT_EQ(IAP_FindProduct(&index), c.found) << c.index;
    }

    // A shorter list empties every slot but keeps the table's size.
    IAP_LoadProductsFromList(Catalogue({gem}));
    EXPECT_EQ(IAP_ProductCount(), 3);
    EXPECT_EQ(IAP_Product(0)->id, "gem");
    EXPECT_EQ(IAP_Product(2), nullptr);
}

TEST_F(IAPTest, ActivationIsAnsweredNotAvailableByTheNextPass)
{
    EXPECT_EQ(StoreState, IAP_STORE_NOT_ACTIVATED);
    IAP_Submit({IAP_REQUEST_RESTORE, {}, {}, 0});
    EXPECT_EQ(m_capture.text, "BILLING: Request ignored; Store is not available\n");
    IAP_Submit({IAP_REQUEST_ACTIVATE, {}, {}, 0});
    EXPECT_EQ(StoreState, IAP_STORE_ACTIVATING);
    // While activating, requests wait; the answer "not available" runs none
    // of them.
    m_capture.text.clear();
    IAP_Submit({IAP_REQUEST_ACTIVATE, {}, {}, 0});
    EXPECT_EQ(m_capture.text, "BILLING: Request deferred, store isn't available right now\n");
    IAP_ProcessEvents();
    EXPECT_EQ(StoreState, IAP_STORE_NOT_AVAILABLE);
    EXPECT_GE(IapDataMap, 0);
    EXPECT_TRUE(MapText(IapDataMap).empty());  // destroyed after its event
    // Activation may be asked again, and is answered again.
    IAP_Submit({IAP_REQUEST_ACTIVATE, {}, {}, 0});
    EXPECT_EQ(StoreState, IAP_STORE_ACTIVATING);
    IAP_ProcessEvents();
    EXPECT_EQ(StoreState, IAP_STORE_NOT_AVAILABLE);
}

TEST_F(IAPTest, APurchaseRecordFillsItsMapAndIsNotPurchasedUntilTheStoreSaysSo)
{
    int32_t slot = IAP_NewPurchaseSlot();
    IAP_Purchase(slot)->productId = "gold";
    int32_t map = DsMap_CreateWithEntries(1, "stale", 1.0, nullptr);
    IAP_Purchase(slot)->ToMap(map);
    std::map<std::string, std::string> expected = {{"product", "gold"}, {"order", ""},  {"receipt", ""},
                                                   {"payload", ""},     {"token", ""},  {"status", "-2"},
                                                   {"time", "0"},       {"response", "0"}};
    EXPECT_EQ(MapText(map), expected);
    EXPECT_EQ(IAP_FindPurchasedProduct("gold"), -1);
    IAP_Purchase(slot)->purchaseState = 0;
    EXPECT_EQ(IAP_FindPurchasedProduct("gold"), slot);
    EXPECT_EQ(IAP_FindPurchasedProduct("GOLD"), -1);
    EXPECT_EQ(IAP_NewPurchaseSlot(), slot + 1);
}

}  // namespace
