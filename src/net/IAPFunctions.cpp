// The in-app purchase built-ins (see IAPFunctions.h).
#include "net/IAPFunctions.h"

#include "console/Console.h"
#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "net/IAP.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

using Args = ScriptValue*;

// Script-facing handlers that check their arguments, look up entries in the catalogue and purchase
// tables and pass requests to IAP_Submit. None of them waits for the store: results come from
// local data, and an answer arrives later as an event. The catalogue loaded by iap_activate is
// what the later product lookups search. IAPFunctions_Register binds the script names to the
// handlers.
void F_IapActivate(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 1)
        return;
    // The catalogue is loaded before the request, so its products are there whatever becomes of
    // the activation. A text adds to the products present, while a list replaces them; other kinds
    // load nothing but still activate.
    uint32_t kind = args[0].Kind();
    if (kind == KIND_STRING)
        IAP_LoadProductsFromJSON(GetArgString(args, 0));
    else if (kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64)
        IAP_LoadProductsFromList(GetArgInt32(args, 0));
    IAP_Submit({IAP_REQUEST_ACTIVATE, {}, {}, 0});
}

void F_IapStatus(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    // The enum value itself: -2 before activation, 0 right after iap_activate, then -1 once the
    // queued answer is applied.
    Result_SetReal(result, StoreState);
}

void F_IapAcquire(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // Set first so that both early returns report -1, which is no valid slot.
    Result_SetReal(result, -1);
    if (argCount < 2)
        return;
    const char* payload = GetArgString(args, 1);
    std::string payloadText = payload != nullptr ? payload : "";
    int32_t index = IAP_FindProduct(&args[0]);
    if (index < 0) {
        const char* name = GetArgString(args, 0);
        ReleaseConsole->Output("BILLING(R): Error, product %s does not exist\n", name != nullptr ? name : "");
        return;
    }
    std::string productId = IAP_Product(index)->id.value_or("");
    // The record is made before the request because the request carries its slot, and the script
    // gets the same number for iap_purchase_details.
    int32_t slot = IAP_NewPurchaseSlot();
    // OnPurchaseData accepts a purchaseIndex only if the product id in that slot matches, so it
    // must be set here.
    IAP_Purchase(slot)->productId = productId;
    IAP_Submit({IAP_REQUEST_PURCHASE, productId, payloadText, slot});
    Result_SetReal(result, slot);
}

void F_IapConsume(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    int32_t index = argCount >= 1 ? IAP_FindProduct(&args[0]) : -1;
    if (index < 0) {
        ReleaseConsole->Output("BILLING(R): Error, product %d does not exist\n", -1);
        return;
    }
    // Purchases are untouched at this point; OnConsumed removes them when the answer confirms it.
    IAP_Submit({IAP_REQUEST_CONSUME, IAP_Product(index)->id.value_or(""), {}, 0});
}

void F_IapIsPurchased(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    Result_SetReal(result, 0);
    if (argCount < 1)
        return;
    const char* id = GetArgString(args, 0);
    // Looks at the local purchase records only and sends no request.
    Result_SetReal(result, id != nullptr && IAP_FindPurchasedProduct(id) >= 0 ? 1 : 0);
}

void F_IapEnumerateProducts(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // Held through the whole loop, so the list cannot go away between additions.
    DsMutexGuard lock;
    CDS_List* list = argCount >= 1 ? DsList_GetById(GetArgInt32(args, 0)) : nullptr;
    if (list == nullptr) {
        ReportRuntimeError("Data structure with index does not exist.", false);
        return;
    }
    for (int32_t i = 0; i < IAP_ProductCount(); ++i) {
        const CIAPProduct* product = IAP_Product(i);
        if (product == nullptr)
            continue;
        ScriptValue id;
        // Ids are appended to what the list holds; a product without an id adds an empty text.
        MakeStringValue(&id, product->id.value_or("").c_str());
        list->Add(&id);
        ReleaseValue(&id);
    }
}

void F_IapRestoreAll(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    IAP_Submit({IAP_REQUEST_RESTORE, {}, {}, 0});
}

void F_IapProductDetails(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    Result_SetReal(result, 0);
    if (argCount < 2)
        return;
    int32_t index = IAP_FindProduct(&args[0]);
    if (index < 0)
        return;
    const CIAPProduct* product = IAP_Product(index);
    // The map is filled at once with what is known, "verified" being 0. Every call asks again
    // until a product answer sets the flag.
    if (!product->verified)
        IAP_Submit({IAP_REQUEST_PRODUCT, product->id.value_or(""), {}, 0});
    product->ToMap(GetArgInt32(args, 1));
    Result_SetReal(result, 1);
}

void F_IapPurchaseDetails(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    Result_SetReal(result, 0);
    if (argCount < 2)
        return;
    // Takes the slot number returned by iap_acquire or an order id as a string. Before an answer
    // the map shows status -2.
    int32_t index = IAP_FindPurchase(&args[0]);
    if (index < 0)
        return;
    IAP_Purchase(index)->ToMap(GetArgInt32(args, 1));
    Result_SetReal(result, 1);
}

// Shared by the retired names, which stay registered so that a call ends in this message.
void F_IapDeprecated(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    ShowErrorMessage("IAP routine has been deprecated", true);
}

}  // namespace

void IAPFunctions_Register()
{
    // The first number is the argument count: iap_acquire has 2, in step with its own argCount
    // test. Keep the two equal when a handler changes.
    static const BuiltinRow kRows[] = {
        {"iap_activate", F_IapActivate, 1, 0},
        {"iap_status", F_IapStatus, 0, 0},
        {"iap_acquire", F_IapAcquire, 2, 0},
        {"iap_consume", F_IapConsume, 1, 0},
        {"iap_is_purchased", F_IapIsPurchased, 1, 0},
        {"iap_enumerate_products", F_IapEnumerateProducts, 1, 0},
        {"iap_restore_all", F_IapRestoreAll, 0, 0},
        {"iap_product_details", F_IapProductDetails, 2, 0},
        {"iap_purchase_details", F_IapPurchaseDetails, 2, 0},
        {"iap_store_status", F_IapStatus, 0, 0},
        {"iap_event_queue", F_IapDeprecated, 0, 0},
        {"iap_product_status", F_IapDeprecated, 1, 0},
        {"iap_is_downloaded", F_IapDeprecated, 1, 0},
        {"iap_product_files", F_IapDeprecated, 2, 0},
        {"iap_files_purchased", F_IapDeprecated, 0, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
