// The camera and view built-ins: creating, configuring, querying and
// destroying cameras on the camera manager, and the ports, visibility,
// surface and camera of the current room's views through the view
// variables' getters and setters.
//
// Every built-in reads only the arguments its caller passed; a camera id
// that names no camera makes the built-in do nothing and return -1.
#pragma once

// Registers the 47 built-ins in their fixed order, each with flag 1.
void Camera_RegisterFunctions();
