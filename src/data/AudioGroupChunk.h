// The audio engine's AGRP chunk: the table of audio groups with their
// names. Every offset read is checked against the file.
#pragma once

#include <cstdint>

bool AudioGroup_Load(uint32_t payload, uint32_t length);
