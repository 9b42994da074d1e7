// A game shader's vertex stage for the tests: positions placed through the
// engine's matrices, the vertex colour handed on to the pixel stage as
// v_colour. Its reflection: the "Matrices" buffer holding vt_Matrices, and
// the inputs POSITION and COLOR.
#pragma once

inline constexpr const char* kColourVertexSource = R"(#version 330 core
layout(std140) uniform vs_cb0 { mat4 vt_Matrices[5]; };
in vec3 in_POSITION0;
in vec4 in_COLOR0;
out vec4 v_colour;
void main() { v_colour = in_COLOR0; gl_Position = vec4(in_POSITION0, 1.0) * vt_Matrices[4]; }
)";
