// The built-in variable table (see BuiltinVariables.h).
#include "room/BuiltinVariables.h"

#include "instance/GlobalVariables.h"
#include "instance/Instance.h"
#include "instance/InstanceVariables.h"
#include "instance/RoomVariables.h"
#include "instance/VariableConversions.h"
#include "instance/CurrentRoom.h"
#include "room/FrameStep.h"
#include "room/Layer.h"
#include "room/Room.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"
#include "vm/Variables.h"

namespace {

// ---- Variables over the room layer's data ----

// layer: the id of the layer the instance is on, -1 when it is on none or
// on a layer made only to hold instances of a depth.
bool VarGet_Layer(CInstance* self, int32_t, ScriptValue* out)
{
    const CInstance* instance = Instance_FromSelf(self);
    if (instance == nullptr) {
        Var_ReturnUndefined(out);
        return true;
    }
    const RoomLayer* layer =
        (instance->m_instanceFlags & INSTANCE_ON_LAYER) != 0 ? Layer_FindById(Run_Room, instance->m_layerId) : nullptr;
    Var_ReturnNumber(out, layer != nullptr && !layer->dynamic ? layer->id : -1);
    return true;
}
// Moves the instance onto the layer of the id (taking its depth); an id that
// names no layer leaves it on none, with that id stored.
bool VarSet_Layer(CInstance* self, int32_t, const ScriptValue* value)
{
    CInstance* instance = Instance_FromSelf(self);
    if (instance == nullptr)
        return true;
    Layer_RemoveInstance(Run_Room, instance);
    instance->m_layerId = Var_Truncate(Var_Number(value));
    if (RoomLayer* layer = Layer_FindById(Run_Room, instance->m_layerId))
        Layer_AddInstanceToLayer(Run_Room, layer, instance);
    return true;
}

bool VarGet_DeltaTime(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, static_cast<double>(FrameStep_Delta()));
    return true;
}

// The rate the last step's duration gives, as a single-precision number.
bool VarGet_DisplayAA(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, 0.0);
    return true;
}

bool VarGet_WebglEnabled(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, 1.0);
    return true;
}

// Among the instance variables' ids, after the physics ones.
const BuiltinVariableRow kDisplayAndLayerVariables[] = {
    {"display_aa", VarGet_DisplayAA, nullptr},
    {"delta_time", VarGet_DeltaTime, nullptr},
    {"webgl_enabled", VarGet_WebglEnabled, nullptr},
    {"layer", VarGet_Layer, VarSet_Layer},
};

}  // namespace

void BuiltinVariables_RegisterDisplayAndLayer()
{
    BuiltinVariable_RegisterRows(kDisplayAndLayerVariables);
}
