// Modal dialogs behind Win32-shaped calls (HWND, messages, DialogBoxParam),
// so the launcher and setup dialogs keep the calls they are written with;
// drawn with SDL 1.2 before the magazine's video mode is set: push buttons, check boxes, radio groups,
// digit-only edit boxes, labels and group boxes laid out in dialog units
// (one unit = 1.5 pixels each way), plus the few device-context and bitmap
// calls a dialog needs to show a picture. Keys: Return presses the focused
// push button or the default one, Escape is IDCANCEL, Tab and Shift+Tab move
// the focus, Space clicks the focused button, the arrows move within a radio
// group and the caret within an edit box. The window's close box sends
// WM_CLOSE. Events come from sdl().SDL_WaitEvent, so tests feed their own.
#pragma once

#include <cstdint>

typedef int BOOL;
typedef unsigned int UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t INT_PTR;
typedef const char* LPCSTR;

struct DialogWindow;
struct DialogDC;
struct DialogBitmap;
struct DialogModule;
typedef DialogWindow* HWND;
typedef DialogDC* HDC;
typedef DialogBitmap* HBITMAP;
typedef void* HGDIOBJ;
typedef const DialogModule* HINSTANCE;
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

enum {
    WM_DESTROY = 0x0002,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
};

enum { IDOK = 1, IDCANCEL = 2 };
enum { BN_CLICKED = 0, EN_CHANGE = 0x0300 };
enum { BST_UNCHECKED = 0, BST_CHECKED = 1 };
enum { SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004 };
enum : unsigned long { SRCCOPY = 0x00CC0020 };

inline unsigned dialog_loword(uintptr_t v) { return (unsigned)(v & 0xFFFF); }
inline unsigned dialog_hiword(uintptr_t v) { return (unsigned)((v >> 16) & 0xFFFF); }
inline WPARAM dialog_command(unsigned id, unsigned code) { return (WPARAM)((code << 16) | (id & 0xFFFF)); }

// ---- Resources ------------------------------------------------------------

enum DialogControlKind {
    DLG_PUSHBUTTON,
    DLG_DEFPUSHBUTTON,   // pressed by Return when no other push button has the focus
    DLG_CHECKBOX,        // ticks itself when clicked
    DLG_RADIOBUTTON,     // consecutive radio buttons form one group
    DLG_NUMBER_EDIT,     // digits only, at most 9 typed
    DLG_LABEL,
    DLG_GROUPBOX,
};

// Positions and sizes in dialog units, as a resource script gives them.
struct DialogControl {
    int id;
    int kind;
    const char* text;
    int x, y, width, height;
};

struct DialogTemplate {
    const char* name;
    const char* caption;
    int width, height;         // dialog units
    const DialogControl* controls;
    int controlCount;
};

// A bitmap resource is a picture of the issue: an 8-bit BMP reached through
// the archive. When the issue has none, a plain picture of the given size is
// made instead.
struct DialogBitmapResource {
    const char* name;
    const char* file;          // DATA/... name
    int width, height;
};

// The resources of one program (what HINSTANCE stands for).
struct DialogModule {
    const DialogTemplate* dialogs;
    int dialogCount;
    const DialogBitmapResource* bitmaps;
    int bitmapCount;
};

enum { DIALOG_UNIT_NUMERATOR = 3, DIALOG_UNIT_DENOMINATOR = 2 };
// Dialog units to pixels (rounded down).
inline int dialog_units_to_pixels(int units) { return units * DIALOG_UNIT_NUMERATOR / DIALOG_UNIT_DENOMINATOR; }

// ---- Dialogs ----------------------------------------------------------------

// The whole scale a dialog is shown at, chosen from the desktop's size
// (0 × 0 when unknown) as the program likes its windows; null (the default)
// is scale 1. A scale whose window would not fit the desktop's width and
// 90 % of its height is cut to one that does. The controls stay laid out
// at scale 1: the picture is enlarged and the pointer mapped back.
typedef int (*DialogScaleRule)(int desktopWidth, int desktopHeight);
void dialog_set_scale_rule(DialogScaleRule rule);

// Opens the window (initialising SDL video when nobody has, and closing it
// again afterwards), sends WM_INITDIALOG with param, runs the modal loop
// until EndDialog and returns its result; -1 for an unknown template or a
// window that could not be opened.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
HWND GetDlgItem(HWND dialog, int id);
// The dialog whose modal loop is running (null outside one).
HWND GetActiveWindow();

BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// 0 with *translated 0 unless the text is a number that fits.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
UINT GetDlgItemTextA(HWND dialog, int id, char* text, int size);
// Labels only (at most 127 characters are kept); a "\n" starts another line
// of the label, DIALOG_GLYPH_HEIGHT pixels lower.
BOOL SetDlgItemTextA(HWND dialog, int id, const char* text);
// Moves or sizes a control, or sizes the dialog's window (in pixels).
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

// ---- Device contexts and bitmaps ------------------------------------------

// The dialog window's drawing surface; null when the window has none.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);
HDC CreateCompatibleDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// SRCCOPY only.
BOOL BitBlt(HDC target, int x, int y, int cx, int cy, HDC source, int sx, int sy, unsigned long rop);
BOOL DeleteDC(HDC dc);
BOOL DeleteObject(HGDIOBJ object);

// ---- The dialogs' text face -------------------------------------------------

struct Pix;
enum { DIALOG_GLYPH_ADVANCE = 6, DIALOG_GLYPH_HEIGHT = 16 };
// Draws text with its cell's top row at y; scale 1 gives 8 × 16 cells
// advanced by 6 pixels. Clipped to the target.
void dialog_draw_text(Pix* target, int x, int y, const char* text, uint32_t colour, int scale);
int dialog_text_width(const char* text, int scale);
