// Draws the progress window's picture: a sheet of paper with a folded corner and a small grid,
// at the picture control's design size (19 x 24 pixels at 96 dpi).
#include <cairo.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 19, 24);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, 1);
    // The page, its outline and the fold.
    cairo_move_to(cr, 1.5, 0.5);
    cairo_line_to(cr, 12.5, 0.5);
    cairo_line_to(cr, 17.5, 5.5);
    cairo_line_to(cr, 17.5, 23.5);
    cairo_line_to(cr, 1.5, 23.5);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
    cairo_stroke(cr);
    cairo_move_to(cr, 12.5, 0.5);
    cairo_line_to(cr, 12.5, 5.5);
    cairo_line_to(cr, 17.5, 5.5);
    cairo_stroke(cr);
    // The grid of cells, in green.
    cairo_set_source_rgb(cr, 0.13, 0.55, 0.25);
    for (double y = 9.5; y <= 21.5; y += 4) {
        cairo_move_to(cr, 4, y);
        cairo_line_to(cr, 15, y);
    }
    for (double x = 4.5; x <= 15; x += 5.25) {
        cairo_move_to(cr, x, 9.5);
        cairo_line_to(cr, x, 21.5);
    }
    cairo_stroke(cr);
    const cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return status == CAIRO_STATUS_SUCCESS ? 0 : 1;
}
