/*
 * Routes window-level input to the editor before views and shortcuts get it. eventFilter() sorts
 * events by type; key events go to handleKey(), which collects the editor's state into a
 * KeyContext, asks KeyRouting for an action and has run() carry it out. Wheel events follow the
 * same pattern with a smaller context, and drops go to the shell. Returning true consumes an
 * event, false lets it travel on. The time and duration of the last key action are kept between
 * calls to recognise repeats that piled up behind it.
 */
#include "LensmereApp/App/AppEventFilter.h"

#include "KestKit/UI/FocusState.h"
#include "LensmereApp/Presenters/Shell/KeyRouting.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/Views/Shell/ShellController.h"

#include <QDropEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QQuickWindow>
#include <QWheelEvent>

using KeyRouting::KeyAction;
using VM = EditorViewModel;

namespace {

// Carries out an action without checking whether it fits the state; keyAction() has decided that
// from the context. This matters for the toggles: leaveCropMode calls toggleCropMode(), which
// would enter crop mode if it were off.
void run(EditorViewModel* vm, KeyAction action) {
    switch (action) {
        case KeyAction::none:
            return;
        case KeyAction::toggleFavorite:
            vm->toggleCurrentFavorite();
            return;
        case KeyAction::toggleGrid:
            vm->toggleGridView();
            return;
        case KeyAction::toggleClippingWarning:
            // Same pair of calls as the button in the adjust tab: the overlay setting changes, the
            // edit does not, so refreshing the annotations is enough.
            vm->setShowClippingWarning(!vm->showClippingWarning());
            vm->refreshAnnotationsOnly();
            return;
        case KeyAction::toggleActualSize:
            vm->toggleActualSize();
            return;
        case KeyAction::toggleCompare:
            vm->toggleSideBySideCompare();
            return;
        case KeyAction::zoomFit:
            vm->zoomFit();
            return;
        case KeyAction::flipBlink:
            vm->setIsBlinkShowingSecondary(!vm->isBlinkShowingSecondary());
            return;
        case KeyAction::startAnimation:
            vm->startAnimationPlayback();
            return;
        case KeyAction::stopAnimation:
            vm->stopAnimationPlayback();
            return;
        case KeyAction::deleteSelectedAnnotation:
            vm->deleteSelectedAnnotation();
            return;
        case KeyAction::leaveCropMode:
            vm->toggleCropMode();
            return;
        case KeyAction::disarmEyedropper:
            vm->setIsEyedropperActive(false);
            return;
        case KeyAction::stopSlideshow:
            vm->stopSlideshow();
            return;
        case KeyAction::navigatePrevious:
            vm->navigatePrevious();
            return;
        case KeyAction::navigateNext:
            vm->navigateNext();
            return;
    }
}

}  // namespace

// Both pointers are kept without ownership and used without a null check, so the view model and
// the shell must outlive the filter. The window comes later through setMainWindow(); until then
// window_ is null and no key press, wheel or drop is handled.
AppEventFilter::AppEventFilter(EditorViewModel* viewModel, ShellController* shell, QObject* parent)
    : QObject(parent), vm_(viewModel), shell_(shell) {}

bool AppEventFilter::mainWindowFocused() const {
    // The null test is needed because focusWindow() is null when no window of the program has
    // focus; comparing two nulls would count as focused.
    return window_ && QGuiApplication::focusWindow() == window_;
}

bool AppEventFilter::handleKey(QObject* watched, QKeyEvent* event) {
    // A key press reaches the filter once per receiver (the window, then the items); the window's turn decides.
    if (event->type() == QEvent::KeyPress && watched != window_) return false;
    // The state is collected anew for each event, so the claim and the press that follows are each
    // judged by the state at their own moment.
    KeyRouting::KeyContext context;
    context.mainWindowFocused = mainWindowFocused();
    context.modalOpen = FocusState::popupOrModalOpen(window_);
    context.textFieldFocused = FocusState::focusedTextField() != nullptr;
    context.hasImage = vm_->hasImage();
    context.folderImageCount = int(vm_->folderImages().size());
    context.gridMode = vm_->viewMode() == VM::WorkspaceViewMode::grid;
    // Blink is a layout of the side-by-side view, and the layout setting alone does not say that
    // this view is showing. Both must hold.
    context.sideBySideBlink =
        vm_->viewMode() == VM::WorkspaceViewMode::sideBySide && vm_->compareLayout() == VM::CompareLayoutMode::blink;
    context.animatedImage = vm_->isAnimatedImage();
    context.playingAnimation = vm_->isPlayingAnimation();
    context.annotationSelected = vm_->selectedAnnotationID().has_value();
    context.cropMode = vm_->isCropMode();
    context.eyedropperActive = vm_->isEyedropperActive();
    context.slideshowRunning = vm_->isSlideshowRunning();
    const KeyRouting::PhysicalKey key =
        KeyRouting::physicalKey(event->nativeScanCode(), event->key(), event->modifiers());
    const KeyAction action = KeyRouting::keyAction(key, event->modifiers(), context);
    if (action == KeyAction::none) return false;
    // The claim returns before run(), because the same key arrives again as a KeyPress; acting on
    // both would toggle a setting on and straight off again.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();  // ours: no shortcut may take it, the press comes to us
        return true;
    }
    // A repeat that was sent while the last key's load still ran has waited in the queue: acting on it would
    // leave the picture ever further behind the key, and run on after the key is let go. The picture's full-size
    // decode does not count: it runs behind the picture, one at a time.
    const qint64 sinceLastKey = qint64(event->timestamp()) - qint64(lastKeyTimestamp_);
    const bool queuedDuringLoad = sinceLastKey >= 0 && sinceLastKey * 1000000 < lastLoadNanoseconds_;
    // A dropped repeat is still consumed, so no view reacts to it. The stored time and duration
    // stay as they are, and the next repeat is measured against the last key that really acted.
    if (KeyRouting::dropsRepeat(action, event->isAutoRepeat(), queuedDuringLoad)) return true;
    // Measures only what run() does before it returns; work it leaves running in the background is
    // not counted.
    QElapsedTimer load;
    load.start();
    run(vm_, action);
    lastKeyTimestamp_ = event->timestamp();
    lastLoadNanoseconds_ = load.nsecsElapsed();
    return true;
}

bool AppEventFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // A read-only text keeps no key from the menus: its selection's Copy comes back through the menu command.
            if (FocusState::isReadOnlyText(watched)) {
                // Ignoring the event leaves the key open to shortcuts, and returning true keeps
                // the text item from claiming it.
                event->ignore();
                return true;
            }
            return handleKey(watched, static_cast<QKeyEvent*>(event));
        case QEvent::KeyPress:
            return handleKey(watched, static_cast<QKeyEvent*>(event));
        case QEvent::Wheel: {
            if (watched != window_) return false;
            auto* wheel = static_cast<QWheelEvent*>(event);
            KeyRouting::ScrollContext context;
            context.mainWindowFocused = mainWindowFocused();
            context.modalOpen = FocusState::popupOrModalOpen(window_);
            context.hasImage = vm_->hasImage();
            context.gridMode = vm_->viewMode() == VM::WorkspaceViewMode::grid;
            // Only the vertical parts count, so a purely sideways scroll has a delta of zero.
            const double delta = KeyRouting::verticalScrollDelta(wheel->pixelDelta().y(), wheel->angleDelta().y());
            switch (KeyRouting::scrollAction(delta, wheel->modifiers(), context)) {
                case KeyRouting::ScrollAction::none:
                    // Scrolling that is not a zoom goes on to the views, which need it for their
                    // own lists and panes.
                    return false;
                case KeyRouting::ScrollAction::zoomIn:
                    vm_->zoomIn(KeyRouting::kScrollZoomFactor);
                    return true;
                case KeyRouting::ScrollAction::zoomOut:
                    vm_->zoomOut(KeyRouting::kScrollZoomFactor);
                    return true;
            }
            return false;
        }
        // Moves are accepted as well as the entry, since the drop target is asked again while the
        // drag travels. Both event classes derive from QDropEvent, which makes the shared cast
        // valid.
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            if (watched != window_) return false;
            static_cast<QDropEvent*>(event)->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            if (watched != window_) return false;
            auto* drop = static_cast<QDropEvent*>(event);
            // The mime data is handed over while the drop event is still being handled, as it
            // belongs to the drag and must not be kept for later.
            if (drop->mimeData()) shell_->openDrop(*drop->mimeData());
            drop->acceptProposedAction();
            return true;
        }
        default:
            return false;
    }
}
