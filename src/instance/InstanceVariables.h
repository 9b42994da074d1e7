// The built-in variables of one instance (ids 0 to 85 but the physics ones):
// position, motion, identity and flags, depth, alarms, the bounding box,
// sprite and image, path and time line state, and the few global values
// registered among them (the event maps, display_aa, webgl_enabled).
//
// A getter called without an instance (a built-in read as a global, or a
// self that is not an instance) gives undefined; a setter then does nothing.
#pragma once

#include <cstdint>

#include "instance/VariableConversions.h"

// The ids of the maps of the asynchronous, animation or gesture, and
// in-app purchase event being run: -1 outside them (the in-app purchase map
// keeps the last event's id). The layers that run those events set them.
extern int32_t AsyncLoadMap;
extern int32_t EventDataMap;
extern int32_t IapDataMap;

VAR_GETTER(X);
VAR_SETTER(X);
VAR_GETTER(Y);
VAR_SETTER(Y);
VAR_GETTER(XPrevious);
VAR_SETTER(XPrevious);
VAR_GETTER(YPrevious);
VAR_SETTER(YPrevious);
VAR_GETTER(XStart);
VAR_SETTER(XStart);
VAR_GETTER(YStart);
VAR_SETTER(YStart);
VAR_GETTER(HSpeed);
VAR_SETTER(HSpeed);
VAR_GETTER(VSpeed);
VAR_SETTER(VSpeed);
VAR_GETTER(Direction);
VAR_SETTER(Direction);
VAR_GETTER(Speed);
VAR_SETTER(Speed);
VAR_GETTER(Friction);
VAR_SETTER(Friction);
VAR_GETTER(Gravity);
VAR_SETTER(Gravity);
VAR_GETTER(GravityDirection);
VAR_SETTER(GravityDirection);
VAR_GETTER(InCollisionTree);
VAR_GETTER(ObjectIndex);
VAR_GETTER(Id);
VAR_GETTER(Alarm);
VAR_SETTER(Alarm);
VAR_GETTER(Solid);
VAR_SETTER(Solid);
VAR_GETTER(Visible);
VAR_SETTER(Visible);
VAR_GETTER(Persistent);
VAR_SETTER(Persistent);
VAR_GETTER(Depth);
VAR_SETTER(Depth);
VAR_GETTER(BBoxLeft);
VAR_GETTER(BBoxRight);
VAR_GETTER(BBoxTop);
VAR_GETTER(BBoxBottom);
VAR_GETTER(SpriteIndex);
VAR_SETTER(SpriteIndex);
VAR_GETTER(ImageIndex);
VAR_SETTER(ImageIndex);
VAR_GETTER(ImageSingle);
VAR_SETTER(ImageSingle);
VAR_GETTER(ImageNumber);
VAR_GETTER(SpriteWidth);
VAR_GETTER(SpriteHeight);
VAR_GETTER(SpriteXOffset);
VAR_GETTER(SpriteYOffset);
VAR_GETTER(ImageXScale);
VAR_SETTER(ImageXScale);
VAR_GETTER(ImageYScale);
VAR_SETTER(ImageYScale);
VAR_GETTER(ImageAngle);
VAR_SETTER(ImageAngle);
VAR_GETTER(ImageAlpha);
VAR_SETTER(ImageAlpha);
VAR_GETTER(ImageBlend);
VAR_SETTER(ImageBlend);
VAR_GETTER(ImageSpeed);
VAR_SETTER(ImageSpeed);
VAR_GETTER(MaskIndex);
VAR_SETTER(MaskIndex);
VAR_GETTER(PathIndex);
VAR_GETTER(PathPosition);
VAR_SETTER(PathPosition);
VAR_GETTER(PathPositionPrevious);
VAR_SETTER(PathPositionPrevious);
VAR_GETTER(PathSpeed);
VAR_SETTER(PathSpeed);
VAR_GETTER(PathScale);
VAR_SETTER(PathScale);
VAR_GETTER(PathOrientation);
VAR_SETTER(PathOrientation);
VAR_GETTER(PathEndAction);
VAR_SETTER(PathEndAction);
VAR_GETTER(TimelineIndex);
VAR_SETTER(TimelineIndex);
VAR_GETTER(TimelinePosition);
VAR_SETTER(TimelinePosition);
VAR_GETTER(TimelineSpeed);
VAR_SETTER(TimelineSpeed);
VAR_GETTER(TimelineRunning);
VAR_SETTER(TimelineRunning);
VAR_GETTER(TimelineLoop);
VAR_SETTER(TimelineLoop);
VAR_GETTER(AsyncLoad);
VAR_GETTER(EventData);
VAR_GETTER(IapData);
VAR_GETTER(DisplayAA);
VAR_GETTER(WebglEnabled);
