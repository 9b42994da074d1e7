// Start-up of the standard objects and the resource object.
#include "js/JSStartup.h"

#include "js/JSArrayMethods.h"
#include "js/JSBooleanObject.h"
#include "js/JSDate.h"
#include "js/JSErrorKinds.h"
#include "js/JSFunctionObject.h"
#include "js/JSGlobalFunctions.h"
#include "js/JSJSON.h"
#include "js/JSMath.h"
#include "js/JSNumberObject.h"
#include "js/JSObject.h"
#include "js/JSObjectConstructor.h"
#include "js/JSPrototypes.h"
#include "js/JSRegExp.h"
#include "js/JSStringObject.h"
#include "vm/GC.h"
#include "vm/Variables.h"

void JS_InitGlobalObjects()
{
    // Without a global instance the function returns before the clear below, so existing
    // prototypes stay as they are.
    if (GlobalObject == nullptr)
        return;
    // Prototypes left from a game that did not end through the collector's
    // shutdown are not reused either.
    JS_ClearPrototypes();
    // The prototypes come first: the later initialisers attach members and constructors to them,
    // as JS_InitString does through JS_Prototypes.
    JS_CreatePrototypes();
    JS_InitFunction();
    JS_InitGlobalFunctions();
    JS_InitObject();
    JS_InitArray();
    JS_InitString();
    JS_InitMath();
    JS_InitBoolean();
    JS_InitErrors();
    JS_InitNumber();
    JS_InitDate();
    JS_InitRegExp();
    JS_InitJSON();
}

namespace {

void AddAsset(void* context, const char* name, int32_t index)
{
    // An asset without a name is skipped; the others keep the index the walk gave them.
    if (name != nullptr)
        static_cast<NBObjectBase*>(context)->AddMemberReal(name, index, PROP_ENUMERABLE);
}

}  // namespace

void JS_CreateResourceObject(JSAssetWalk walk)
{
    if (GlobalObject == nullptr)
        return;
    ScriptValue value;
    NBObjectBase* resource = JS_NewPlainObjectValue(&value);
    // Until it is attached below, the new object is held only by this function, so it stays rooted
    // while the walk adds members.
    GC_PushRoot(resource);
    walk(AddAsset, resource);
    // The object is attached before its root is popped, which leaves no moment when the collector
    // could miss it.
    GlobalObject->AddMemberObject("resource", resource, PROP_ENUMERABLE);
    GC_PopRoot();
}
