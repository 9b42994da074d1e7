// The in-app purchase layer (see IAP.h).
#include "net/IAP.h"

#include <json-c/json.h>
#include <strings.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "console/Console.h"
#include "ds/DsContainers.h"
#include "ds/DsHelpers.h"
#include "ds/DsMap.h"
#include "ds/DsTables.h"
#include "ds/Json.h"
#include "instance/FramePasses.h"
#include "instance/InstanceVariables.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

// Keeps the product and purchase tables and moves the store through its states. IAP_Submit weighs
// a request against StoreState and runs, defers, ignores or drops it; IAP_DispatchRequest sets the
// state that follows, and for activation also queues an answer. Answers wait in Events until
// IAP_ProcessEvents takes them, applies them through HandleEvent and shows each to the scripts as
// a map. When the store becomes ready, one deferred request runs and the others wait for the next
// ready event. Scripts and answers refer to entries by table index, so a consumed purchase leaves
// an empty slot instead of shifting its neighbours.
int32_t StoreState = IAP_STORE_NOT_ACTIVATED;

namespace {

// A store event: the type and, for an activation answer, its status; for
// the answers of types 1 to 3 the store's parsed object (released once
// applied).
struct IAPEvent {
    // 0 is the activation answer, 1 a product, 2 a purchase, 3 a consume result; 4 carries nothing
    // to apply and only makes the store ready.
    int32_t type;
    int32_t status;
    // Owned by the event: HandleEvent releases it after use, and IAP_Reset releases those still
    // queued.
    json_object* json = nullptr;
};

// A null pointer is an empty slot in this table and the next, so each reader must test for it
// before use.
std::vector<std::unique_ptr<CIAPProduct>> Products;
std::vector<std::unique_ptr<CIAPPurchase>> Purchases;
// Not covered by EventLock: requests are queued and taken on the main thread only.
std::deque<IAPRequest> Deferred;
std::deque<IAPEvent> Events;
std::mutex EventLock;  // "comsiapevents"

// Booleans count as numbers here, so true passed to a find function means index 1, not a text.
bool IsNumberKind(const ScriptValue* value)
{
    uint32_t kind = value->Kind();
    return kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64 || kind == KIND_BOOL;
}

// The value of a string key in a map (under DsMutex); null when absent.
const ScriptValue* Field(CDS_Map* map, const char* key)
{
    // The key value is needed only for the search and is released at once. The pointer returned
    // leads into the map's own entry, so it is good only while the caller holds DsMutex and leaves
    // the entry in place.
    ScriptValue name;
    MakeStringValue(&name, key);
    CDS_MapEntry* entry = map->Find(&name);
    ReleaseValue(&name);
    return entry != nullptr ? &entry->value : nullptr;
}

// Unset means the key is absent or its value is no string; a string without characters comes back
// as a set, empty text. FromMap relies on the difference to leave fields alone.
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
    // An unset text is written as an empty string, not as null, because a null text is what
    // AddNumber passes to store a number.
    map->AddStringKey(key, 0, text ? text->c_str() : "");
}

void AddNumber(CDS_Map* map, const char* key, double number)
{
    map->AddStringKey(key, number, nullptr);
}

// The store is ready again: the oldest deferred request runs.
void StoreReady()
{
    // The state is set before the deferred request runs, since IAP_DispatchRequest replaces it.
    // With a purchase and a consume waiting, the purchase runs now and sets BUSY; the consume
    // stays queued until the next ready event.
    StoreState = IAP_STORE_AVAILABLE;
    if (Deferred.empty())
        return;
    // Copied out and popped before it runs, so the queue is already consistent when the request
    // changes the state.
    IAPRequest request = Deferred.front();
    Deferred.pop_front();
    ReleaseConsole->Output("BILLING: Executing deferred request=%d\n", request.type);
    IAP_DispatchRequest(request);
}

// A member of a store object by name without regard to case; null when
// absent.
json_object* Member(json_object* object, const char* name)
{
    if (object == nullptr || !json_object_is_type(object, json_type_object))
        return nullptr;
    // The first match in the object's order wins. json-c represents a JSON null as a null pointer,
    // so a null member looks the same to callers as an absent one.
    json_object_object_foreach(object, key, value)
    {
        if (strcasecmp(key, name) == 0)
            return value;
    }
    return nullptr;
}

// A member of another kind is not converted: a price sent as the number 2 leaves the text unset.
IAPText JsonText(json_object* object, const char* name)
{
    json_object* value = Member(object, name);
    if (value == nullptr || !json_object_is_type(value, json_type_string))
        return std::nullopt;
    return std::string(json_object_get_string(value));
}

// The output keeps its value when the member is absent, which is how the defaults of CIAPPurchase
// and the index -1 survive. Other kinds go through json-c's conversion, so the text "3" gives 3.
void ReadJsonInt(json_object* object, const char* name, int32_t* out)
{
    if (json_object* value = Member(object, name))
        *out = json_object_get_int(value);
}

// Without an id the key is still present, as the number 0 instead of a text.
void AddProductField(CDS_Map* map, const IAPText& id)
{
    if (id)
        AddText(map, "product", id);
    else
        AddNumber(map, "product", 0);
}

// A product answer: the catalogue's product of that id (appended when new)
// takes the answer's texts and is verified.
void OnProductData(json_object* json, CDS_Map* map)
{
    CIAPProduct answer;
    answer.FromJSON(json);
    // Stays -1 in the event's map when the answer has no id; the catalogue is then left untouched.
    int32_t index = -1;
    if (answer.id) {
        // Wrapped as a string value so that IAP_FindProduct compares ids; an id such as "2" is
        // never taken for index 2.
        ScriptValue id;
        MakeStringValue(&id, answer.id->c_str());
        index = IAP_FindProduct(&id);
        ReleaseValue(&id);
        if (index < 0) {
            Products.push_back(std::make_unique<CIAPProduct>());
            // The new product is last: with three slots in the table before, its index is 3.
            index = static_cast<int32_t>(Products.size()) - 1;
        }
        CIAPProduct& product = *Products[index];
        // All texts are replaced, so one that the answer lacks becomes unset in the catalogue too.
        product.id = answer.id;
        product.title = answer.title;
        product.description = answer.description;
        product.price = answer.price;
        product.type = answer.type;
        product.verified = true;
    }
    AddProductField(map, answer.id);
    AddNumber(map, "index", index);
}

// A purchase answer: the purchase it names, else the one of its order id,
// else a purchase of its product, else a new one, takes every field.
void OnPurchaseData(json_object* json, CDS_Map* map)
{
    CIAPPurchase answer;
    int32_t index = answer.FromJSON(json);
    if (answer.productId) {
        const int32_t count = static_cast<int32_t>(Purchases.size());
        // The index in the answer counts only if it lies in the table, its slot is filled and that
        // purchase is of the same product, compared without case. With two slots, a purchaseIndex
        // of 5 fails the range test and the search by order id starts.
        const bool named = index >= 0 && index < count && Purchases[index] != nullptr && Purchases[index]->productId &&
                           strcasecmp(Purchases[index]->productId->c_str(), answer.productId->c_str()) == 0;
        if (!named) {
            index = -1;
            if (answer.orderId) {
                ScriptValue order;
                MakeStringValue(&order, answer.orderId->c_str());
                index = IAP_FindPurchase(&order);
                ReleaseValue(&order);
            }
            // Finds only purchases in state 0. A record fresh from iap_acquire has state -2, so
            // the answer reaches it through its purchaseIndex.
            if (index < 0)
                index = IAP_FindPurchasedProduct(answer.productId->c_str());
            if (index < 0)
                index = IAP_NewPurchaseSlot();
        }
        *Purchases[index] = answer;
    }
    // Without a product id no purchase is changed, and this is the purchaseIndex as the answer
    // gave it, or -1.
    AddNumber(map, "index", index);
    AddNumber(map, "response", answer.response);
}

// A consume answer: a consumed product's purchases with the answer's token
// are gone.
void OnConsumed(json_object* json, CDS_Map* map)
{
    IAPText productId = JsonText(json, "productId");
    IAPText token = JsonText(json, "token");
    json_object* consumedValue = Member(json, "consumed");
    // json-c also reads other kinds as a boolean, for example a number other than 0 as true.
    const bool consumed = consumedValue != nullptr && json_object_get_boolean(consumedValue);
    if (productId && consumed) {
        ReleaseConsole->Output("BILLING(R): Product %s has been consumed\n", productId->c_str());
        for (size_t i = 0; i < Purchases.size(); ++i) {
            const std::unique_ptr<CIAPPurchase>& purchase = Purchases[i];
            // Optional texts are compared whole: two unset tokens are equal, so an answer without
            // a token removes the product's purchases that have none.
            if (purchase != nullptr && purchase->productId == productId && purchase->token == token) {
                ReleaseConsole->Output("BILLING(R): Invalidating purchase %d\n", static_cast<int32_t>(i));
                // The slot is emptied but not erased, so the indexes of later purchases stay
                // valid; IAP_NewPurchaseSlot fills the gap again.
                Purchases[i].reset();
            }
        }
    }
    AddProductField(map, productId);
    AddNumber(map, "consumed", consumed ? 1 : 0);
}

// Applies one event and adds its fields to the map, before scripts see it. Must run under DsMutex,
// which keeps the map pointer valid.
void HandleEvent(const IAPEvent& event, int32_t mapId)
{
    CDS_Map* map = DsMap_GetById(mapId);
    switch (event.type) {
    case 0:
        if (event.status != 0)
            StoreState = IAP_STORE_NOT_AVAILABLE;
        else
            StoreReady();
        break;
    case 1:
        OnProductData(event.json, map);
        // Products that arrive while the store is activating are stored, but must not end the
        // activation early.
        if (StoreState != IAP_STORE_ACTIVATING)
            StoreReady();
        break;
    case 2:
        OnPurchaseData(event.json, map);
        // A restore may bring several purchases, so one of them does not make the store ready; an
        // event such as type 4 does.
        if (StoreState != IAP_STORE_ACTIVATING && StoreState != IAP_STORE_RESTORING)
            StoreReady();
        break;
    case 3:
        OnConsumed(event.json, map);
        StoreReady();
        break;
    case 4:
        StoreReady();
        break;
    default:
        break;
    }
    // Safe to release only here: the handlers have copied the texts they keep into strings of
    // their own.
    if (event.json != nullptr)
        json_object_put(event.json);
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

// Keys that are missing or of the wrong kind leave their fields as they were, and a map that does
// not exist changes nothing.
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
        // The number 1.5 becomes "1.50" and 2 becomes "2.00"; snprintf cuts a longer result to fit
        // the buffer.
        snprintf(written, sizeof written, "%.2f", ValueToReal(number));
        price = written;
    }
    if (IAPText text = TextField(map, "type"))
        type = text;
    else if (IAPText itemType = TextField(map, "itemType"))
        type = itemType;
}

void CIAPProduct::FromJSON(json_object* object)
{
    if (IAPText text = JsonText(object, "productId"))
        id = text;
    if (IAPText text = JsonText(object, "title"))
        title = text;
    if (IAPText text = JsonText(object, "price"))
        price = text;
    if (IAPText text = JsonText(object, "description"))
        description = text;
    if (IAPText text = JsonText(object, "type"))
        type = text;
}

int32_t CIAPPurchase::FromJSON(json_object* object)
{
    if (IAPText text = JsonText(object, "orderId"))
        orderId = text;
    if (IAPText text = JsonText(object, "productId"))
        productId = text;
    if (IAPText text = JsonText(object, "purchaseToken"))
        token = text;
    if (IAPText text = JsonText(object, "developerPayload"))
        payload = text;
    if (IAPText text = JsonText(object, "receipt"))
        receipt = text;
    ReadJsonInt(object, "purchaseState", &purchaseState);
    ReadJsonInt(object, "response", &response);
    if (json_object* time = Member(object, "purchaseTime"))
        purchaseTime = static_cast<int32_t>(json_object_get_double(time));
    // This is not stored in the purchase; it tells OnPurchaseData which slot the answer means.
    int32_t index = -1;
    ReadJsonInt(object, "purchaseIndex", &index);
    return index;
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
        // Activation passes in both states, so a script can try again after the store was reported
        // not available.
        if (request.type == IAP_REQUEST_ACTIVATE)
            IAP_DispatchRequest(request);
        else
            ReleaseConsole->Output("BILLING: Request ignored; Store is not available\n");
        break;
    case IAP_STORE_ACTIVATING:
    case IAP_STORE_BUSY:
        ReleaseConsole->Output("BILLING: Request deferred, store isn't available right now\n");
        // The whole request is copied, as the caller's object may be a temporary.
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
    // Also reached from IAP_ProcessEvents through StoreReady, with DsMutex already held by the
    // same thread, so the lock has to nest.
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
        // The state stays BUSY until an event calls StoreReady; requests submitted meanwhile are
        // deferred.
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
    Events.push_back({0, status, nullptr});
}

void IAP_PostJsonEvent(int32_t type, json_object* json)
{
    std::lock_guard<std::mutex> hold(EventLock);
    Events.push_back({type, 0, json});
}

void IAP_ProcessEvents()
{
    DsMutexGuard dsLock;
    // The queue is swapped out so that EventLock is free while events are handled. Handling can
    // run a deferred activation, which posts a status and takes that lock again; holding it here
    // would deadlock. Events posted meanwhile wait for the next pass.
    std::deque<IAPEvent> taken;
    {
        std::lock_guard<std::mutex> hold(EventLock);
        taken.swap(Events);
    }
    for (const IAPEvent& event : taken) {
        int32_t map = event.type == 0 ? DsMap_CreateWithEntries(2, "type", 0.0, nullptr, "status",
                                                                static_cast<double>(event.status), nullptr)
                                      : DsMap_CreateWithEntries(1, "type", static_cast<double>(event.type), nullptr);
        HandleEvent(event, map);
        // iap_data keeps the last id given, of a map that no longer exists.
        IapDataMap = map;
        PerformIAPEvent();
        // The map lives only for the duration of the event, so scripts must take what they need
        // from it there.
        Ds_MapDestroy(map);
    }
}

void IAP_LoadProductsFromJSON(const char* text)
{
    const int32_t decoded = Json_DecodeToMap(text, -1);
    if (decoded < 0)
        return;
    DsMutexGuard lock;
    CDS_Map* map = DsMap_GetById(decoded);
    // Appended after the products there: the table grows by one slot per
    // product, so it holds them all.
    for (const ScriptValue* key = map != nullptr ? map->FindFirst() : nullptr; key != nullptr;
         key = map->FindNext(key)) {
        auto product = std::make_unique<CIAPProduct>();
        if (key->Kind() == KIND_STRING) {
            const char* name = StringValueText(key);
            // Set before FromMap, so the member's name is the id unless the nested object has a
            // string "id" of its own, which replaces it.
            product->id = std::string(name != nullptr ? name : "");
        }
        CDS_MapEntry* entry = map->Find(key);
        // A nested object is held in the decoded map as the id of another map. A member with any
        // other text value gives a product with nothing but its id.
        if (entry != nullptr && IsNumberKind(&entry->value) && ValueToReal(&entry->value) >= 0)
            product->FromMap(static_cast<int32_t>(ValueToReal(&entry->value)));
        Products.push_back(std::move(product));
    }
    if (map != nullptr)
        map->Clear();
    Ds_MapDestroy(decoded);
}

void IAP_LoadProductsFromList(int32_t listId)
{
    DsMutexGuard lock;
    CDS_List* list = DsList_GetById(listId);
    if (list == nullptr)
        return;
    int32_t count = list->Size();
    // Old products go but their slots remain: after five products, a list of two leaves five
    // slots, the last three empty.
    for (auto& product : Products)
        product.reset();
    if (static_cast<int32_t>(Products.size()) < count)
        Products.resize(count);
    ScriptValue scratch;
    for (int32_t i = 0; i < count; ++i) {
        int32_t mapId = static_cast<int32_t>(ValueToReal(list->PeekItem(i, &scratch)));
        // A negative entry is skipped without closing the gap, so a product's index equals its
        // position in the list.
        if (mapId < 0)
            continue;
        auto product = std::make_unique<CIAPProduct>();
        product->FromMap(mapId);
        Products[i] = std::move(product);
    }
}

namespace {

// The index of a table entry named by a script value: a number is an index
// into the table, a text is matched against each entry's key field.
template <typename Entry, typename Key>
int32_t FindEntry(const std::vector<std::unique_ptr<Entry>>& table, const ScriptValue* value, Key Entry::*key)
{
    const int32_t count = static_cast<int32_t>(table.size());
    if (IsNumberKind(value)) {
        const int32_t index = ValueToInt32(value);
        // An empty slot gives -1 as well, so callers may use the entry at a returned index without
        // a null test.
        return index >= 0 && index < count && table[index] != nullptr ? index : -1;
    }
    // Kinds that are neither number nor string find nothing.
    const char* text = value->Kind() == KIND_STRING ? StringValueText(value) : nullptr;
    if (text == nullptr)
        return -1;
    for (int32_t i = 0; i < count; ++i) {
        if (table[i] == nullptr)
            continue;
        const Key& field = (*table[i]).*key;
        // The comparison minds case, and an unset field does not match even an empty text.
        if (field && *field == text)
            return i;
    }
    return -1;
}

}  // namespace

int32_t IAP_FindProduct(const ScriptValue* value)
{
    return FindEntry(Products, value, &CIAPProduct::id);
}

int32_t IAP_FindPurchase(const ScriptValue* value)
{
    return FindEntry(Purchases, value, &CIAPPurchase::orderId);
}

// The id must not be null, as it is compared directly with a std::string. Purchases in other
// states are passed over, so a request still waiting for its answer does not count.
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

// With slots 0 and 2 in use and 1 empty, the result is 1; with no gap it is the old table size.
// The new record has no product id and state -2, and the caller sets the product.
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

// Counts slots, empty ones included, so it is the limit for a loop and not the number of products.
int32_t IAP_ProductCount()
{
    return static_cast<int32_t>(Products.size());
}

// Null stands for an index outside the table and for an empty slot alike.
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
    // Only the event queue needs this lock, since answers may be posted from another thread.
    std::lock_guard<std::mutex> hold(EventLock);
    for (const IAPEvent& event : Events) {
        if (event.json != nullptr)
            json_object_put(event.json);
    }
    Events.clear();
}
