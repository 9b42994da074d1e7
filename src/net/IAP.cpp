// The in-app purchase layer (see IAP.h).
#include "net/IAP.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "debug/Console.h"
#include "ds/DsContainers.h"
#include "ds/DsHelpers.h"
#include "ds/DsTables.h"
#include "instance/FramePasses.h"
#include "instance/InstanceVariables.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

int32_t StoreState = IAP_STORE_NOT_ACTIVATED;

namespace {

// A store event: the type and, for an activation answer, its status.
struct IAPEvent {
    int32_t type;
    int32_t status;
};

std::vector<std::unique_ptr<CIAPProduct>> Products;
std::vector<std::unique_ptr<CIAPPurchase>> Purchases;
std::deque<IAPRequest> Deferred;
std::deque<IAPEvent> Events;
std::mutex EventLock;  // "comsiapevents"

bool IsNumberKind(const ScriptValue* value)
{
    uint32_t kind = value->Kind();
    return kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64 || kind == KIND_BOOL;
}

// The value of a string key in a map (under DsMutex); null when absent.
const ScriptValue* Field(CDS_Map* map, const char* key)
{
    ScriptValue name;
    MakeStringValue(&name, key);
    CDS_MapEntry* entry = map->Find(&name);
    ReleaseValue(&name);
    return entry != nullptr ? &entry->value : nullptr;
}

IAPText TextField(CDS_Map* map, const char* key)
{
    const ScriptValue* value = Field(map, key);
    if (value == nullptr || value->Kind() != KIND_STRING)
        return std::nullopt;
    const char* text = StringValueText(value);
    return std::string(text != nullptr ? text : "");
}

void AddText(CDS_Map* map, const char* key, const IAPText& text)
{
    map->AddStringKey(key, 0, text ? text->c_str() : "");
}

void AddNumber(CDS_Map* map, const char* key, double number)
{
    map->AddStringKey(key, number, nullptr);
}

// The store is ready again: the oldest deferred request runs.
void StoreReady()
{
    StoreState = IAP_STORE_AVAILABLE;
    if (Deferred.empty())
        return;
    IAPRequest request = Deferred.front();
    Deferred.pop_front();
    ReleaseConsole->Output("BILLING: Executing deferred request=%d\n", request.type);
    IAP_DispatchRequest(request);
}

void HandleEvent(const IAPEvent& event)
{
    switch (event.type) {
    case 0:
        if (event.status != 0)
            StoreState = IAP_STORE_NOT_AVAILABLE;
        else
            StoreReady();
        break;
    case 4:
        StoreReady();
        break;
    default:
        // Product, purchase and consume answers carry a store's parsed
        // answer; no store here sends them.
        break;
    }
}

}  // namespace

void CIAPProduct::ToMap(int32_t mapId) const
{
    DsMutexGuard lock;
    CDS_Map* map = DsMap_GetById(mapId);
    if (map == nullptr)
        return;
    map->Clear();
    AddText(map, "id", id);
    if (title)
        AddText(map, "title", title);
    if (description)
        AddText(map, "description", description);
    if (price)
        AddText(map, "price", price);
    if (type)
        AddText(map, "type", type);
    AddNumber(map, "verified", verified ? 1 : 0);
}

void CIAPProduct::FromMap(int32_t mapId)
{
    DsMutexGuard lock;
    CDS_Map* map = DsMap_GetById(mapId);
    if (map == nullptr)
        return;
    if (IAPText text = TextField(map, "id"))
        id = text;
    if (IAPText text = TextField(map, "title"))
        title = text;
    if (IAPText text = TextField(map, "description"))
        description = text;
    if (IAPText text = TextField(map, "price")) {
        price = text;
    } else if (const ScriptValue* number = Field(map, "price"); number != nullptr && IsNumberKind(number)) {
        char written[64];
        snprintf(written, sizeof written, "%.2f", ValueToReal(number));
        price = written;
    }
    if (IAPText text = TextField(map, "type"))
        type = text;
    else if (IAPText itemType = TextField(map, "itemType"))
        type = itemType;
}

void CIAPPurchase::ToMap(int32_t mapId) const
{
    DsMutexGuard lock;
    CDS_Map* map = DsMap_GetById(mapId);
    if (map == nullptr)
        return;
    map->Clear();
    AddText(map, "product", productId);
    AddText(map, "order", orderId);
    AddText(map, "receipt", receipt);
    AddText(map, "payload", payload);
    AddText(map, "token", token);
    AddNumber(map, "status", purchaseState);
    AddNumber(map, "time", purchaseTime);
    AddNumber(map, "response", response);
}

void IAP_Submit(const IAPRequest& request)
{
    switch (StoreState) {
    case IAP_STORE_NOT_ACTIVATED:
    case IAP_STORE_NOT_AVAILABLE:
        if (request.type == IAP_REQUEST_ACTIVATE)
            IAP_DispatchRequest(request);
        else
            ReleaseConsole->Output("BILLING: Request ignored; Store is not available\n");
        break;
    case IAP_STORE_ACTIVATING:
    case IAP_STORE_BUSY:
        ReleaseConsole->Output("BILLING: Request deferred, store isn't available right now\n");
        Deferred.push_back(request);
        break;
    case IAP_STORE_AVAILABLE:
        if (request.type == IAP_REQUEST_ACTIVATE)
            ReleaseConsole->Output("BILLING: Activate request ignored; Store has already loaded\n");
        else
            IAP_DispatchRequest(request);
        break;
    default:
        // Restoring: requests are dropped until the restore ends.
        break;
    }
}

void IAP_DispatchRequest(const IAPRequest& request)
{
    DsMutexGuard lock;
    switch (request.type) {
    case IAP_REQUEST_ACTIVATE:
        StoreState = IAP_STORE_ACTIVATING;
        // The store that is not there answers at once.
        IAP_PostStatus(-1);
        break;
    case IAP_REQUEST_PURCHASE:
    case IAP_REQUEST_CONSUME:
    case IAP_REQUEST_PRODUCT:
        StoreState = IAP_STORE_BUSY;
        break;
    case IAP_REQUEST_RESTORE:
        StoreState = IAP_STORE_RESTORING;
        break;
    default:
        StoreState = IAP_STORE_AVAILABLE;
        break;
    }
}

void IAP_PostStatus(int32_t status)
{
    std::lock_guard<std::mutex> hold(EventLock);
    Events.push_back({0, status});
}

void IAP_ProcessEvents()
{
    DsMutexGuard dsLock;
    std::deque<IAPEvent> taken;
    {
        std::lock_guard<std::mutex> hold(EventLock);
        taken.swap(Events);
    }
    for (const IAPEvent& event : taken) {
        int32_t map = event.type == 0
                          ? DsMap_CreateWithEntries(2, "type", 0.0, nullptr, "status",
                                                    static_cast<double>(event.status), nullptr)
                          : DsMap_CreateWithEntries(1, "type", static_cast<double>(event.type), nullptr);
        HandleEvent(event);
        // iap_data keeps the last id given, of a map that no longer exists.
        IapDataMap = map;
        PerformIAPEvent();
        Ds_MapDestroy(map);
    }
}

void IAP_LoadProductsFromList(int32_t listId)
{
    DsMutexGuard lock;
    CDS_List* list = DsList_GetById(listId);
    if (list == nullptr)
        return;
    int32_t count = list->Size();
    for (auto& product : Products)
        product.reset();
    if (static_cast<int32_t>(Products.size()) < count)
        Products.resize(count);
    for (int32_t i = 0; i < count; ++i) {
        int32_t mapId = static_cast<int32_t>(ValueToReal(list->GetItem(i)));
        if (mapId < 0)
            continue;
        auto product = std::make_unique<CIAPProduct>();
        product->FromMap(mapId);
        Products[i] = std::move(product);
    }
}

int32_t IAP_FindProduct(const ScriptValue* value)
{
    int32_t count = static_cast<int32_t>(Products.size());
    if (IsNumberKind(value)) {
        int32_t index = ValueToInt32(value);
        return index >= 0 && index < count && Products[index] != nullptr ? index : -1;
    }
    const char* text = value->Kind() == KIND_STRING ? StringValueText(value) : nullptr;
    if (text == nullptr)
        return -1;
    for (int32_t i = 0; i < count; ++i) {
        if (Products[i] != nullptr && Products[i]->id && *Products[i]->id == text)
            return i;
    }
    return -1;
}

int32_t IAP_FindPurchase(const ScriptValue* value)
{
    int32_t count = static_cast<int32_t>(Purchases.size());
    if (IsNumberKind(value)) {
        int32_t index = ValueToInt32(value);
        return index >= 0 && index < count && Purchases[index] != nullptr ? index : -1;
    }
    const char* text = value->Kind() == KIND_STRING ? StringValueText(value) : nullptr;
    if (text == nullptr)
        return -1;
    for (int32_t i = 0; i < count; ++i) {
        if (Purchases[i] != nullptr && Purchases[i]->orderId && *Purchases[i]->orderId == text)
            return i;
    }
    return -1;
}

int32_t IAP_FindPurchasedProduct(const char* productId)
{
    for (size_t i = 0; i < Purchases.size(); ++i) {
        const CIAPPurchase* purchase = Purchases[i].get();
        if (purchase != nullptr && purchase->productId && *purchase->productId == productId &&
            purchase->purchaseState == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t IAP_NewPurchaseSlot()
{
    for (size_t i = 0; i < Purchases.size(); ++i) {
        if (Purchases[i] == nullptr) {
            Purchases[i] = std::make_unique<CIAPPurchase>();
            return static_cast<int32_t>(i);
        }
    }
    Purchases.push_back(std::make_unique<CIAPPurchase>());
    return static_cast<int32_t>(Purchases.size()) - 1;
}

int32_t IAP_ProductCount()
{
    return static_cast<int32_t>(Products.size());
}

CIAPProduct* IAP_Product(int32_t index)
{
    return index >= 0 && index < IAP_ProductCount() ? Products[index].get() : nullptr;
}

int32_t IAP_PurchaseCount()
{
    return static_cast<int32_t>(Purchases.size());
}

CIAPPurchase* IAP_Purchase(int32_t index)
{
    return index >= 0 && index < IAP_PurchaseCount() ? Purchases[index].get() : nullptr;
}

void IAP_Reset()
{
    StoreState = IAP_STORE_NOT_ACTIVATED;
    Products.clear();
    Purchases.clear();
    Deferred.clear();
    std::lock_guard<std::mutex> hold(EventLock);
    Events.clear();
}
