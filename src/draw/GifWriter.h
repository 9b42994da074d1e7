// Animated GIF files recorded from surfaces: gif_open starts a GIF of a fixed
// size, gif_add_surface appends a surface's pixels as one frame with its
// delay, gif_save and gif_save_buffer encode the whole animation (giflib)
// into a file of the save area or a binary buffer.
//
// A GIF id is a slot of the open-GIF table; saving empties it. Frames use the
// fixed 3-3-2 palette (quality 0) or a palette of their own made by the
// NeuQuant colour quantiser; every frame carries the looping block and its
// graphics control block with the delay.
//
// Main thread only (the pixels are read back from the graphics device).
#pragma once

#include <cstdint>

// Registers gif_add_surface, gif_save, gif_save_buffer and gif_open.
void GifWriter_Register();
// Closes every GIF never saved, with its buffer (shutdown).
void GifWriter_FreeAll();
// The 3-3-2 palette index of a colour (red in the low byte).
uint8_t GifWriter_PaletteIndex(uint32_t colour);

// The NeuQuant neural-net colour quantiser (floating point, three reserved
// colours: black, white and the first sampled pixel).
class NeuQuant {
public:
    // factor 1 (every pixel) to 30 (one in thirty); outside that a fatal
    // report "Sample must be 1..30".
    explicit NeuQuant(int factor);
    // Pixels with red in bits 0-7, green 8-15, blue 16-23; fewer than 503 is a
    // fatal report "Gif too small". False when reported.
    bool Init(const uint32_t* pixels, int width, int height);
    // Learns, then sorts the colour map and builds its index.
    void Process();
    // The position in the sorted colour map nearest to the pixel.
    int Lookup(uint32_t pixel) const;
    // Sorted colour map entry k as red, green, blue.
    void Colour(int k, uint8_t* red, uint8_t* green, uint8_t* blue) const;

private:
    void SetupNet();
    void Learn();
    int Contest(const double colour[3]);
    void AlterNeighbours(double a, int radius, int i, const double colour[3]);
    void Unbias();
    void BuildIndex();

    int m_factor;
    const uint32_t* m_pixels = nullptr;
    int m_count = 0;
    double m_network[256][3] = {};
    int m_colourMap[256][4] = {};
    int m_index[256] = {};
    double m_bias[256] = {};
    double m_frequency[256] = {};
};
