// The texts of a tiny skeleton made by the tests: an atlas of one 64 x 64
// page with two regions, and a skeleton of a root, an arm (x 10, length 20)
// and a hand at the arm's end; slots for a region, a clipping polygon (a U
// shape), a weighted mesh and a bounding box. Callers give it their own
// animations.
#pragma once

#include <string>

inline constexpr const char* kTinyAtlas = R"(
tiny.png
size: 64, 64
format: RGBA8888
filter: Linear, Linear
repeat: none
body
  rotate: false
  xy: 0, 0
  size: 32, 16
  orig: 32, 16
  offset: 0, 0
  index: -1
arm
  rotate: true
  xy: 32, 0
  size: 16, 8
  orig: 16, 8
  offset: 0, 0
  index: -1
)";

inline constexpr const char* kTinySkeletonHead = R"({
  "skeleton": { "width": 64, "height": 64, "fps": 30 },
  "bones": [
    { "name": "root" },
    { "name": "arm", "parent": "root", "x": 10, "length": 20 },
    { "name": "hand", "parent": "arm", "x": 20 }
  ],
  "slots": [
    { "name": "body", "bone": "root", "attachment": "body" },
    { "name": "clip", "bone": "root", "attachment": "clip" },
    { "name": "arm", "bone": "arm", "attachment": "arm", "color": "ff8040c0", "dark": "102030", "blend": "additive" },
    { "name": "hitbox", "bone": "root", "attachment": "box" }
  ],
  "skins": [
    { "name": "default", "attachments": {
      "body": {
        "body": { "width": 32, "height": 16 },
        "body2": { "path": "body", "width": 64, "height": 32 }
      },
      "clip": {
        "clip": { "type": "clipping", "end": "arm", "vertexCount": 8,
                  "vertices": [0,0, 30,0, 30,30, 20,30, 20,10, 10,10, 10,30, 0,30] }
      },
      "arm": {
        "arm": { "type": "mesh", "hull": 4,
                 "uvs": [0,1, 1,1, 1,0, 0,0],
                 "triangles": [0,1,2, 2,3,0],
                 "vertices": [1, 1, 0,-4,1,  2, 1,16,-4,0.5, 2,-4,-4,0.5,  2, 1,16,4,0.5, 2,-4,4,0.5,  1, 1, 0,4,1] }
      },
      "hitbox": {
        "box": { "type": "boundingbox", "vertexCount": 4, "vertices": [-10,-10, 10,-10, 10,10, -10,10] }
      }
    } },
    { "name": "alt", "attachments": { "body": { "body": { "width": 16, "height": 8 } } } }
  ],
  "events": {
    "step": { "int": 3, "float": 1.5, "string": "hi" },
    "silent": {}
  },
  "animations": )";

// The tiny skeleton's JSON text with the given "animations" object.
inline std::string TinySkeletonJson(const std::string& animations = "{}")
{
    return std::string(kTinySkeletonHead) + animations + "\n}\n";
}
