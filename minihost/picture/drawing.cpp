/*
 * Renders a Scene to PNG bytes with cairo, and measures text with pango using the same layout
 * settings. draw_png paints the background, then walks scene.order, where each entry picks a path,
 * marker, text or clip from the scene's arrays by index. A Clip entry saves the cairo state and
 * applies a rectangle clip, and an Unclip entry restores the saved state. Texts shares one pango
 * layout for every text and caches font descriptions, while Stamps caches each distinct marker
 * look as a small surface that is copied to every marker's place.
 */
#include "picture/drawing.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <new>

namespace mh {

namespace {

// What cairo and pango make goes however the drawing ends, also when memory
// runs out on the way (a std container that cannot grow throws).
struct SurfaceDestroy {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDestroy {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct FontDescriptionFree {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using OwnedSurface = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;
using OwnedContext = std::unique_ptr<cairo_t, ContextDestroy>;

// Glyph outlines and metrics left unhinted, so that a picture is the same
// whatever the screen settings of the machine.
void set_font_options(PangoContext* context) {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    // Gray antialiasing smooths edges without colour fringes that depend on a screen's subpixel
    // layout.
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, o);
    cairo_font_options_destroy(o);
}

// One layout for every text of a picture; a font description per font.
class Texts {
public:
    // After the font options are set on the layout's context, pango_layout_context_changed makes
    // the layout pick them up.
    explicit Texts(cairo_t* cr) : layout_(pango_cairo_create_layout(cr)) {
        set_font_options(pango_layout_get_context(layout_));
        pango_layout_context_changed(layout_);
    }
    ~Texts() {
        for (auto& [key, d] : fonts_) pango_font_description_free(d);
        g_object_unref(layout_);
    }
    Texts(const Texts&) = delete;
    Texts& operator=(const Texts&) = delete;

    // Lays `text` out as plain text (never markup) in `font`, within `room`.
    PangoLayout* lay_out(const std::string& text, const FontSpec& font, Anchor justify, const TextRoom& room) {
        // One layout serves every text, so every property is set on each call; a setting left out
        // would carry over from the text laid out before.
        pango_layout_set_font_description(layout_, description(font));
        const bool bounded = room.width > 0;
        // Widths are in pango units. Clamping to 1..1e6 before scaling keeps the int in range, so
        // a width of 200 becomes 200 * PANGO_SCALE, and -1 means no width limit.
        pango_layout_set_width(layout_, bounded ? static_cast<int>(std::clamp(room.width, 1.0, 1e6) * PANGO_SCALE) : -1);
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
        // Text is cut with an ellipsis only when it is bounded and asks for Cut; otherwise it
        // wraps at words or characters.
        pango_layout_set_ellipsize(layout_, bounded && room.overflow == TextRoom::Overflow::Cut ? PANGO_ELLIPSIZE_END
                                                                                               : PANGO_ELLIPSIZE_NONE);
        pango_layout_set_alignment(layout_, justify == Anchor::End      ? PANGO_ALIGN_RIGHT
                                            : justify == Anchor::Middle ? PANGO_ALIGN_CENTER
                                                                        : PANGO_ALIGN_LEFT);
        // Set as plain text, so characters such as < and & are shown literally.
        pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
        return layout_;
    }
    // The lines' box; `left` is where it begins in the layout, which a
    // bounded layout aligns its lines within.
    TextExtent extent(double* left = nullptr) {
        PangoRectangle logical;
        // The logical extents are in pango units and are divided back to pixels. logical.x is
        // nonzero when alignment shifts lines within a bounded width.
        pango_layout_get_extents(layout_, nullptr, &logical);
        if (left) *left = static_cast<double>(logical.x) / PANGO_SCALE;
        return {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
    }

private:
    PangoFontDescription* description(const FontSpec& font) {
        // Descriptions are cached by family, size, bold and italic, so repeated fonts reuse one
        // description.
        auto key = std::make_tuple(font.family, font.size, font.bold, font.italic);
        auto found = fonts_.find(key);
        if (found != fonts_.end()) return found->second;
        // The unique_ptr frees the new description if emplace throws.
        std::unique_ptr<PangoFontDescription, FontDescriptionFree> owned(pango_font_description_new());
        PangoFontDescription* d = owned.get();
        // An empty family falls back to DejaVu Sans.
        pango_font_description_set_family(d, font.family.empty() ? "DejaVu Sans" : font.family.c_str());
        // The absolute size is in device units, and is never less than 1.
        pango_font_description_set_absolute_size(d, std::max(1.0, font.size) * PANGO_SCALE);
        pango_font_description_set_weight(d, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(d, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        fonts_.emplace(key, d);
        owned.release();   // the map holds it now
        return d;
    }
    PangoLayout* layout_;
    std::map<std::tuple<std::string, double, bool, bool>, PangoFontDescription*> fonts_;
};

class PangoMeasure : public TextMeasure {
public:
    // The 1x1 surface only supplies a cairo context for pango; measurements use the same Texts
    // settings that draw_png uses when drawing.
    PangoMeasure()
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)), cr_(cairo_create(surface_)), texts_(cr_) {}
    ~PangoMeasure() override {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    using TextMeasure::measure;
    // Alignment does not change the box size, so every text is measured left-aligned.
    TextExtent measure(const std::string& text, const FontSpec& font, const TextRoom& room) override {
        texts_.lay_out(text, font, Anchor::Start, room);
        return texts_.extent();
    }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
    Texts texts_;
};

void set_paint(cairo_t* cr, const Paint& p) { cairo_set_source_rgba(cr, p.color.r, p.color.g, p.color.b, p.alpha); }

void path(cairo_t* cr, const PathShape& s) {
    // `points` holds flat x,y pairs, and `starts` gives the first point of each run. With starts
    // {0,3} and 5 points, the runs are points 0..2 and 3..4.
    const size_t points = s.points.size() / 2;
    for (size_t r = 0; r < s.starts.size(); ++r) {
        size_t a = s.starts[r], b = r + 1 < s.starts.size() ? s.starts[r + 1] : points;
        for (size_t i = a; i < b; ++i)
            (i == a ? cairo_move_to : cairo_line_to)(cr, s.points[2 * i], s.points[2 * i + 1]);
        // Each non-empty run is closed separately when the shape is closed.
        if (s.closed && b > a) cairo_close_path(cr);
    }
}

void stroke_style(cairo_t* cr, double width, const std::vector<double>& dash) {
    cairo_set_line_width(cr, width);
    std::vector<double> d;
    // Dash lengths scale with the line width, never by less than 1. A dash of {3,2} at width 4
    // becomes {12,8}, and an empty dash draws a solid line.
    for (double v : dash) d.push_back(v * std::max(1.0, width));
    cairo_set_dash(cr, d.data(), static_cast<int>(d.size()), 0);
}

void symbol_path(cairo_t* cr, const Marker& m) {
    const double r = m.size / 2.0, x = m.x, y = m.y;
    switch (m.symbol) {
        case Symbol::Circle:
            // Starts a new sub-path so that the circle is not joined by a line from the current
            // point.
            cairo_new_sub_path(cr);
            cairo_arc(cr, x, y, r, 0, 2 * M_PI);
            break;
        case Symbol::Square:
            cairo_rectangle(cr, x - r, y - r, 2 * r, 2 * r);
            break;
        case Symbol::Triangle:
        case Symbol::TriangleDown: {
            // s flips the triangle vertically: the apex is r above the centre (y grows downward)
            // and the base is 0.8r below, or the mirror image for TriangleDown.
            double s = m.symbol == Symbol::Triangle ? 1 : -1;
            cairo_move_to(cr, x, y - s * r);
            cairo_line_to(cr, x + r, y + s * r * 0.8);
            cairo_line_to(cr, x - r, y + s * r * 0.8);
            cairo_close_path(cr);
            break;
        }
        case Symbol::Diamond:
            cairo_move_to(cr, x, y - r);
            cairo_line_to(cr, x + r, y);
            cairo_line_to(cr, x, y + r);
            cairo_line_to(cr, x - r, y);
            cairo_close_path(cr);
            break;
        case Symbol::Star:
            for (int i = 0; i < 10; ++i) {
                // Ten points 36° apart, starting straight up, alternate between the outer radius r
                // and the inner radius 0.45r.
                double a = -M_PI / 2 + i * M_PI / 5, rr = i % 2 ? r * 0.45 : r;
                (i == 0 ? cairo_move_to : cairo_line_to)(cr, x + rr * std::cos(a), y + rr * std::sin(a));
            }
            cairo_close_path(cr);
            break;
        case Symbol::Plus:
        case Symbol::X:
        case Symbol::Asterisk: {
            double a0 = m.symbol == Symbol::X ? M_PI / 4 : 0;
            int arms = m.symbol == Symbol::Asterisk ? 3 : 2;
            for (int i = 0; i < arms; ++i) {
                double a = a0 + i * M_PI / arms;
                cairo_move_to(cr, x - r * std::cos(a), y - r * std::sin(a));
                cairo_line_to(cr, x + r * std::cos(a), y + r * std::sin(a));
            }
            break;
        }
    }
}

// These symbols are lines only, with no area to fill.
bool open_symbol(Symbol s) { return s == Symbol::Plus || s == Symbol::X || s == Symbol::Asterisk; }

// Draws one marker's symbol, filled and outlined as it asks.
void draw_symbol(cairo_t* cr, const Marker& m) {
    cairo_new_path(cr);
    symbol_path(cr, m);
    const bool line_only = open_symbol(m.symbol);
    if (m.filled && !line_only) {
        set_paint(cr, m.fill);
        // fill_preserve keeps the path so the outline can be stroked over the fill.
        if (m.outline) cairo_fill_preserve(cr);
        else cairo_fill(cr);
    }
    if (m.outline || line_only || !m.filled) {
        // An open symbol that is filled but not outlined has its lines drawn in the fill paint.
        set_paint(cr, m.outline || !m.filled ? m.stroke : m.fill);
        stroke_style(cr, m.width, {});
        cairo_stroke(cr);
    }
    // Clears the path so that it does not join the next shape.
    cairo_new_path(cr);
}

// Markers of one look are drawn once into a small picture of their own,
// which is then laid at each marker's place, on whole pixels: a million
// markers cost a million small copies, not a million paths to fill.
class Stamps {
public:
    ~Stamps() {
        for (auto& [key, stamp] : stamps_) cairo_surface_destroy(stamp.surface);
    }
    void draw(cairo_t* cr, const Marker& m) {
        const Stamp& s = stamp(m);
        // The stamp's centre pixel is placed on the rounded marker position, so markers snap to
        // whole pixels.
        cairo_set_source_surface(cr, s.surface, std::round(m.x) - s.centre, std::round(m.y) - s.centre);
        cairo_paint(cr);
    }

private:
    struct Stamp {
        cairo_surface_t* surface;
        int centre;
    };
    const Stamp& stamp(const Marker& m) {
        // The key holds every field that draw_symbol reads except the position, so markers
        // differing only in place share one stamp.
        auto key = std::make_tuple(static_cast<int>(m.symbol), m.size, m.filled, m.outline, m.width, m.fill.color.r,
                                   m.fill.color.g, m.fill.color.b, m.fill.alpha, m.stroke.color.r, m.stroke.color.g,
                                   m.stroke.color.b, m.stroke.alpha);
        auto found = stamps_.find(key);
        if (found != stamps_.end()) return found->second;
        // The margin is half the size, plus the line width, plus one pixel. Size 7 and width 1
        // give centre 6 and a 13x13 surface.
        const int centre = static_cast<int>(std::ceil(m.size / 2 + m.width + 1));
        OwnedSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2 * centre + 1, 2 * centre + 1));
        {
            OwnedContext cr(cairo_create(surface.get()));
            Marker at = m;
            at.x = at.y = static_cast<float>(centre);
            // The context is destroyed at the end of the block, before the surface is stored.
            draw_symbol(cr.get(), at);
        }
        // The surface is released from its owner only after emplace succeeds, so a throwing
        // emplace still frees it.
        const Stamp& made = stamps_.emplace(key, Stamp{surface.get(), centre}).first->second;
        surface.release();   // the map holds it now
        return made;
    }
    std::map<std::tuple<int, float, bool, bool, float, double, double, double, double, double, double, double, double>,
             Stamp>
        stamps_;
};

void draw_text(cairo_t* cr, Texts& texts, const TextShape& t) {
    PangoLayout* layout = texts.lay_out(t.text, t.font, t.justify, t.room);
    double left = 0;
    TextExtent e = texts.extent(&left);
    cairo_save(cr);
    cairo_translate(cr, t.x, t.y);
    // The angle is negated because y grows downward, so a positive angle turns the text
    // counterclockwise on screen.
    if (t.angle != 0) cairo_rotate(cr, -t.angle * M_PI / 180);
    // Anchors the box horizontally, with End giving -width and Middle giving -width/2. Subtracting
    // `left` cancels the shift that alignment adds within a bounded layout, so the box itself
    // starts at the anchor.
    double dx = (t.h == Anchor::Start ? 0 : t.h == Anchor::End ? -e.width : -e.width / 2) - left;
    double dy = t.v == Anchor::Start ? 0 : t.v == Anchor::End ? -e.height : -e.height / 2;
    cairo_move_to(cr, dx, dy);
    // The halo is the text's outline stroked in the halo colour, with `backlight` as its alpha and
    // a width of at least 2 or a fifth of the font size; the text is then drawn over it.
    if (t.backlight > 0) {
        pango_cairo_layout_path(cr, layout);
        cairo_set_source_rgba(cr, t.halo.r, t.halo.g, t.halo.b, t.backlight);
        cairo_set_line_width(cr, std::max(2.0, t.font.size / 5));
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_stroke(cr);
        // cairo_stroke clears the path, so the point is set again before the layout is shown.
        cairo_move_to(cr, dx, dy);
    }
    set_paint(cr, t.color);
    pango_cairo_show_layout(cr, layout);
    // Undoes the translation, the rotation and the halo's line settings.
    cairo_restore(cr);
}

// cairo and libpng are C: no exception may pass through them, so running
// out of memory here is the status that says so.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    try {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_NO_MEMORY;
    }
    return CAIRO_STATUS_SUCCESS;
}


}  // namespace

std::unique_ptr<TextMeasure> make_text_measure() { return std::make_unique<PangoMeasure>(); }

bool draw_png(const Scene& scene, std::string& png, std::string& why) {
    // RGB24 has no alpha channel, so the picture is opaque over the painted background.
    OwnedSurface owned_surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, scene.width, scene.height));
    cairo_surface_t* surface = owned_surface.get();
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // A surface that cannot be made, for instance one of unusable size, is reported with
        // cairo's own message.
        why = cairo_status_to_string(cairo_surface_status(surface));
        return false;
    }
    OwnedContext owned_context(cairo_create(surface));
    cairo_t* cr = owned_context.get();
    {
        // Texts and Stamps live in this block, so their layout, fonts and stamp surfaces are freed
        // before the status is read and the context is released.
        Texts texts(cr);
        Stamps stamps;
        cairo_set_source_rgb(cr, scene.background.r, scene.background.g, scene.background.b);
        cairo_paint(cr);
        // With even-odd filling, an inner run inside an outer one leaves a hole.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        for (size_t i = 0; i < scene.order.size(); ++i) {
            const Scene::Entry& entry = scene.order[i];
            switch (entry.kind) {
                case Scene::Kind::Path: {
                    const PathShape& s = scene.paths[entry.index];
                    cairo_new_path(cr);
                    path(cr, s);
                    // The fill keeps the path so the stroke can be drawn on top of it.
                    if (s.fill) {
                        set_paint(cr, s.fill_paint);
                        cairo_fill_preserve(cr);
                    }
                    if (s.stroke) {
                        set_paint(cr, s.stroke_paint);
                        stroke_style(cr, s.width, s.dash);
                        cairo_stroke(cr);
                    }
                    cairo_new_path(cr);
                    break;
                }
                case Scene::Kind::Marker:
                    stamps.draw(cr, scene.markers[entry.index]);
                    break;
                case Scene::Kind::Text:
                    draw_text(cr, texts, scene.texts[entry.index]);
                    break;
                case Scene::Kind::Clip: {
                    // Each clip takes four doubles: x, y, width and height.
                    const double* c = &scene.clips[4 * entry.index];
                    cairo_save(cr);
                    cairo_rectangle(cr, c[0], c[1], c[2], c[3]);
                    // The state is saved before clipping, so the matching Unclip's restore removes
                    // exactly this clip and clips can nest.
                    cairo_clip(cr);
                    break;
                }
                case Scene::Kind::Unclip:
                    cairo_restore(cr);
                    break;
            }
        }
    }
    // Any error recorded on the context while drawing stops the PNG from being written.
    cairo_status_t status = cairo_status(cr);
    owned_context.reset();
    if (status == CAIRO_STATUS_SUCCESS) {
        // `png` is cleared only when writing starts, so it stays untouched if drawing has already
        // failed.
        png.clear();
        status = cairo_surface_write_to_png_stream(surface, append_bytes, &png);
    }
    if (status != CAIRO_STATUS_SUCCESS) {
        why = cairo_status_to_string(status);
        return false;
    }
    return true;
}

}  // namespace mh
