/*
 * Builds the macro page's four child controls and keeps them in step with a MacroEditor reached
 * through hooks. Input from the controls goes to the editor through report(), and keys caught by
 * an event filter on the native window go through keyEvent(); each then calls update(), which
 * compares the last shown view with the editor's current one and applies only the differences. The
 * updating_ flag stops the control signals raised by those changes from reaching the editor again.
 * While the view says recording the keyboard is grabbed, and a right-click over the event list may
 * open a context menu whose command goes back to the editor.
 */
#include "ui/MacroPageControls.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <chrono>

#include "ui/CKorMenu.h"
#include "ui/InterfaceFonts.h"
#include "ui/QtConvert.h"

namespace kor {

namespace {

// xkb keycodes of the keys that may come without a scan code.
constexpr std::uint32_t XKB_ESCAPE = 9;
constexpr std::uint32_t XKB_RETURN = 36;
constexpr std::uint32_t XKB_F10 = 76;
constexpr std::uint32_t XKB_KEYPAD_ENTER = 104;

std::string utf8(const QString& text) {
    // toStdString converts to UTF-8.
    return text.toStdString();
}

void applyLines(QListWidget& list, const LinesUpdate& update) {
    const int keep = static_cast<int>(update.keep);
    // Rows from keep onward go bottom up, so indexes still to remove don't shift: 5 rows with keep
    // 2 removes rows 4, 3, 2, then the new lines are appended; takeItem hands the item over, so it
    // is deleted here.
    for (int row = list.count() - 1; row >= keep; --row) delete list.takeItem(row);
    for (const std::string& line : update.append) list.addItem(toQString(line));
}

void selectRow(QListWidget& list, int row) {
    // Out of range, -1 included, leaves no current row and no selection.
    if (row < 0 || row >= list.count()) {
        list.setCurrentRow(-1);
        list.clearSelection();
        return;
    }
    list.setCurrentRow(row);
}

QLineEdit* makeEdit(QWidget& window, const char* name, int id, const QRect& rect) {
    auto* edit = new QLineEdit(&window);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setProperty("controlId", id);
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignCenter);
    edit->setGeometry(rect);
    return edit;
}

template <typename List>
List* makeList(QWidget& window, const char* name, int id, const QRect& rect) {
    auto* list = new List(&window);
    list->setObjectName(QString::fromLatin1(name));
    list->setProperty("controlId", id);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setGeometry(rect);
    return list;
}

}  // namespace

int KeyAges::ageOf(std::uint64_t timestamp, std::uint64_t nowMs) {
    // Events without a timestamp count as age 0.
    if (timestamp == 0) return 0;
    // offset is now minus the event's timestamp in 32-bit arithmetic; the first offset since reset
    // becomes the base, and the age is how far later offsets exceed it: base 3 and offset 53 give
    // 50.
    const auto offset = static_cast<std::uint32_t>(nowMs - timestamp);
    if (!base_) base_ = offset;
    // The signed cast turns a wrapped difference back into a negative number, which moves the base
    // down and gives 0.
    const auto age = static_cast<std::int32_t>(offset - *base_);
    if (age < 0) {
        base_ = offset;
        return 0;
    }
    // Ages above MAX_AGE_MS are capped at it.
    return std::min<int>(age, MacroRecorder::MAX_AGE_MS);
}

std::uint64_t monotonicMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

std::uint32_t nativeScanCodeOf(const QKeyEvent& event) {
    // When the platform gives no scan code, four keys get fixed xkb codes and every other key
    // gives 0.
    if (event.nativeScanCode() != 0) return event.nativeScanCode();
    switch (event.key()) {
        case Qt::Key_Return:
            return XKB_RETURN;
        case Qt::Key_Enter:
            return XKB_KEYPAD_ENTER;
        case Qt::Key_Escape:
            return XKB_ESCAPE;
        case Qt::Key_F10:
            return XKB_F10;
        default:
            return 0;
    }
}

MacroPageControls::MacroPageControls(QWidget& window, MacroPageHooks hooks)
    : window_(window), hooks_(std::move(hooks)) {}

MacroPageControls::~MacroPageControls() {
    // The grab and the event filter outlive nothing of this object.
    releaseKeyboard();
    if (watched_) watched_->removeEventFilter(this);
}

MacroEditor* MacroPageControls::editor() const {
    return hooks_.editor ? hooks_.editor() : nullptr;
}

std::array<QWidget*, 4> MacroPageControls::controls() const {
    return {repeatCountEdit_.data(), macroNameEdit_.data(), macroListBox_.data(),
            eventListBox_.data()};
}

void MacroPageControls::create(const SkinLayouts& layouts) {
    // create may be called again; the old controls go first.
    destroy();
    repeatCountEdit_ = makeEdit(window_, "repeatCountEdit", REPEAT_COUNT_EDIT_ID,
                                toQRect(layouts.repeatCountEditRect));
    macroNameEdit_ =
        makeEdit(window_, "macroNameEdit", MACRO_NAME_EDIT_ID, toQRect(layouts.macroNameEditRect));
    macroNameEdit_->setMaxLength(MacroPageView::NAME_MAX_UNITS);
    macroListBox_ = makeList<QListWidget>(window_, "macroListBox", MACRO_LIST_ID,
                                          toQRect(layouts.macroListRect));
    eventListBox_ = makeList<CEditableListBox>(window_, "eventListBox", EVENT_LIST_ID,
                                               toQRect(layouts.eventListRect));
    const QPalette palette = childControlPalette();
    const QFont font = hooks_.labelFont ? hooks_.labelFont() : window_.font();
    for (QWidget* control : controls()) {
        control->setPalette(palette);
        control->setAutoFillBackground(true);
        control->setFont(font);
        control->show();
    }
    connectControls();
    // New controls show nothing yet.
    shown_ = MacroPageView{};
}

void MacroPageControls::connectControls() {
    connect(macroListBox_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Changes made by update() itself are ignored; shown_ is set first so the next update sees
        // the control already in this state and leaves it alone.
        if (updating_) return;
        shown_.macroSelection = row;
        report([row](MacroEditor& ed) { ed.macroSelectionChanged(row); });
    });
    connect(eventListBox_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (updating_) return;
        shown_.eventSelection = row;
        report([row](MacroEditor& ed) { ed.eventSelectionChanged(row); });
    });
    connect(macroNameEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (updating_) return;
        shown_.nameText = utf8(text);
        // Capture by reference is enough because report() runs the call before the lambda returns.
        report([&](MacroEditor& ed) { ed.nameEdited(shown_.nameText); });
    });
    connect(repeatCountEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (updating_) return;
        shown_.repeatText = utf8(text);
        report([&](MacroEditor& ed) { ed.repeatEdited(shown_.repeatText); });
    });
    CEditableListBox& events = *eventListBox_;
    // The event list's own callbacks carry typing, scrolling, resizing and in-place editing to the
    // editor.
    events.charTyped = [this](std::uint32_t c) {
        report([c](MacroEditor& ed) { ed.eventListChar(c); });
    };
    events.scrolled = [this] { report([](MacroEditor& ed) { ed.closeEdit(EditEnd::Scrolled); }); };
    events.resized = [this] { report([](MacroEditor& ed) { ed.closeEdit(EditEnd::Resized); }); };
    events.editTextEdited = [this](const QString& text) {
        const std::string t = utf8(text);
        report([&t](MacroEditor& ed) { ed.editTextChanged(t); });
    };
    events.editFocusLost = [this] {
        report([](MacroEditor& ed) { ed.closeEdit(EditEnd::FocusLost); });
    };
}

void MacroPageControls::destroy() {
    if (eventListBox_) {
        CEditableListBox& events = *eventListBox_;
        // Callbacks are cleared so nothing reaches this object while the list is being destroyed.
        events.charTyped = nullptr;
        events.scrolled = nullptr;
        events.resized = nullptr;
        events.editTextEdited = nullptr;
        events.editFocusLost = nullptr;
    }
    // Made and destroyed from the window's own events, never from one of theirs.
    for (QWidget* control : controls()) {
        if (control == nullptr) continue;
        // Disconnected before deletion so no signal emitted during destruction runs the handlers
        // above.
        control->disconnect(this);
        delete control;
    }
}

void MacroPageControls::report(const std::function<void(MacroEditor&)>& call) {
    MacroEditor* ed = editor();
    // Nothing reaches the editor while update() is applying changes.
    if (ed == nullptr || updating_) return;
    call(*ed);
    update();
}

void MacroPageControls::update() {
    MacroEditor* ed = editor();
    if (ed == nullptr) {
        // Without an editor nothing can be recording, so any capture is released.
        capture(false);
        return;
    }
    // A nested call from a control signal raised below returns here.
    if (updating_) return;
    updating_ = true;
    const MacroPageView& now = ed->view();
    if (exist()) {
        const MacroPageChanges c = changesBetween(shown_, now);
        // The editor closes first and opens again once the lines are in place.
        if (c.editingLine) eventListBox_->endEdit();
        if (c.macroLines) applyLines(*macroListBox_, *c.macroLines);
        if (c.eventLines) applyLines(*eventListBox_, *c.eventLines);
        if (c.macroSelection) selectRow(*macroListBox_, *c.macroSelection);
        if (c.eventSelection) selectRow(*eventListBox_, *c.eventSelection);
        if (c.nameText) macroNameEdit_->setText(toQString(*c.nameText));
        if (c.repeatText) repeatCountEdit_->setText(toQString(*c.repeatText));
        if (c.repeatEditEnabled) repeatCountEdit_->setEnabled(*c.repeatEditEnabled);
        // A negative editing line means no line is edited, so the list's editor stays closed.
        if (c.editingLine && *c.editingLine >= 0) {
            eventListBox_->beginEdit(*c.editingLine, toQString(c.editingText));
        }
        // The label font of the language, as the language may change on the page.
        if (hooks_.labelFont) {
            const QFont font = hooks_.labelFont();
            for (QWidget* control : controls()) {
                if (control->font() != font) control->setFont(font);
            }
        }
        if (c.repaint && hooks_.repaint) hooks_.repaint();
        // The focus request is taken on each update, even with no controls, so a request made
        // while they are missing is dropped rather than kept.
        switch (ed->takeFocusRequest()) {
            case FocusTarget::MacroList:
                macroListBox_->setFocus(Qt::OtherFocusReason);
                break;
            case FocusTarget::EventList:
                eventListBox_->setFocus(Qt::OtherFocusReason);
                break;
            case FocusTarget::None:
                break;
        }
    } else {
        ed->takeFocusRequest();
    }
    // Recorded even without controls, so the next create starts from a fresh empty view.
    shown_ = now;
    updating_ = false;
    // The keyboard grab follows the view's recording state after every update.
    capture(now.recording);
}

void MacroPageControls::capture(bool on) {
    if (on == captured_) return;
    if (!on) {
        releaseKeyboard();
        return;
    }
    captured_ = true;
    // Ages start again from the first key after the grab.
    ages_.reset();
    window_.grabKeyboard();
    // On X11 the grab reaches the display server, for the whole desktop; asking again tells
    // whether it was granted. Elsewhere the window keeps the keys it receives.
    QWindow* native = window_.windowHandle();
    capturedGlobally_ = native != nullptr && QGuiApplication::platformName() == "xcb" &&
                        native->setKeyboardGrabEnabled(true);
}

void MacroPageControls::releaseKeyboard() {
    // Also releases a grab this window holds while captured_ is false.
    if (!captured_ && QWidget::keyboardGrabber() != &window_) return;
    captured_ = false;
    capturedGlobally_ = false;
    window_.releaseKeyboard();
}

void MacroPageControls::watchWindow() {
    QWindow* native = window_.windowHandle();
    // Reinstalls the filter only when the native window has changed, since the window handle can
    // be replaced.
    if (native == watched_) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = native;
    if (native) native->installEventFilter(this);
}

void MacroPageControls::windowDeactivated() {
    MacroEditor* ed = editor();
    // update() runs only when stop() reports that something stopped.
    if (ed != nullptr && ed->stop()) update();
}

bool MacroPageControls::eventFilter(QObject* watched, QEvent* event) {
    if (watched != watched_) return false;
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Every key of the window and its controls, before any of them.
            return keyEvent(static_cast<const QKeyEvent&>(*event));
        case QEvent::MouseButtonRelease: {
            const auto& mouse = static_cast<const QMouseEvent&>(*event);
            if (mouse.button() == Qt::RightButton) {
                rightButtonReleased(mouse.globalPosition().toPoint());
            }
            // Right releases are observed, never consumed.
            return false;
        }
        default:
            return false;
    }
}

bool MacroPageControls::keyEvent(const QKeyEvent& event) {
    MacroEditor* ed = editor();
    if (ed == nullptr) return false;
    KeyInput key;
    key.press = event.type() == QEvent::KeyPress;
    key.nativeScanCode = nativeScanCodeOf(event);
    key.autoRepeat = event.isAutoRepeat();
    key.altHeld = (event.modifiers() & Qt::AltModifier) != 0;
    key.ctrlHeld = (event.modifiers() & Qt::ControlModifier) != 0;
    // Timestamp and monotonic clock go to ageOf, which gives the age relative to the first key
    // since capture.
    key.ageMs = ages_.ageOf(event.timestamp(), monotonicMs());
    const bool consumed = ed->keyEvent(key);
    update();
    return consumed;
}

void MacroPageControls::rightButtonReleased(QPoint global) {
    MacroEditor* ed = editor();
    if (ed == nullptr || !exist() || !ed->pageShown()) return;
    CEditableListBox& list = *eventListBox_;
    const QWidget* viewport = list.viewport();
    // The event list's visible area in screen coordinates.
    const QRect area(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    RightClick click;
    click.insideEventList = area.contains(global);
    // The line at the top, and how far the pointer is below that line's top edge.
    const QModelIndex top = list.indexAt(QPoint(0, 0));
    const QRect topRect = top.isValid() ? list.visualRect(top) : QRect();
    click.topLine = top.isValid() ? top.row() : 0;
    click.itemHeight = top.isValid() ? topRect.height() : list.fontMetrics().height();
    // A viewport top at screen 200, a top line starting at -5 (partly scrolled out) and a pointer
    // at 230 give y = 35; with no line, topRect is empty and its top is 0.
    click.y = global.y() - area.top() - topRect.top();
    const bool offer = ed->rightButtonReleased(click);
    update();
    // After the release has gone its way.
    if (offer)
        QMetaObject::invokeMethod(
            this, [this, global] { showContextMenu(global); }, Qt::QueuedConnection);
}

void MacroPageControls::showContextMenu(QPoint at) {
    if (!exist()) return;
    // The program menus are loaded once, on first use.
    if (!menus_) menus_ = loadProgramMenus();
    // Without a language hook, language 1 is used.
    const int language = hooks_.language ? hooks_.language() : 1;
    const MenuDefinition* definition = menus_->menu(contextMenuId(language));
    if (definition == nullptr) return;
    if (!menu_) menu_ = std::make_unique<CKorMenu>(&window_);
    menu_->load(*definition);
    // A set tracker_ shows the menu instead of trackPopupMenu; either returns 0 when nothing was
    // chosen.
    const int id = tracker_ ? tracker_(*menu_, at) : menu_->trackPopupMenu(at, 0);
    if (id != 0) contextMenuChosen(id);
}

void MacroPageControls::contextMenuChosen(int id) {
    MacroEditor* ed = editor();
    if (ed == nullptr || !exist()) return;
    const MenuCommand command = menuCommandOf(id);
    EventMenuCommand chosen;
    chosen.code = command.code;
    chosen.type = command.type;
    // Only the four event-list commands reach the editor; any other kind returns without a call or
    // update.
    switch (command.kind) {
        case MenuCommandKind::AddForward:
            chosen.kind = EventMenuCommand::Kind::AddForward;
            break;
        case MenuCommandKind::AddBackward:
            chosen.kind = EventMenuCommand::Kind::AddBackward;
            break;
        case MenuCommandKind::ModifyDelay:
            chosen.kind = EventMenuCommand::Kind::ModifyDelay;
            break;
        case MenuCommandKind::Delete:
            chosen.kind = EventMenuCommand::Kind::Delete;
            break;
        default:
            return;
    }
    ed->menuCommand(chosen);
    update();
}

}  // namespace kor
