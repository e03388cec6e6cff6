// Units, fitting and placing.
#include "platform/dialog_host/layout.h"

#include <algorithm>
#include <cmath>

#include "platform/dialog_host/code_page.h"

namespace dlghost {

namespace {

// Turns a dialog's unit measures into pixels, then places its controls and its window.
// LayOutControls starts from the font's units, grows both by one factor and stores the result in
// the dialog; SizeClientArea, PlaceControl and PlaceWindow read those stored units, so they give
// sensible results only after it. PlaceWindow works from the client size, before any frame is
// known, and KeepOnScreen corrects the position from the real frame.
constexpr char kAverageSample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr double kGrowthStep = 1.0625;
constexpr double kLargestGrowth = 2.0;

int Pixels(int units, double perUnit)
{
    // Halves round away from zero, also for the negative offsets PlaceWindow can pass: 14 units at
    // 1.75 are 24.5, so 25 pixels, and -14 units give -25.
    return static_cast<int>(std::lround(units * perUnit));
}

// Whether a static text has room in its cell: wrapped at the cell's width, all its lines;
// else its one line.
bool TextFits(const Control& control, int width, int height)
{
    GtkLabel* label = GTK_LABEL(control.widget);
    PangoLayout* layout = gtk_widget_create_pango_layout(control.widget, gtk_label_get_text(label));
    if (gtk_label_get_line_wrap(label)) {
        // Pango measures in its own units, PANGO_SCALE to the pixel. Since an overlong word may be
        // broken too, a wrapped text that needs more room mostly shows it in its height.
        pango_layout_set_width(layout, width * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    int needWidth = 0, needHeight = 0;
    pango_layout_get_pixel_size(layout, &needWidth, &needHeight);
    g_object_unref(layout);
    return needWidth <= width && needHeight <= height;
}

// Whether the control's text has room in its cell at these units: a static text as it
// is drawn, a button its natural width, every control its least height.
bool Fits(const Control& control, double unitX, double unitY)
{
    // Counted as fitting, so that a control with nothing to measure never makes the dialog grow.
    if (control.widget == nullptr || control.kind == ControlKind::Other)
        return true;
    int width = Pixels(control.cx, unitX);
    int height = Pixels(control.cy, unitY);
    if (control.kind == ControlKind::Static)
        return TextFits(control, width, height);
    int least = 0, natural = 0;
    gtk_widget_get_preferred_height(control.widget, &least, &natural);
    if (least > height)
        return false;
    // An edit field scrolls its text, so only its height matters.
    if (control.kind == ControlKind::Edit)
        return true;
    gtk_widget_get_preferred_width(control.widget, &least, &natural);
    return natural <= width;
}

bool AllFit(const Dialog& dialog, double unitX, double unitY)
{
    return std::all_of(dialog.controls.begin(), dialog.controls.end(),
                       [&](const Control& control) { return Fits(control, unitX, unitY); });
}

}

void FontUnits(GtkWidget* window, double* unitX, double* unitY)
{
    // The sample has 52 letters. If it measures 364 pixels, 364 / 26 is 14, the average becomes 15
    // / 2 = 7 and unitX 1.75. The minimums of 4 and 8 keep both units at 1.0 or more.
    PangoLayout* layout = gtk_widget_create_pango_layout(window, kAverageSample);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    // Windows rounds the average width to a whole pixel: (width / 26 + 1) / 2.
    int average = (width / 26 + 1) / 2;
    *unitX = std::max(average, 4) / 4.0;
    *unitY = std::max(height, 8) / 8.0;
}

void LayOutControls(Dialog& dialog)
{
    double unitX = 0, unitY = 0;
    FontUnits(dialog.window, &unitX, &unitY);
    double growth = 1.0;
    // The last factor tried is about 1.95 (eleven steps); if that fails too, the loop ends at
    // about 2.07 without another check, so a very long text may still be cut.
    while (growth < kLargestGrowth && !AllFit(dialog, unitX * growth, unitY * growth))
        growth *= kGrowthStep;
    dialog.unitX = unitX * growth;
    dialog.unitY = unitY * growth;
    SizeClientArea(dialog);
    for (Control& control : dialog.controls)
        PlaceControl(dialog, control);
}

void SizeClientArea(Dialog& dialog)
{
    int width = Pixels(dialog.cx, dialog.unitX), height = Pixels(dialog.cy, dialog.unitY);
    // A GtkLayout keeps its scrollable size apart from its widget size, so both are set alike.
    gtk_widget_set_size_request(dialog.fixed, width, height);
    gtk_layout_set_size(GTK_LAYOUT(dialog.fixed), static_cast<guint>(width), static_cast<guint>(height));
}

void PlaceControl(Dialog& dialog, Control& control)
{
    if (control.widget == nullptr)
        return;
    gtk_widget_set_size_request(control.widget, Pixels(control.cx, dialog.unitX), Pixels(control.cy, dialog.unitY));
    gtk_layout_move(GTK_LAYOUT(dialog.fixed), control.widget, Pixels(control.x, dialog.unitX),
                    Pixels(control.y, dialog.unitY));
}

namespace {

// The work area of the monitor that the window is on (or, before it is, the primary one).
bool WorkArea(GtkWidget* window, GdkRectangle* area)
{
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkWindow* shown = gtk_widget_get_window(window);
    GdkMonitor* monitor = shown != nullptr && gtk_widget_get_mapped(window)
                              ? gdk_display_get_monitor_at_window(display, shown)
                              : gdk_display_get_primary_monitor(display);
    // GDK may know no primary monitor; the first one then stands in.
    if (monitor == nullptr)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr)
        return false;
    gdk_monitor_get_workarea(monitor, area);
    return area->width > 0 && area->height > 0;
}

// The left (or top) edge that keeps an extent wholly inside the area, or at its start
// when it is larger than the area.
int Within(int start, int extent, int areaStart, int areaExtent)
{
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // requires. In an area from 0 to 1920, an extent of 400 starting at 1700 moves to 1520; an
    // extent of 2000 starts at 0.
    return std::clamp(start, areaStart, std::max(areaStart, areaStart + areaExtent - extent));
}

// Whether the dialog goes to the middle of the work area.
bool CentredOnMonitor(const Dialog& dialog, GdkWindow* ownerShown, int width, int height, const GdkRectangle& area)
{
    // Asked twice, with the client size and later with the frame size, so a dialog that fits only
    // without its frame is not centred again.
    return ownerShown == nullptr && dialog.centred && width <= area.width && height <= area.height;
}

GdkWindow* ShownWindowOf(const Dialog* owner)
{
    return owner != nullptr && owner->fixed != nullptr ? gtk_widget_get_window(owner->fixed) : nullptr;
}

}

void PlaceWindow(Dialog& dialog, const Dialog* owner)
{
    GdkRectangle area;
    if (!WorkArea(dialog.window, &area))
        return;
    int width = Pixels(dialog.cx, dialog.unitX);
    int height = Pixels(dialog.cy, dialog.unitY);
    GtkWindow* window = GTK_WINDOW(dialog.window);
    GdkWindow* ownerShown = ShownWindowOf(owner);
    int x = area.x + Pixels(dialog.x, dialog.unitX);
    int y = area.y + Pixels(dialog.y, dialog.unitY);
    if (CentredOnMonitor(dialog, ownerShown, width, height, area)) {
        x = area.x + (area.width - width) / 2;
        y = area.y + (area.height - height) / 2;
    } else if (ownerShown != nullptr) {
        int originX = 0, originY = 0;
        gdk_window_get_origin(ownerShown, &originX, &originY);
        // Both positions are in dialog units, so their difference is scaled by the owner's units,
        // to match its controls: 60 against 20 at 1.75 lies 70 pixels right of the owner's client
        // origin.
        x = originX + Pixels(dialog.x - owner->x, owner->unitX);
        y = originY + Pixels(dialog.y - owner->y, owner->unitY);
    }
    // With this gravity the move names the frame's top left corner, which KeepOnScreen relies on
    // when it passes frame coordinates.
    gtk_window_set_gravity(window, GDK_GRAVITY_NORTH_WEST);
    gtk_window_move(window, Within(x, width, area.x, area.width), Within(y, height, area.y, area.height));
}

void KeepOnScreen(Dialog& dialog, const Dialog* owner)
{
    GdkWindow* shown = gtk_widget_get_window(dialog.window);
    GdkRectangle area, frame;
    if (shown == nullptr || !WorkArea(dialog.window, &area))
        return;
    gdk_window_get_frame_extents(shown, &frame);
    int x = frame.x, y = frame.y;
    if (CentredOnMonitor(dialog, ShownWindowOf(owner), frame.width, frame.height, area)) {
        x = area.x + (area.width - frame.width) / 2;
        y = area.y + (area.height - frame.height) / 2;
    }
    x = Within(x, frame.width, area.x, area.width);
    y = Within(y, frame.height, area.y, area.height);
    // A frame already in place causes no further move request.
    if (x != frame.x || y != frame.y)
        gtk_window_move(GTK_WINDOW(dialog.window), x, y);
}

std::string MnemonicLabel(const std::string& text)
{
    std::string label;
    // The pair is tested before the single '&', and its second character skipped: "&Save && E_xit"
    // becomes "_Save & E__xit". Going byte by byte is sound in UTF-8, where bytes of longer
    // characters never equal '&' or '_'.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_')
            label += "__";
        else if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&')
            label += '&', ++i;
        else if (text[i] == '&')
            label += '_';
        else
            label += text[i];
    }
    return label;
}

std::string ToUtf8(const std::string& text)
{
    // A code page 1252 character takes at most three bytes in UTF-8, as the euro sign does, so ten
    // characters get 31 bytes before the string is cut to the length written.
    std::string out(text.size() * 3 + 1, '\0');
    out.resize(Cp1252ToUtf8(text.data(), text.size(), out.data(), out.size()));
    return out;
}

}
