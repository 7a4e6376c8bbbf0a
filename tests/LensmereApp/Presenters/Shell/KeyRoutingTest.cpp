/*
 * Tests the route from a raw key or wheel event to an application command. physicalKey first
 * reduces a native scan code, or the Qt key if there is none, to a position on the keyboard.
 * keyAction then weighs that position against the modifiers and a KeyContext describing the
 * window, and dropsRepeat decides whether an auto-repeated event is ignored. Wheel input takes a
 * parallel path through verticalScrollDelta and scrollAction. The results are plain values, so no
 * event loop is needed.
 */
#include "LensmereApp/Presenters/Shell/KeyRouting.h"

#include <gtest/gtest.h>

#include <limits>

using namespace KeyRouting;

namespace {

// Baseline in which the keys of the main view work: an image is open in a folder of 3. The tests
// below change one or more fields of a copy, so a different result can be traced to those fields.
KeyContext browsing() {
    KeyContext c;
    c.hasImage = true;
    c.folderImageCount = 3;
    return c;
}

}  // namespace

TEST(KeyRoutingTest, KeysAreFoundByPhysicalPositionAndKeypadDigitsAreNotShortcuts) {
    // X11 key codes are the Linux input codes plus 8, so F, input code 33, arrives as 41. The code
    // wins over the Qt key: Key_Y is passed, yet the result is f.
    EXPECT_EQ(physicalKey(33 + 8, Qt::Key_Y, {}), PhysicalKey::f);  // F's position on any layout
    EXPECT_EQ(physicalKey(11 + 8, Qt::Key_Agrave, {}), PhysicalKey::digit0);
    EXPECT_EQ(physicalKey(82 + 8, Qt::Key_0, Qt::KeypadModifier), PhysicalKey::none);  // keypad 0
    // A scan code of 0 means none was delivered, so the Qt key decides. The keypad modifier then
    // excludes digits but not arrows.
    EXPECT_EQ(physicalKey(0, Qt::Key_F, {}), PhysicalKey::f);
    EXPECT_EQ(physicalKey(0, Qt::Key_1, Qt::KeypadModifier), PhysicalKey::none);
    EXPECT_EQ(physicalKey(0, Qt::Key_Left, Qt::KeypadModifier), PhysicalKey::left);
    EXPECT_EQ(physicalKey(0, Qt::Key_Q, {}), PhysicalKey::none);
    // 5 is nonzero but below the offset of 8, so it maps to no key and does not fall back to
    // Key_F.
    EXPECT_EQ(physicalKey(5, Qt::Key_F, {}), PhysicalKey::none);  // not an X11/Wayland code
}

TEST(KeyRoutingTest, EachKeyActsOnlyWhenItsConditionHolds) {
    struct Row {
        PhysicalKey key;
        KeyContext context;
        KeyAction expected;
    };
    KeyContext noImage;
    noImage.folderImageCount = 3;
    KeyContext single = browsing();
    single.folderImageCount = 1;
    KeyContext grid = browsing();
    grid.gridMode = true;
    KeyContext selected = browsing();
    selected.annotationSelected = true;
    // Left at its defaults: no image and no files in the folder. The grid key needs files but no
    // image, so it works with noImage and not here.
    KeyContext emptyFolder;
    const Row rows[] = {
        {PhysicalKey::f, browsing(), KeyAction::toggleFavorite},
        {PhysicalKey::f, noImage, KeyAction::none},
        {PhysicalKey::g, noImage, KeyAction::toggleGrid},
        {PhysicalKey::g, emptyFolder, KeyAction::none},
        {PhysicalKey::z, browsing(), KeyAction::toggleClippingWarning},
        {PhysicalKey::z, noImage, KeyAction::none},
        {PhysicalKey::digit1, browsing(), KeyAction::toggleActualSize},
        {PhysicalKey::digit0, noImage, KeyAction::none},
        {PhysicalKey::digit2, browsing(), KeyAction::toggleCompare},
        {PhysicalKey::digit2, single, KeyAction::none},
        {PhysicalKey::left, browsing(), KeyAction::navigatePrevious},
        {PhysicalKey::right, single, KeyAction::none},
        {PhysicalKey::right, grid, KeyAction::none},
        {PhysicalKey::backspace, browsing(), KeyAction::none},
        {PhysicalKey::backspace, selected, KeyAction::deleteSelectedAnnotation},
        {PhysicalKey::forwardDelete, selected, KeyAction::deleteSelectedAnnotation},
        {PhysicalKey::space, browsing(), KeyAction::none},
        {PhysicalKey::escape, browsing(), KeyAction::none},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(keyAction(row.key, {}, row.context), row.expected) << int(row.key);
    }
}

TEST(KeyRoutingTest, ModifiersTextFieldsAndOtherWindowsLetKeysPass) {
    const KeyContext c = browsing();
    // Shift alone does not block a key, unlike Ctrl, Alt and Meta, which leave the key to other
    // shortcuts.
    EXPECT_EQ(keyAction(PhysicalKey::f, Qt::ShiftModifier, c), KeyAction::toggleFavorite);
    for (Qt::KeyboardModifier blocking : {Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
        EXPECT_EQ(keyAction(PhysicalKey::f, blocking, c), KeyAction::none);
    }
    // Each copy differs from the working baseline in one field, so any one of them is enough to
    // stop both the letter and the arrow.
    KeyContext typing = c;
    typing.textFieldFocused = true;
    KeyContext sheet = c;
    sheet.modalOpen = true;
    KeyContext elsewhere = c;
    elsewhere.mainWindowFocused = false;
    for (const KeyContext& blocked : {typing, sheet, elsewhere}) {
        EXPECT_EQ(keyAction(PhysicalKey::f, {}, blocked), KeyAction::none);
        EXPECT_EQ(keyAction(PhysicalKey::right, {}, blocked), KeyAction::none);
    }
}

TEST(KeyRoutingTest, SpaceAndEscapeTakeTheFirstRuleThatMatches) {
    KeyContext blinkAnimated = browsing();
    blinkAnimated.sideBySideBlink = true;
    blinkAnimated.animatedImage = true;
    // Blinking is tested before animation: both flags are set here and only the blink flips.
    // Without it the same key starts or stops the animation.
    EXPECT_EQ(keyAction(PhysicalKey::space, {}, blinkAnimated), KeyAction::flipBlink);
    KeyContext animated = browsing();
    animated.animatedImage = true;
    EXPECT_EQ(keyAction(PhysicalKey::space, {}, animated), KeyAction::startAnimation);
    animated.playingAnimation = true;
    EXPECT_EQ(keyAction(PhysicalKey::space, {}, animated), KeyAction::stopAnimation);

    KeyContext c = browsing();
    // All three modes are on at once, and each press of Escape ends only the foremost one. The
    // flags are cleared by hand because keyAction just names the action and changes no state.
    c.cropMode = c.eyedropperActive = c.slideshowRunning = true;
    EXPECT_EQ(keyAction(PhysicalKey::escape, {}, c), KeyAction::leaveCropMode);
    c.cropMode = false;
    EXPECT_EQ(keyAction(PhysicalKey::escape, {}, c), KeyAction::disarmEyedropper);
    c.eyedropperActive = false;
    EXPECT_EQ(keyAction(PhysicalKey::escape, {}, c), KeyAction::stopSlideshow);
}

TEST(KeyRoutingTest, ScrollZoomsOneStepOutsideTheDeadZoneWithCtrlOrAlt) {
    ScrollContext c;
    c.hasImage = true;
    EXPECT_EQ(scrollAction(0.21, Qt::ControlModifier, c), ScrollAction::zoomIn);
    // The size of the delta does not matter beyond its sign: -40 still gives a single zoomOut.
    EXPECT_EQ(scrollAction(-40, Qt::AltModifier, c), ScrollAction::zoomOut);
    // The dead zone includes its border, so exactly 0.2 does nothing while 0.21 zooms. NaN must
    // also end in none, although it compares false with any limit.
    EXPECT_EQ(scrollAction(0.2, Qt::ControlModifier, c), ScrollAction::none);
    EXPECT_EQ(scrollAction(-0.2, Qt::ControlModifier, c), ScrollAction::none);
    EXPECT_EQ(scrollAction(std::numeric_limits<double>::quiet_NaN(), Qt::ControlModifier, c), ScrollAction::none);
    EXPECT_EQ(scrollAction(3, Qt::MetaModifier, c), ScrollAction::none);
    EXPECT_EQ(scrollAction(3, {}, c), ScrollAction::none);
    ScrollContext grid = c;
    grid.gridMode = true;
    EXPECT_EQ(scrollAction(3, Qt::ControlModifier, grid), ScrollAction::none);
    ScrollContext sheet = c;
    sheet.modalOpen = true;
    EXPECT_EQ(scrollAction(3, Qt::ControlModifier, sheet), ScrollAction::none);

    // A nonzero first value is taken as it is; otherwise the second is divided by 120, the angle
    // Qt reports for one notch of a common wheel. So -15 becomes -0.125, inside the dead zone of
    // 0.2.
    EXPECT_DOUBLE_EQ(verticalScrollDelta(0, 120), 1);
    EXPECT_DOUBLE_EQ(verticalScrollDelta(0, -15), -0.125);  // a fine wheel step stays in the dead zone
    EXPECT_DOUBLE_EQ(verticalScrollDelta(7, 120), 7);
}

TEST(KeyRoutingTest, HeldArrowRepeatsAreDroppedOnlyWhileALoadRuns) {
    // The two flags are auto-repeat and loading. Both must be set and the action must be
    // navigation, otherwise the key goes through.
    EXPECT_TRUE(dropsRepeat(KeyAction::navigateNext, true, true));
    EXPECT_TRUE(dropsRepeat(KeyAction::navigatePrevious, true, true));
    EXPECT_FALSE(dropsRepeat(KeyAction::navigateNext, false, true));  // a fresh press always moves
    EXPECT_FALSE(dropsRepeat(KeyAction::navigateNext, true, false));
    EXPECT_FALSE(dropsRepeat(KeyAction::toggleFavorite, true, true));  // only navigation is held back
}
