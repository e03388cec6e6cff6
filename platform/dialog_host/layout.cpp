// Units, fitting and placing.
#include "platform/dialog_host/layout.h"

#include <algorithm>
#include <cmath>

#include "platform/dialog_host/code_page.h"
#include "platform/window/host_protocol.h"

namespace dlghost {

namespace {

// Turns dialog units into pixels and fits a dialog to the desktop's font and monitor.
// LayOutControls takes the font's units, enlarges them while some control is too small for its
// content, stores them in the Dialog and then sizes the client area and places the controls.
// SizeClientArea, PlaceControl and PlaceWindow read those stored units, so they must run after it.
// The two text helpers at the end prepare labels and captions for GTK.
constexpr char kAverageSample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr double kGrowthStep = 1.0625;
constexpr double kLargestGrowth = 2.0;

int Pixels(int units, double perUnit)
{
    return static_cast<int>(std::lround(units * perUnit));
}

// Whether a static text has room in its cell: wrapped at the cell's width, all its lines;
// else its one line.
bool TextFits(const Control& control, int width, int height)
{
    GtkLabel* label = GTK_LABEL(control.widget);
    // A fresh layout in the widget's font has no ellipsis, so a one-line text is measured at its
    // full length. The label's text comes without its mnemonic marks.
    PangoLayout* layout = gtk_widget_create_pango_layout(control.widget, gtk_label_get_text(label));
    if (gtk_label_get_line_wrap(label)) {
        // Pango measures in its own units, PANGO_SCALE to the pixel.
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
    // An entry scrolls a long text, so only its height matters.
    if (control.kind == ControlKind::Edit)
        return true;
    gtk_widget_get_preferred_width(control.widget, &least, &natural);
    return natural <= width;
}

// Stops at the first control that doesn't fit; a dialog without controls fits at once.
bool AllFit(const Dialog& dialog, double unitX, double unitY)
{
    return std::all_of(dialog.controls.begin(), dialog.controls.end(),
                       [&](const Control& control) { return Fits(control, unitX, unitY); });
}

}

// The sample has 52 letters. At 364 pixels wide, 364 / 26 is 14 and (14 + 1) / 2 is 7, so unitX is
// 1.75; a height of 15 gives a unitY of 1.875. The lower bounds keep both units at 1 or more.
void FontUnits(GtkWidget* window, double* unitX, double* unitY)
{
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
    // Both units grow by the same factor, which keeps the dialog's proportions. The limit ends the
    // loop after at most 12 steps, at about 2.07, even if something still doesn't fit. Measuring
    // comes before PlaceControl, because a size request counts towards a widget's preferred size.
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
    // The request gives the window its size; the call below sets the extent of the layout's own
    // area to match.
    gtk_widget_set_size_request(dialog.fixed, width, height);
    gtk_layout_set_size(GTK_LAYOUT(dialog.fixed), static_cast<guint>(width), static_cast<guint>(height));
}

void PlaceControl(Dialog& dialog, Control& control)
{
    if (control.widget == nullptr)
        return;
    gtk_widget_set_size_request(control.widget, Pixels(control.cx, dialog.unitX), Pixels(control.cy, dialog.unitY));
    // Works only for a widget that AddControl has already put into this layout.
    gtk_layout_move(GTK_LAYOUT(dialog.fixed), control.widget, Pixels(control.x, dialog.unitX),
                    Pixels(control.y, dialog.unitY));
}

void PlaceWindow(Dialog& dialog)
{
    GdkDisplay* display = gtk_widget_get_display(dialog.window);
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Some displays name no primary monitor; then the first one serves, and with none at all the
    // window isn't moved.
    if (monitor == nullptr)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr)
        return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int width = Pixels(dialog.cx, dialog.unitX);
    int height = Pixels(dialog.cy, dialog.unitY);
    // The offset is taken from the centre of the platform's screen. With a work area 1920 wide
    // from 0, a dialog 100 units left of centre at 1.75 per unit lands at 960 - 175 = 785.
    int x = area.x + area.width / 2 + Pixels(dialog.x - plat::hostproto::kScreenUnitsX / 2, dialog.unitX);
    int y = area.y + area.height / 2 + Pixels(dialog.y - plat::hostproto::kScreenUnitsY / 2, dialog.unitY);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. A window 1200 wide in an area of 1000 therefore starts at the area's left edge.
    x = std::clamp(x, area.x, std::max(area.x, area.x + area.width - width));
    y = std::clamp(y, area.y, std::max(area.y, area.y + area.height - height));
    gtk_window_move(GTK_WINDOW(dialog.window), x, y);
}

std::string MnemonicLabel(const std::string& text)
{
    std::string label;
    // Bytes can be compared singly, since no part of a longer UTF-8 character equals '_' or '&'.
    // The pair "&&" is tested before the single '&' and both are consumed, so "R&&D_&Go" becomes
    // "R&D___Go".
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
    // A 1252 byte becomes at most three bytes, and one more is for the terminator, so nothing is
    // cut. The result is an ordinary string, which is why edit text goes through ChangeEditText
    // instead.
    std::string out(text.size() * 3 + 1, '\0');
    out.resize(Cp1252ToUtf8(text.data(), text.size(), out.data(), out.size()));
    return out;
}

}
