// In-app purchases: the product catalogue, the purchase records and the
// store's state machine. Scripts submit requests (the iap_* built-ins); the
// store answers with events that the step's asynchronous pass applies to
// the catalogue and the purchases and delivers as other event 66 with the
// event's map in iap_data.
//
// There is no store here: activation is answered with the status -1 (not
// available), so after activation the state becomes -1 on the next step and
// later requests are ignored; the catalogue and the purchase records still
// work on local data.
//
// Invariants: the event queue is guarded by "comsiapevents", taken after
// DsMutex wherever both are held; requests run on the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct ScriptValue;
struct json_object;

enum IAPStoreState : int32_t {
    IAP_STORE_NOT_ACTIVATED = -2,
    IAP_STORE_NOT_AVAILABLE = -1,
    IAP_STORE_ACTIVATING = 0,
    IAP_STORE_AVAILABLE = 1,
    IAP_STORE_BUSY = 2,
    IAP_STORE_RESTORING = 3,
};

enum IAPRequestType : int32_t {
    IAP_REQUEST_ACTIVATE = 0,
    IAP_REQUEST_PURCHASE = 1,
    IAP_REQUEST_CONSUME = 2,
    IAP_REQUEST_PRODUCT = 3,
    IAP_REQUEST_RESTORE = 4,
};

extern int32_t StoreState;

using IAPText = std::optional<std::string>;

class CIAPProduct {
public:
    IAPText id, title, description, price, type;
    bool verified = false;

    // The map is cleared, then "id" (empty when unset), "title",
    // "description", "price", "type" (when set) and "verified".
    void ToMap(int32_t mapId) const;
    // "id", "title", "description" as strings; "price" a string or a number
    // written "%.2f"; "type", else "itemType", as strings.
    void FromMap(int32_t mapId);
    // The string members "productId" (the id), "title", "price",
    // "description" and "type", names compared without case.
    void FromJSON(json_object* object);
};

class CIAPPurchase {
public:
    IAPText orderId, productId, receipt, token, payload;
    int32_t response = 0;
    int32_t purchaseTime = 0;
    int32_t purchaseState = -2;  // 0: purchased

    // The map is cleared, then "product", "order", "receipt", "payload",
    // "token" (empty texts when unset), "status", "time" and "response".
    void ToMap(int32_t mapId) const;
    // "orderId", "productId", "purchaseToken", "developerPayload" and
    // "receipt" as texts, "purchaseState", "response" and "purchaseTime" as
    // integers, names compared without case; the "purchaseIndex" member, or
    // -1 without one.
    int32_t FromJSON(json_object* object);
};

struct IAPRequest {
    int32_t type = IAP_REQUEST_ACTIVATE;
    std::string product;
    std::string payload;
    int32_t purchaseIndex = 0;
};

// Submits a request by the store state: run now, deferred, ignored with a
// message or dropped.
void IAP_Submit(const IAPRequest& request);
// Runs a request: the state it sets, then the store's operation.
void IAP_DispatchRequest(const IAPRequest& request);
// The store's answer to activation, as an event for the next pass.
void IAP_PostStatus(int32_t status);
// A store's answer carrying its parsed JSON object (type 1 a product, 2 a
// purchase, 3 a consume result), as an event for the next pass, which
// applies it and releases the object.
void IAP_PostJsonEvent(int32_t type, json_object* json);
// The step's pass (first in the asynchronous pass): every queued store event
// applied and delivered, in order.
void IAP_ProcessEvents();

// Catalogue loading from a ds_list of map ids (-1: an empty slot).
void IAP_LoadProductsFromList(int32_t listId);
// Catalogue loading from JSON text: each member of the object, in the
// decoded map's order, a product appended after those there (its id the
// member's name; an object value read as FromMap reads a map). Text that is
// not a JSON object loads nothing.
void IAP_LoadProductsFromJSON(const char* text);
// A product by index (a number) or exact id (any other kind as text); -1
// when there is none.
int32_t IAP_FindProduct(const ScriptValue* value);
// A purchase by index (a number) or order id (a string); -1 when none.
int32_t IAP_FindPurchase(const ScriptValue* value);
// The first purchase of the product id with state 0; -1 when none.
int32_t IAP_FindPurchasedProduct(const char* productId);
// The first empty purchase slot, else a new one, holding a new purchase.
int32_t IAP_NewPurchaseSlot();

int32_t IAP_ProductCount();
CIAPProduct* IAP_Product(int32_t index);
int32_t IAP_PurchaseCount();
CIAPPurchase* IAP_Purchase(int32_t index);

// Back to the start: state -2, no products, purchases, queued requests or
// events (shutdown, tests).
void IAP_Reset();
