// The graphics context's links to the rest of the toolkit: its registration in the instance
// and the font back end's per-context state.
#include "toolkit/graphics/graphics_links_private.h"

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_lattix_draw_glyph.h"
#include "toolkit/graphics/graphics_private.h"

void graphics_register(GravuGraphics *graphics) {
    set_graphics(graphics->instance, graphics);
}

void graphics_unregister(GravuGraphics *graphics) {
    if (get_graphics(graphics->instance) == graphics) set_graphics(graphics->instance, nullptr);
}

int graphics_create_font_state(GravuGraphics *graphics) {
    return Ov_Gui_LattixFont_ContextInit(graphics);
}

void graphics_release_font_state(GravuGraphics *graphics) {
    Ov_Gui_LattixFont_ContextDeinit(graphics);
    graphics->font_state = nullptr;
}

int graphics_reset_font_state(GravuGraphics *graphics) {
    if (!graphics) return kGravuInvalid;
    graphics_release_font_state(graphics);
    graphics_free_glyph_textures(graphics);
    return graphics_create_font_state(graphics);
}
