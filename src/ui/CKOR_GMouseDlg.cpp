/*
 * Implements the main window as a frameless widget. It carries out the WindowHost requests of a
 * MainWindowLogic and forwards its mouse, key and window events to it. prepareSkin builds the
 * window shape and an off-screen frame image from the skin. Each paint asks the logic for frame
 * inputs, composes the whole frame into that image and copies only the damaged rectangle to the
 * screen. invalidate and paintNow share the pending region, so a forced repaint covers only what
 * was invalidated and not yet painted. Handlers that need the logic return early while setLogic
 * has not been called, and after destroyWindow the logic hears no more close or visibility
 * reports.
 */
#include "ui/CKOR_GMouseDlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>
#include <utility>

#include "config/SkinPictures.h"
#include "ui/CAboutDlg.h"
#include "ui/CMenuDlg.h"
#include "ui/FramePainter.h"
#include "ui/QtConvert.h"
#include "ui/WarningDlg.h"
#include "ui/logic/Texts.h"

namespace kor {

namespace {

// The window's size when its mask picture is missing: the page picture's, or this.
constexpr QSize DEFAULT_SIZE{800, 600};

// toPoint rounds the fractional event position to whole pixels.
WindowPoint pointOf(const QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    return {p.x(), p.y()};
}

}  // namespace

// The macro page hooks read logic_ and fonts_ only when called, so they see a logic set after
// construction.
CKOR_GMouseDlg::CKOR_GMouseDlg(std::filesystem::path skinsFolder, QIcon icon)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      pictures_(std::move(skinsFolder)),
      icon_(std::move(icon)),
      macroControls_(
          *this,
          MacroPageHooks{[this] { return logic_ ? logic_->macroEditor() : nullptr; },
                         [this] { return fonts_.of(language()); }, [this] { return language(); },
                         [this] { invalidate(PaintArea::MacroPage); }}) {
    // Every pixel is painted from the skin: nothing is cleared before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Moves arrive without a button held, so hover changes reach the logic.
    setMouseTracking(true);
    setWindowIcon(icon_);
    setFocusPolicy(Qt::StrongFocus);
}

CKOR_GMouseDlg::~CKOR_GMouseDlg() = default;

void CKOR_GMouseDlg::setTitle(std::string_view title) {
    setWindowTitle(toQString(title));
}

void CKOR_GMouseDlg::addAboutItem(std::string_view text) {
    aboutItem_ = toQString(text);
}

void CKOR_GMouseDlg::prepareSkin(const SkinLayouts& layouts) {
    fonts_ = makeInterfaceFonts();
    const QImage& mask = pictures_.picture(picture::MAIN_MASK);
    const QImage& page = pictures_.picture(picture::MAIN_NORMAL);
    // The page picture's size, or 800×600 when it is null, is what buildWindowShape falls back on.
    shape_ = buildWindowShape(mask, layouts, page.isNull() ? DEFAULT_SIZE : page.size());
    // Black until the first paint composes it; its size matches the shape, and that size also
    // fixes the window's size.
    frame_ = QImage(shape_.size, QImage::Format_RGB32);
    frame_.fill(Qt::black);
    setFixedSize(shape_.size);
    setMask(shape_.windowRegion);
    // On Wayland the mask shapes only the input; the look comes from transparent pixels.
    if (QGuiApplication::platformName().startsWith("wayland")) useTransparentShape();
}

void CKOR_GMouseDlg::useTransparentShape() {
    // Opaque painting is switched off because the translucent background needs the pixels outside
    // the shape cleared to alpha.
    transparentShape_ = true;
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_TranslucentBackground);
}

void CKOR_GMouseDlg::skinChanged() {
    // Cached pictures are dropped, so the next use loads them from the new skin.
    pictures_.clear();
}

void CKOR_GMouseDlg::composeFrame() {
    // Without a logic, or before prepareSkin has made frame_, the image keeps its earlier
    // contents.
    if (!logic_ || frame_.isNull()) return;
    const FrameInputs inputs = logic_->frameInputs();
    // The whole frame is planned and painted each time, whatever region was damaged.
    paintFrame(frame_, planFrame(inputs), pictures_, fonts_.of(inputs.language));
}

void CKOR_GMouseDlg::paintEvent(QPaintEvent* event) {
    composeFrame();
    ++framesPainted_;
    // The region this paint covers is no longer pending, so paintNow will not repaint it again.
    pending_ -= event->region();
    QPainter painter(this);
    // Source mode copies pixels, alpha included, instead of blending them over what is there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (transparentShape_) {
        // The rectangle is cleared to full transparency first, and the frame is then clipped to
        // the shape, so pixels outside it stay transparent.
        painter.fillRect(event->rect(), Qt::transparent);
        painter.setClipRegion(shape_.windowRegion);
    }
    painter.drawImage(event->rect(), frame_, event->rect());
}

void CKOR_GMouseDlg::invalidate(PaintArea area) {
    QRegion region(rect());
    // MacroPage repaints the macro page's region and LedPreview repaints the LED item's rectangle;
    // every other area, and LedPreview without a logic, repaints the whole window.
    if (area == PaintArea::MacroPage) region = shape_.advancedPaintRegion;
    if (area == PaintArea::LedPreview && logic_) {
        region = QRegion(toQRect(logic_->layouts().colourItems[colouritem::LED_PREVIEW]));
    }
    pending_ += region;
    // update only schedules a paint; pending_ keeps the region so paintNow can force it at once.
    update(region);
}

void CKOR_GMouseDlg::paintNow() {
    if (pending_.isEmpty()) return;
    const QRegion region = pending_;
    // Cleared before repaint, which paints synchronously and would otherwise see the region still
    // pending.
    pending_ = QRegion();
    repaint(region);
}

void CKOR_GMouseDlg::startWindowMove() {
    QWindow* window = windowHandle();
    // When the system refuses the move, the offset is kept and mouseMoveEvent moves the window
    // until release: pressed at (500,300) with the window at (400,250) gives (100,50), so the
    // pointer at (520,310) puts the window at (420,260).
    if (window && window->startSystemMove()) return;
    dragOffset_ = pressGlobal_ - pos();
}

void CKOR_GMouseDlg::minimise() {
    showMinimized();
}

void CKOR_GMouseDlg::hideWindow() {
    hide();
}

void CKOR_GMouseDlg::showRestored() {
    // show shows a hidden window and showNormal restores a minimised one; raise and activateWindow
    // then bring it to the front.
    show();
    showNormal();
    raise();
    activateWindow();
}

ScreenPoint CKOR_GMouseDlg::toScreen(WindowPoint p) const {
    const QPoint global = mapToGlobal(QPoint(p.x, p.y));
    return {global.x(), global.y()};
}

int CKOR_GMouseDlg::language() const {
    // Language 1 is used until a logic is set.
    return logic_ ? logic_->state().model.language.load() : 1;
}

void CKOR_GMouseDlg::createMacroControls(const SkinLayouts& layouts) {
    macroControls_.create(layouts);
}

void CKOR_GMouseDlg::destroyMacroControls() {
    macroControls_.destroy();
}

void CKOR_GMouseDlg::updateMacroControls() {
    macroControls_.update();
}

void CKOR_GMouseDlg::showFunctionPopup(int item, ScreenPoint at) {
    if (!logic_) return;
    // Any open popup is closed first, so only one is open at a time.
    closeFunctionPopup();
    const int language = logic_->state().model.language;
    FunctionPopupSetup setup;
    setup.pictures = pictures_.getter();
    setup.font = fonts_.of(language);
    setup.functionNames = logic_->layouts().functionNames;
    for (const std::string& name : logic_->userMacroNames()) {
        setup.userMacroNames.push_back(toQString(name));
    }
    setup.settings = &logic_->state().model.settings;
    setup.editedItem = item;
    // The row shows its new function at once.
    setup.assigned = [this](int) { invalidate(PaintArea::Whole); };
    // The QPointer becomes null on its own when the popup deletes itself.
    functionPopup_ = CMenuDlg::OpenFunctionPopup(this, QPoint(at.x, at.y), std::move(setup));
}

void CKOR_GMouseDlg::closeFunctionPopup() {
    // Closing (not deleting): the popup closes its group popup and deletes itself.
    if (functionPopup_ && functionPopup_->isVisible()) functionPopup_->close();
}

CMenuDlg* CKOR_GMouseDlg::functionPopup() const {
    // A popup that has been closed but not yet deleted counts as none.
    return functionPopup_ && functionPopup_->isVisible() ? functionPopup_.data() : nullptr;
}

bool CKOR_GMouseDlg::showWarning(ScreenPoint at) {
    // Without a logic, the warning counts as accepted.
    if (!logic_) return true;
    const int answer =
        WarningDlg::ask(this, pictures_.getter(), fonts_.of(logic_->state().model.language),
                        logic_->layouts().warningItems, QPoint(at.x, at.y));
    return answer == dialogresult::IDOK;
}

void CKOR_GMouseDlg::destroyWindow() {
    // Only the first call does anything.
    if (destroyed_) return;
    destroyed_ = true;
    // The keyboard capture is released before the window is hidden.
    macroControls_.releaseKeyboard();
    hide();
    if (onDestroyed_) onDestroyed_();
}

void CKOR_GMouseDlg::mouseMoveEvent(QMouseEvent* event) {
    // During a drag the window itself is moving, so the logic sees no pointer moves.
    if (dragOffset_) {
        move(event->globalPosition().toPoint() - *dragOffset_);
        return;
    }
    if (logic_) logic_->mouseMove(pointOf(event));
}

void CKOR_GMouseDlg::mousePressEvent(QMouseEvent* event) {
    if (!logic_) return;
    if (event->button() == Qt::LeftButton) {
        // startWindowMove reads this press point if the logic calls it while handling the press.
        pressGlobal_ = event->globalPosition().toPoint();
        logic_->press(pointOf(event));
    } else if (event->button() == Qt::RightButton) {
        // Empty window area stands for the caption: its right button opens the system menu.
        logic_->mouseMove(pointOf(event));
        const ControllerState& c = logic_->controller();
        if (c.mainHover == NO_ITEM && c.pageHover() == NO_ITEM) {
            showSystemMenu(event->globalPosition().toPoint());
        }
    }
}

void CKOR_GMouseDlg::mouseReleaseEvent(QMouseEvent* event) {
    // Only the left button ends a drag or reaches the logic.
    if (event->button() != Qt::LeftButton) return;
    dragOffset_.reset();
    if (logic_) logic_->release(pointOf(event));
}

void CKOR_GMouseDlg::keyPressEvent(QKeyEvent* event) {
    // Alt with Space and no other modifier opens the system menu at the window's top-left corner.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::AltModifier) {
        showSystemMenu(mapToGlobal(QPoint(0, 0)));
        return;
    }
    QWidget::keyPressEvent(event);
}

void CKOR_GMouseDlg::showSystemMenu(const QPoint& at) {
    // exec blocks until an action is chosen or the menu is dismissed; the menu lives on the stack.
    QMenu menu(this);
    menu.addAction(tr("Minimize"), this, [this] { minimise(); });
    menu.addAction(tr("Close"), this, [this] { close(); });
    // The About item appears only after addAboutItem has given it a non-empty text.
    if (!aboutItem_.isEmpty()) {
        menu.addSeparator();
        menu.addAction(aboutItem_, this, [this] {
            CAboutDlg about(this, icon_);
            about.exec();
        });
    }
    menu.exec(at);
}

void CKOR_GMouseDlg::closeEvent(QCloseEvent* event) {
    // Closing hides the window to the tray; only the orderly end takes it away.
    event->ignore();
    if (logic_ && !destroyed_) logic_->closeRequested();
}

void CKOR_GMouseDlg::changeEvent(QEvent* event) {
    // Minimising or restoring changes what counts as visible, so it is reported again.
    if (event->type() == QEvent::WindowStateChange) reportVisibility();
    // Another window took the keyboard's focus: a recording ends with it.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        macroControls_.windowDeactivated();
    }
    QWidget::changeEvent(event);
}

void CKOR_GMouseDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Called on every show, not only the first.
    macroControls_.watchWindow();
    reportVisibility();
}

void CKOR_GMouseDlg::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    reportVisibility();
}

void CKOR_GMouseDlg::reportVisibility() {
    // A minimised window counts as not visible.
    if (logic_ && !destroyed_) logic_->windowVisible(isVisible() && !isMinimized());
}

}  // namespace kor
