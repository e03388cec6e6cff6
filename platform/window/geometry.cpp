// Window rectangles, client areas and the dialog base units of a VGA screen.
#include "platform/window/window_internal.h"
#include "platform/window/window_watch.h"

using plat::win::Desktop;
using plat::win::WindowKind;
using plat::win::WindowRecord;

namespace plat::win {

namespace {

constexpr int kThickFrame = 4;   // SM_CXFRAME, SM_CXDLGFRAME of Windows 3.1 on VGA
constexpr int kBorder = 1;       // SM_CXBORDER
constexpr int kCaption = 18;     // caption bar below the frame's top edge
constexpr int kMaxDepth = 64;    // parents followed before a chain is taken as broken

}

// Gives the frame's width on one side, so a window loses it twice in each direction, and the
// caption's height, lost once. A captioned modal dialog gets 4 and 18, which puts its client area
// 4 right of and 22 below its corner.
FrameMetrics FrameOf(DWORD style, WindowKind kind)
{
    FrameMetrics metrics = {0, 0};
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the whole mask is compared; a window
    // with only one of the two bits has no caption bar.
    bool captioned = (style & WS_CAPTION) == WS_CAPTION;
    bool modal = kind == WindowKind::Dialog && (style & DS_MODALFRAME) != 0;
    bool dialogFrameOnly = (style & WS_CAPTION) == WS_DLGFRAME;
    // The thick frame is tested first because a captioned style also contains WS_BORDER, which
    // alone would give the thin one.
    if ((style & WS_THICKFRAME) != 0 || modal || dialogFrameOnly)
        metrics.frame = kThickFrame;
    else if ((style & WS_BORDER) != 0)
        metrics.frame = kBorder;
    if (captioned)
        metrics.caption = kCaption;
    return metrics;
}

// Walks up through the parents, adding each client origin (lock held).
POINT ClientOrigin(Desktop& desktop, const WindowRecord& record)
{
    FrameMetrics metrics = FrameOf(record.style, record.kind);
    // A child's rect is relative to its parent's client area, a top-level window's to the screen.
    // A frameless child at (10, 20) in a captioned modal dialog at (100, 100) starts at (10, 20),
    // and the loop adds 104 and 122, giving (114, 142).
    POINT origin = {record.rect.left + metrics.frame, record.rect.top + metrics.frame + metrics.caption};
    const WindowRecord* current = &record;
    // Ends at the first window without WS_CHILD, whose rect is already in screen coordinates. The
    // depth limit keeps a cycle of parents from looping forever with the lock held.
    for (int depth = 0; depth < kMaxDepth && (current->style & WS_CHILD) != 0; ++depth) {
        const WindowRecord* parent = desktop.Find(current->parent);
        if (parent == nullptr)
            break;
        FrameMetrics parentMetrics = FrameOf(parent->style, parent->kind);
        origin.x += parent->rect.left + parentMetrics.frame;
        origin.y += parent->rect.top + parentMetrics.frame + parentMetrics.caption;
        current = parent;
    }
    return origin;
}

}

void GetWindowRect(HWND window, RECT* rect)
{
    if (rect == nullptr)
        return;
    Desktop& desktop = Desktop::Instance();
    // Held to the end of the function, since record points into the desktop's own data and
    // ClientOrigin expects the lock.
    auto lock = desktop.Lock();
    const WindowRecord* record = desktop.Find(window);
    if (record == nullptr) {
        *rect = RECT{0, 0, 0, 0};
        return;
    }
    plat::win::FrameMetrics metrics = plat::win::FrameOf(record->style, record->kind);
    POINT client = plat::win::ClientOrigin(desktop, *record);
    // Takes the window's own frame and caption back off its client origin, leaving the outer
    // corner on the screen for children and top-level windows alike.
    int left = client.x - metrics.frame;
    int top = client.y - metrics.frame - metrics.caption;
    *rect = RECT{left, top, left + (record->rect.right - record->rect.left),
                 top + (record->rect.bottom - record->rect.top)};
}

void GetClientRect(HWND window, RECT* rect)
{
    if (rect == nullptr)
        return;
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    const WindowRecord* record = desktop.Find(window);
    *rect = RECT{0, 0, 0, 0};
    if (record == nullptr)
        return;
    plat::win::FrameMetrics metrics = plat::win::FrameOf(record->style, record->kind);
    // A captioned modal dialog of 200 by 100 has a client area of 192 by 74: 100 less two frames
    // of 4 and a caption of 18.
    int width = record->rect.right - record->rect.left - 2 * metrics.frame;
    int height = record->rect.bottom - record->rect.top - 2 * metrics.frame - metrics.caption;
    // A window smaller than its frame gets an empty client area, not a negative one.
    rect->right = width > 0 ? width : 0;
    rect->bottom = height > 0 ? height : 0;
}

void ClientToScreen(HWND window, POINT* point)
{
    if (point == nullptr)
        return;
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    const WindowRecord* record = desktop.Find(window);
    // An unknown window leaves the point as it was.
    if (record == nullptr)
        return;
    POINT origin = plat::win::ClientOrigin(desktop, *record);
    point->x += origin.x;
    point->y += origin.y;
}

// x and y are screen coordinates for a top-level window, parent-client ones for a child.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    {
        // The inner block releases the lock before TellWindowChanged, because hosts hear of
        // changes without it.
        Desktop& desktop = Desktop::Instance();
        auto lock = desktop.Lock();
        WindowRecord* record = desktop.Find(window);
        if (record == nullptr)
            return FALSE;
        // Stored as given, in the coordinates ClientOrigin expects; a negative size becomes 0, so
        // right and bottom never lie before left and top.
        record->rect = RECT{x, y, x + (width > 0 ? width : 0), y + (height > 0 ? height : 0)};
    }
    plat::win::TellWindowChanged(window, plat::WindowChange::Place);
    return TRUE;
}

// The system font of Windows 3.1 on VGA: 8 pixels wide, 16 high.
LONG GetDialogBaseUnits()
{
    // Width in the low word, height in the high word. A horizontal dialog unit is a quarter of the
    // width and a vertical one an eighth of the height, so 2 pixels each.
    return MAKELONG(8, 16);
}
