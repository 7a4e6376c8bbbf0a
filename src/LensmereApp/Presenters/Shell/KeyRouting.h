#pragma once
// The window's single-key shortcuts and its modifier-plus-scroll zoom, decided apart from any event object.
//
// Keys are matched by physical position, so the same keys act on every keyboard layout: the platform's scan code
// (evdev code + 8 under X11 and Wayland) when the event has one, else the Qt key (offscreen and synthetic events),
// where keypad digits never count. ⌘ is Ctrl and ⌥ is Alt here; the Mac's Control key has no shortcut role, so
// Meta (the Super key) blocks a shortcut like Ctrl and Alt do, but does not make a scroll zoom.
//
// Pure functions; safe from any thread. The application's event filter builds the inputs from the view model and
// the focus state, runs the returned action and consumes the event only when an action was returned.
#include <Qt>

namespace KeyRouting {

enum class PhysicalKey { none, f, g, z, digit1, digit2, digit0, space, backspace, forwardDelete, escape, left, right };

enum class KeyAction {
    none,  // not ours: the event continues unchanged
    toggleFavorite,
    toggleGrid,
    toggleClippingWarning,  // invert the warning, then redraw the annotations only
    toggleActualSize,
    toggleCompare,
    zoomFit,
    flipBlink,
    startAnimation,
    stopAnimation,
    deleteSelectedAnnotation,
    leaveCropMode,
    disarmEyedropper,
    stopSlideshow,
    navigatePrevious,
    navigateNext,
};

enum class ScrollAction { none, zoomIn, zoomOut };

// Each qualifying scroll zooms by exactly this factor, whatever its delta; deltas within the dead zone pass on.
inline constexpr double kScrollZoomFactor = 1.08;
inline constexpr double kScrollDeadZone = 0.2;

struct KeyContext {
    bool mainWindowFocused = true;  // the main window is the focus window
    bool modalOpen = false;         // a modal window, sheet or popup is open
    bool textFieldFocused = false;  // typing goes to a text field
    bool hasImage = false;
    int folderImageCount = 0;
    bool gridMode = false;
    bool sideBySideBlink = false;  // side-by-side view with the blink layout
    bool animatedImage = false;
    bool playingAnimation = false;
    bool annotationSelected = false;
    bool cropMode = false;
    bool eyedropperActive = false;
    bool slideshowRunning = false;
};

// The physical key of an event: from the native scan code when there is one, else from the Qt key, where a key
// carrying the keypad modifier is never a shortcut key.
PhysicalKey physicalKey(quint32 nativeScanCode, int qtKey, Qt::KeyboardModifiers modifiers);

// What a key press does in the window. Ctrl, Alt or Meta leave the key to the menus; Shift does not count.
KeyAction keyAction(PhysicalKey key, Qt::KeyboardModifiers modifiers, const KeyContext& context);

// A held arrow key: its repeats are dropped when they were sent while the image the key asked for was still
// loading, so the image in view stays at most one load behind the key. Presses that are not repeats always act.
bool dropsRepeat(KeyAction action, bool autoRepeat, bool loadRunning);

struct ScrollContext {
    bool mainWindowFocused = true;
    bool modalOpen = false;
    bool hasImage = false;
    bool gridMode = false;
};

// What a wheel event does: with Ctrl or Alt held over an image outside the grid, one zoom step per event.
// `verticalDelta` is in notches for a wheel (angle delta ÷ 120) or in pixels for a touchpad; NaN passes on.
ScrollAction scrollAction(double verticalDelta, Qt::KeyboardModifiers modifiers, const ScrollContext& context);

// The vertical delta that scrollAction expects, from a wheel event's pixel and angle deltas (pixels when the
// device reports them, else notches).
double verticalScrollDelta(int pixelDeltaY, int angleDeltaY);

}  // namespace KeyRouting
