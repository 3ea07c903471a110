// The graphics context's links to the rest of the toolkit: its registration in the instance,
// the font back end's per-context state and the asset cache's image entries.
#pragma once

#include <cstdint>

#include "toolkit/graphics/gravu_graphics.h"

// Registers the context in its instance (and removes it again).
void graphics_register(GravuGraphics *graphics);
void graphics_unregister(GravuGraphics *graphics);

// Creates and releases the font back end's state of the context (its glyph and kerning caches).
int graphics_create_font_state(GravuGraphics *graphics);
void graphics_release_font_state(GravuGraphics *graphics);
// Makes the font state again from the font files, dropping the glyphs, kerning pairs and glyph
// textures kept so far (the reset commands, after a locale or resource change).
int graphics_reset_font_state(GravuGraphics *graphics);
