/*
 * Turns raw key and wheel input into an action in two steps, without touching any event object.
 * physicalKey first reduces a scan code, or a Qt key when there is no scan code, to one
 * position-based key; keyAction then weighs that key against the modifiers and the window state.
 * Wheel input takes a parallel path, with verticalScrollDelta producing the number that
 * scrollAction judges. dropsRepeat runs on the result of keyAction, since it needs to know whether
 * the action navigates. Nothing is stored between calls, so the context passed in has to be
 * current.
 */
#include "LensmereApp/Presenters/Shell/KeyRouting.h"

#include <cmath>

namespace KeyRouting {
namespace {

// evdev key codes (linux/input-event-codes.h); X11 and Wayland keycodes are these plus 8.
constexpr quint32 kXkbOffset = 8;
// Expects the code with the offset already removed: X11 code 41 arrives here as 33 and gives f,
// whatever letter the layout prints on that key. Keypad digits have codes of their own that are
// not listed, so they end in none.
PhysicalKey fromEvdev(quint32 code) {
    switch (code) {
        case 33:
            return PhysicalKey::f;
        case 34:
            return PhysicalKey::g;
        case 44:
            return PhysicalKey::z;
        case 2:
            return PhysicalKey::digit1;
        case 3:
            return PhysicalKey::digit2;
        case 11:
            return PhysicalKey::digit0;
        case 57:
            return PhysicalKey::space;
        case 14:
            return PhysicalKey::backspace;
        case 111:
            return PhysicalKey::forwardDelete;
        case 1:
            return PhysicalKey::escape;
        case 105:
            return PhysicalKey::left;
        case 106:
            return PhysicalKey::right;
        default:
            return PhysicalKey::none;
    }
}

// Reached only for events without a scan code. Here the letter follows the active layout, because
// Qt has already translated it.
PhysicalKey fromQtKey(int key) {
    switch (key) {
        case Qt::Key_F:
            return PhysicalKey::f;
        case Qt::Key_G:
            return PhysicalKey::g;
        case Qt::Key_Z:
            return PhysicalKey::z;
        case Qt::Key_1:
            return PhysicalKey::digit1;
        case Qt::Key_2:
            return PhysicalKey::digit2;
        case Qt::Key_0:
            return PhysicalKey::digit0;
        case Qt::Key_Space:
            return PhysicalKey::space;
        case Qt::Key_Backspace:
            return PhysicalKey::backspace;
        case Qt::Key_Delete:
            return PhysicalKey::forwardDelete;
        case Qt::Key_Escape:
            return PhysicalKey::escape;
        case Qt::Key_Left:
            return PhysicalKey::left;
        case Qt::Key_Right:
            return PhysicalKey::right;
        default:
            return PhysicalKey::none;
    }
}

// The gate shared by keys and scrolling. Text-field focus is left out on purpose of the signature:
// keyAction adds that test itself, while a focused field does not stop a scroll zoom.
bool imageKeysAllowed(bool mainWindowFocused, bool modalOpen) {
    return mainWindowFocused && !modalOpen;
}

}  // namespace

PhysicalKey physicalKey(quint32 nativeScanCode, int qtKey, Qt::KeyboardModifiers modifiers) {
    // The comparison must come before the subtraction: the code is unsigned, so 3 - 8 would wrap
    // to a huge number.
    if (nativeScanCode > kXkbOffset) return fromEvdev(nativeScanCode - kXkbOffset);
    // Codes 1 to 8 are present but match no evdev key, so they give none instead of falling
    // through to the layout-dependent Qt key.
    if (nativeScanCode != 0) return PhysicalKey::none;
    if (modifiers & Qt::KeypadModifier) {
        // The arrows also carry the keypad flag on some platforms; only the keypad's digits are other keys.
        if (qtKey == Qt::Key_Left || qtKey == Qt::Key_Right) return fromQtKey(qtKey);
        return PhysicalKey::none;
    }
    return fromQtKey(qtKey);
}

KeyAction keyAction(PhysicalKey key, Qt::KeyboardModifiers modifiers, const KeyContext& c) {
    // While typing, even Escape and Backspace yield none here, so the field receives them.
    if (!imageKeysAllowed(c.mainWindowFocused, c.modalOpen) || c.textFieldFocused) return KeyAction::none;
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return KeyAction::none;
    // Moving or comparing needs a second image; the grid is content with one.
    const bool browsable = c.folderImageCount >= 2;
    switch (key) {
        case PhysicalKey::f:
            return c.hasImage ? KeyAction::toggleFavorite : KeyAction::none;
        case PhysicalKey::g:
            return c.folderImageCount > 0 ? KeyAction::toggleGrid : KeyAction::none;
        case PhysicalKey::z:
            return c.hasImage ? KeyAction::toggleClippingWarning : KeyAction::none;
        case PhysicalKey::digit1:
            return c.hasImage ? KeyAction::toggleActualSize : KeyAction::none;
        case PhysicalKey::digit2:
            return browsable ? KeyAction::toggleCompare : KeyAction::none;
        case PhysicalKey::digit0:
            return c.hasImage ? KeyAction::zoomFit : KeyAction::none;
        case PhysicalKey::space:
            // Space has two uses and the blink layout wins, so an animated image shown there flips
            // instead of starting or stopping.
            if (c.sideBySideBlink) return KeyAction::flipBlink;
            if (c.animatedImage) return c.playingAnimation ? KeyAction::stopAnimation : KeyAction::startAnimation;
            return KeyAction::none;
        case PhysicalKey::backspace:
        case PhysicalKey::forwardDelete:
            return c.annotationSelected ? KeyAction::deleteSelectedAnnotation : KeyAction::none;
        case PhysicalKey::escape:
            // One press ends one state, in this order. With crop mode and a slideshow both on, the
            // first Escape leaves crop mode and the next one, given an updated context, stops the
            // slideshow.
            if (c.cropMode) return KeyAction::leaveCropMode;
            if (c.eyedropperActive) return KeyAction::disarmEyedropper;
            if (c.slideshowRunning) return KeyAction::stopSlideshow;
            return KeyAction::none;
        case PhysicalKey::left:
            return browsable && !c.gridMode ? KeyAction::navigatePrevious : KeyAction::none;
        case PhysicalKey::right:
            return browsable && !c.gridMode ? KeyAction::navigateNext : KeyAction::none;
        case PhysicalKey::none:
            return KeyAction::none;
    }
    return KeyAction::none;
}

ScrollAction scrollAction(double verticalDelta, Qt::KeyboardModifiers modifiers, const ScrollContext& c) {
    if (!imageKeysAllowed(c.mainWindowFocused, c.modalOpen)) return ScrollAction::none;
    if (!c.hasImage || c.gridMode) return ScrollAction::none;
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier))) return ScrollAction::none;
    // Both comparisons are strict, so exactly 0.2 does nothing, and NaN fails both and reaches the
    // final none.
    if (verticalDelta > kScrollDeadZone) return ScrollAction::zoomIn;
    if (verticalDelta < -kScrollDeadZone) return ScrollAction::zoomOut;
    return ScrollAction::none;
}

double verticalScrollDelta(int pixelDeltaY, int angleDeltaY) {
    // Pixels win whenever they are non-zero. Otherwise an angle of 120 becomes 1.0 and zooms,
    // while a fine step of 15 becomes 0.125 and stays inside the dead zone.
    if (pixelDeltaY != 0) return pixelDeltaY;
    return angleDeltaY / 120.0;
}

// All three conditions are needed: a fresh press acts even during a load, and a repeated key with
// another action is never dropped here.
bool dropsRepeat(KeyAction action, bool autoRepeat, bool loadRunning) {
    const bool navigation = action == KeyAction::navigatePrevious || action == KeyAction::navigateNext;
    return navigation && autoRepeat && loadRunning;
}

}  // namespace KeyRouting
