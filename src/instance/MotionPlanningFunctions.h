// The motion-planning built-ins: linear and potential steps and paths of the
// calling instance, and the motion-planning grids. Each reads only the
// arguments its caller passed and does nothing with fewer than it needs; a
// path argument that names no path is reported ("Trying to assign to a
// non-existing path.") and nothing else happens. Main thread only.
#pragma once

// Registers mp_linear_step, mp_linear_path, mp_linear_step_object,
// mp_linear_path_object, mp_potential_settings, mp_potential_step,
// mp_potential_path, mp_potential_step_object, mp_potential_path_object,
// mp_grid_create, mp_grid_destroy, mp_grid_clear_all, mp_grid_clear_cell,
// mp_grid_clear_rectangle, mp_grid_add_cell, mp_grid_get_cell,
// mp_grid_add_rectangle, mp_grid_add_instances, mp_grid_path, mp_grid_draw
// and mp_grid_to_ds_grid, in this order, after every older id.
void MotionPlanningFunctions_Register();
