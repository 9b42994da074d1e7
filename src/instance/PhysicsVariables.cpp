// The physics variables in their least form (see PhysicsVariables.h).
#include "instance/PhysicsVariables.h"

#include "instance/Instance.h"
#include "vm/GameObject.h"
#include "vm/RuntimeError.h"
#include "vm/Variables.h"

namespace {

// Every physics variable reads as undefined: no instance has a body.
bool GetWithoutBody(CInstance*, int32_t, ScriptValue* out)
{
    // The instance and the array index are ignored, so the answer is the same for every caller.
    // The read itself succeeds: undefined is its result, not an error.
    Var_ReturnUndefined(out);
    return true;
}

// The refusal of a write to an instance without a body.
bool SetNeedingBody(CInstance* self, int32_t, const ScriptValue*)
{
    // Self may not resolve to an instance. The null test below then hands index -1 to the name
    // lookup instead of reading m_objectIndex through a null pointer.
    const CInstance* instance = Instance_FromSelf(self);
    ReportError("Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
                Object_GetName(instance != nullptr ? instance->m_objectIndex : -1));
    return false;
}

// The refusal of a write that needs the room's physics world.
bool SetNeedingWorld(CInstance*, int32_t, const ScriptValue*)
{
    // Neither the instance nor the value is looked at, so this message names no object, unlike the
    // one for a missing body.
    ReportError("Can not set any physics properties as physics has not been in this room.");
    return false;
}

}  // namespace

namespace {

// Row order matters, because the variables take ids 55 to 82 in this order: row 0, phy_rotation,
// is 55 and row 13, phy_mass, is 68. A row added or moved in the middle shifts the ids after it.
// The six position, linear velocity and speed component setters report the missing world, the
// other seven setters report the missing body, and the rows from phy_mass on have no setter.
const BuiltinVariableRow kPhysicsVariables[] = {
    {"phy_rotation", GetWithoutBody, SetNeedingBody},
    {"phy_position_x", GetWithoutBody, SetNeedingWorld},
    {"phy_position_y", GetWithoutBody, SetNeedingWorld},
    {"phy_angular_velocity", GetWithoutBody, SetNeedingBody},
    {"phy_linear_velocity_x", GetWithoutBody, SetNeedingWorld},
    {"phy_linear_velocity_y", GetWithoutBody, SetNeedingWorld},
    {"phy_speed_x", GetWithoutBody, SetNeedingWorld},
    {"phy_speed_y", GetWithoutBody, SetNeedingWorld},
    {"phy_angular_damping", GetWithoutBody, SetNeedingBody},
    {"phy_linear_damping", GetWithoutBody, SetNeedingBody},
    {"phy_bullet", GetWithoutBody, SetNeedingBody},
    {"phy_fixed_rotation", GetWithoutBody, SetNeedingBody},
    {"phy_active", GetWithoutBody, SetNeedingBody},
    {"phy_mass", GetWithoutBody, nullptr},
    {"phy_inertia", GetWithoutBody, nullptr},
    {"phy_com_x", GetWithoutBody, nullptr},
    {"phy_com_y", GetWithoutBody, nullptr},
    {"phy_speed", GetWithoutBody, nullptr},
    {"phy_dynamic", GetWithoutBody, nullptr},
    {"phy_kinematic", GetWithoutBody, nullptr},
    {"phy_sleeping", GetWithoutBody, nullptr},
    {"phy_position_xprevious", GetWithoutBody, nullptr},
    {"phy_position_yprevious", GetWithoutBody, nullptr},
    {"phy_collision_points", GetWithoutBody, nullptr},
    {"phy_collision_x", GetWithoutBody, nullptr},
    {"phy_collision_y", GetWithoutBody, nullptr},
    {"phy_col_normal_x", GetWithoutBody, nullptr},
    {"phy_col_normal_y", GetWithoutBody, nullptr},
};

}  // namespace

void PhysicsVariables_Register()
{
    BuiltinVariable_RegisterRows(kPhysicsVariables);
}
