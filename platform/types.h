// The Windows 3.1 types that the system's code is written in. Far pointers are plain
// pointers; 16-bit and 32-bit quantities keep their exact widths.
#pragma once

#include <cstddef>
#include <compare>
#include <cstdint>
#include <type_traits>

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint16_t UINT;   // 16 bits, as on Windows 3.1
typedef int BOOL;
typedef uint16_t WPARAM;
typedef int32_t LPARAM;
typedef int32_t LRESULT;

// A handle of one kind: the 16-bit value that Windows 3.1 gives out, as a type of its own,
// so that a window handle passed where an instance or a memory handle belongs fails to
// compile instead of naming something else. A number becomes a handle without ceremony
// (0, a value read from a record or a message); a handle becomes a number only when asked
// (Value(), or static_cast), and never becomes a handle of another kind. The layout is
// the 16-bit value's, so records that hold handles keep their sizes.
template <typename Kind>
class Handle16 {
public:
    Handle16() = default;
    constexpr Handle16(uint16_t value) : value_(value) {}
    constexpr uint16_t Value() const { return value_; }
    constexpr explicit operator uint16_t() const { return value_; }
    constexpr explicit operator bool() const { return value_ != 0; }
    friend constexpr bool operator==(Handle16 a, Handle16 b) = default;
    friend constexpr auto operator<=>(Handle16 a, Handle16 b) = default;
    // Shown as its number wherever a stream shows it (logs, test messages).
    template <typename Stream>
    requires requires(Stream& out) { out.flush(); }
    friend Stream& operator<<(Stream& out, Handle16 handle)
    {
        out << handle.value_;
        return out;
    }

private:
    uint16_t value_;
};

struct WindowHandleKind;
struct InstanceHandleKind;
struct GlobalHandleKind;
struct IconHandleKind;
struct CursorHandleKind;
struct BrushHandleKind;
struct MenuHandleKind;
struct DeviceContextHandleKind;

typedef uint16_t HANDLE;   // a handle of no particular kind
typedef Handle16<WindowHandleKind> HWND;
typedef Handle16<InstanceHandleKind> HINSTANCE;
typedef Handle16<GlobalHandleKind> HGLOBAL;
typedef Handle16<IconHandleKind> HICON;
typedef Handle16<CursorHandleKind> HCURSOR;
typedef Handle16<BrushHandleKind> HBRUSH;
typedef Handle16<MenuHandleKind> HMENU;
typedef Handle16<DeviceContextHandleKind> HDC;
typedef int HFILE;   // a DOS file handle: a small number, -1 for none

static_assert(sizeof(HWND) == 2 && alignof(HWND) == 2 && sizeof(HINSTANCE) == 2 && sizeof(HGLOBAL) == 2);
static_assert(std::is_trivial_v<HWND> && std::is_standard_layout_v<HWND>,
              "a handle is a plain 16-bit value in records of fixed layout");
static_assert(!std::is_convertible_v<HINSTANCE, HWND> && !std::is_convertible_v<HWND, HINSTANCE> &&
                  !std::is_convertible_v<HWND, HGLOBAL> && !std::is_convertible_v<HGLOBAL, HINSTANCE>,
              "handles of different kinds do not mix");
static_assert(std::is_convertible_v<WORD, HWND> && !std::is_convertible_v<HWND, WORD>,
              "a number becomes a handle; a handle becomes a number only when asked");

typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
inline constexpr HFILE HFILE_ERROR = -1;

inline constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
inline constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>(v >> 16); }
inline constexpr BYTE LOBYTE(WORD v) { return static_cast<BYTE>(v & 0xFF); }
inline constexpr BYTE HIBYTE(WORD v) { return static_cast<BYTE>(v >> 8); }
inline constexpr LPARAM MAKELPARAM(WORD low, WORD high)
{
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
inline constexpr LONG MAKELONG(WORD low, WORD high) { return MAKELPARAM(low, high); }

// A resource named by number travels in a name pointer whose high bits are zero.
inline LPCSTR MAKEINTRESOURCE(UINT id) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id)); }
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

struct POINT {
    int x;
    int y;
};

struct RECT {
    int left;
    int top;
    int right;
    int bottom;
};

static_assert(sizeof(WORD) == 2 && sizeof(DWORD) == 4 && sizeof(UINT) == 2);
