// The in-app purchase layer on local data: the catalogue from a list of
// maps, finding products and purchases, the store's submission rules and
// the status event of the pass.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <map>
#include <string>

#include "ConsoleTestSupport.h"
#include "ds/DsContainers.h"
#include "ds/DsHelpers.h"
#include "ds/DsMap.h"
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
    std::map<std::string, std::string> expected = {{"product", "gold"}, {"order", ""},    {"receipt", ""},
                                                   {"payload", ""},     {"token", ""},    {"status", "-2"},
                                                   {"time", "0"},       {"response", "0"}};
    EXPECT_EQ(MapText(map), expected);
    EXPECT_EQ(IAP_FindPurchasedProduct("gold"), -1);
    IAP_Purchase(slot)->purchaseState = 0;
    EXPECT_EQ(IAP_FindPurchasedProduct("gold"), slot);
    EXPECT_EQ(IAP_FindPurchasedProduct("GOLD"), -1);
    EXPECT_EQ(IAP_NewPurchaseSlot(), slot + 1);
}

TEST_F(IAPTest, AJsonCatalogueAppendsEveryProductAfterThoseThere)
{
    int32_t gold = DsMap_CreateWithEntries(1, "id", 0.0, "gold");
    IAP_LoadProductsFromList(Catalogue({gold}));
    IAP_LoadProductsFromJSON(R"({"gem": {"title": "Gem", "price": 2}, "ore": 5, "key": {"id": "door"}})");
    ASSERT_EQ(IAP_ProductCount(), 4);
    EXPECT_EQ(IAP_Product(0)->id, "gold");
    // The new products follow in the decoded map's order.
    std::map<std::string, const CIAPProduct*> added;
    for (int32_t i = 1; i < 4; ++i)
        added[IAP_Product(i)->id.value_or("?")] = IAP_Product(i);
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added["gem"]->title, "Gem");
    EXPECT_EQ(added["gem"]->price, "2.00");
    EXPECT_FALSE(added["ore"]->title.has_value());
    EXPECT_EQ(added.count("door"), 1u);
    // Text that is not an object loads nothing.
    for (const char* text : {"[1, 2]", "not json", "", "{"})
        IAP_LoadProductsFromJSON(text);
    EXPECT_EQ(IAP_ProductCount(), 4);
}

TEST_F(IAPTest, StoreAnswersVerifyProductsFillPurchasesAndConsumeThem)
{
    int32_t gold = DsMap_CreateWithEntries(1, "id", 0.0, "gold");
    IAP_LoadProductsFromList(Catalogue({gold}));
    IAP_PostJsonEvent(1, json_tokener_parse(R"({"PRODUCTID": "gold", "title": "Gold", "price": 3})"));
    IAP_PostJsonEvent(1, json_tokener_parse(R"({"productId": "silver", "price": "1 EUR"})"));
    IAP_PostJsonEvent(1, json_tokener_parse(R"({"title": "no id"})"));
    IAP_ProcessEvents();
    ASSERT_EQ(IAP_ProductCount(), 2);
    EXPECT_TRUE(IAP_Product(0)->verified);
    EXPECT_EQ(IAP_Product(0)->title, "Gold");
    EXPECT_FALSE(IAP_Product(0)->price.has_value());  // only string members are read
    EXPECT_EQ(IAP_Product(1)->id, "silver");
    EXPECT_EQ(IAP_Product(1)->price, "1 EUR");
    EXPECT_EQ(StoreState, IAP_STORE_AVAILABLE);

    // A purchase answer naming no slot finds a new one; a later answer with
    // its order id updates the same record.
    IAP_PostJsonEvent(2, json_tokener_parse(R"({"orderId": "o1", "productId": "gold", "purchaseState": 0,
                                                "purchaseToken": "t1", "purchaseTime": 12.7, "response": 7})"));
    IAP_PostJsonEvent(2, json_tokener_parse(R"({"orderId": "o1", "productId": "gold", "receipt": "r"})"));
    IAP_ProcessEvents();
    ASSERT_EQ(IAP_PurchaseCount(), 1);
    // Every field of the second answer replaces the first's.
    EXPECT_EQ(IAP_Purchase(0)->receipt, "r");
    EXPECT_FALSE(IAP_Purchase(0)->token.has_value());
    EXPECT_EQ(IAP_Purchase(0)->purchaseState, -2);
    IAP_PostJsonEvent(2, json_tokener_parse(R"({"orderId": "o2", "productId": "gold", "purchaseState": 0,
                                                "purchaseToken": "t2", "purchaseTime": 12.7})"));
    IAP_ProcessEvents();
    ASSERT_EQ(IAP_PurchaseCount(), 2);
    EXPECT_EQ(IAP_Purchase(1)->purchaseTime, 12);
    EXPECT_EQ(IAP_FindPurchasedProduct("gold"), 1);

    // Consumed with a token: that purchase goes, the other stays.
    m_capture.text.clear();
    IAP_PostJsonEvent(3, json_tokener_parse(R"({"productId": "gold", "token": "t2", "consumed": true})"));
    IAP_PostJsonEvent(3, json_tokener_parse(R"({"productId": "gold", "consumed": false})"));
    IAP_ProcessEvents();
    EXPECT_EQ(m_capture.text, "BILLING(R): Product gold has been consumed\nBILLING(R): Invalidating purchase 1\n");
    EXPECT_EQ(IAP_Purchase(1), nullptr);
    EXPECT_NE(IAP_Purchase(0), nullptr);
    // Answers left in the queue are released with it.
    IAP_PostJsonEvent(1, json_tokener_parse(R"({"productId": "x"})"));
}

}  // namespace
