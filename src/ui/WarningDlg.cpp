/*
 * Asks the warning question in a modal dialog with one of two looks, chosen once in the
 * constructor. The skinned look is a frameless window clipped to the mask picture and painted from
 * the normal and over pictures. It tracks hover_ through mouse moves and answers on a left release
 * over a button item. The fallback look builds a titled dialog with a wrapped label and two push
 * buttons. Both looks end through done() with IDOK or IDCANCEL, and ask() wraps construction and
 * exec into one call.
 */
#include "ui/WarningDlg.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRect>
#include <QVBoxLayout>

#include "config/SkinPictures.h"
#include "ui/MaskRegion.h"
#include "ui/QtConvert.h"

namespace kor {

namespace {

constexpr int FALLBACK_MIN_WIDTH = 320;

// The fallback text is used only when the label is empty or all whitespace; a label with spaces
// around real text keeps them.
QString labelOr(const SkinItem& item, const char* fallback) {
    const QString text = toQString(item.label);
    return text.trimmed().isEmpty() ? QString::fromLatin1(fallback) : text;
}

}  // namespace

int WarningDlg::ask(QWidget* owner, const SkinPictureGetter& pictures, const QFont& font,
                    const std::array<SkinItem, WARNING_ITEM_COUNT>& items, QPoint globalTopLeft) {
    WarningDlg dialog(owner, pictures, font, items, globalTopLeft);
    const int answer = dialog.exec();
    // Any exec result other than IDOK becomes IDCANCEL, so callers only ever see the two answers.
    return answer == dialogresult::IDOK ? dialogresult::IDOK : dialogresult::IDCANCEL;
}

WarningDlg::WarningDlg(QWidget* owner, const SkinPictureGetter& pictures, const QFont& font,
                       const std::array<SkinItem, WARNING_ITEM_COUNT>& items, QPoint globalTopLeft)
    : QDialog(owner), items_(items), font_(font) {
    setModal(true);
    const auto picture = [&pictures](std::string_view name) {
        // Without a getter every picture is a null QImage.
        return pictures ? pictures(name) : QImage();
    };
    const QImage mask = picture(picture::WARNING_MASK);
    const QRegion shape = BuildMaskRegion(mask);
    // The skinned look needs a shape in which both buttons can be reached.
    skinned_ = !shape.isEmpty() && shape.intersects(toQRect(items_[warningitem::CONFIRM])) &&
               shape.intersects(toQRect(items_[warningitem::REFUSE]));
    if (skinned_) {
        normal_ = picture(picture::WARNING_NORMAL);
        over_ = picture(picture::WARNING_OVER);
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        // paintEvent starts each skinned frame by drawing the normal picture over the dialog's
        // size with drawBase.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Tracking delivers mouseMoveEvent with no button held, which the hover highlight needs.
        setMouseTracking(true);
        // The dialog takes the mask picture's size, so the item rectangles and the mask region
        // share the widget's coordinates.
        setFixedSize(mask.size());
        setMask(shape);
    } else {
        buildFallback();
    }
    // Near the screen's edges the dialog moves just far enough to be seen whole.
    const QSize size = skinned_ ? mask.size() : sizeHint();
    // The fallback has no fixed size yet; its layout's sizeHint gives the size to keep on screen
    // before the dialog is shown.
    const PopupPosition at = keepOnScreen({globalTopLeft.x(), globalTopLeft.y()}, size.width(),
                                          size.height(), screenAreaAt(globalTopLeft, owner));
    move(at.x, at.y);
}

void WarningDlg::buildFallback() {
    setWindowTitle(QStringLiteral("KOR_GMouse"));
    setFont(font_);
    setMinimumWidth(FALLBACK_MIN_WIDTH);
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(toQString(items_[warningitem::MESSAGE].label), this);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* buttons = new QHBoxLayout;
    confirm_ = new QPushButton(labelOr(items_[warningitem::CONFIRM], "OK"), this);
    refuse_ = new QPushButton(labelOr(items_[warningitem::REFUSE], "Cancel"), this);
    // As the default button, the confirming button takes Enter in the fallback look.
    confirm_->setDefault(true);
    connect(confirm_, &QPushButton::clicked, this, &WarningDlg::accept);
    connect(refuse_, &QPushButton::clicked, this, &WarningDlg::reject);
    buttons->addStretch();
    buttons->addWidget(confirm_);
    buttons->addWidget(refuse_);
    layout->addLayout(buttons);
}

void WarningDlg::accept() {
    // Every confirming path ends here: the fallback's button, Enter in either look, and a skinned
    // release whose answer is IDOK through done().
    done(dialogresult::IDOK);
}

void WarningDlg::reject() {
    // Escape and closing the window reach reject through QDialog, so both answer IDCANCEL.
    done(dialogresult::IDCANCEL);
}

void WarningDlg::setHover(int hover) {
    // Repaints only when the hovered item changes, so moves within one item cost nothing.
    if (hover == hover_) return;
    hover_ = hover;
    update();
}

void WarningDlg::paintEvent(QPaintEvent* event) {
    if (!skinned_) {
        QDialog::paintEvent(event);
        return;
    }
    QPainter p(this);
    popuppaint::drawBase(p, normal_, size());
    if (hover_ == 1) popuppaint::copyArea(p, over_, toQRect(items_[warningitem::CONFIRM]));
    if (hover_ == 2) popuppaint::copyArea(p, over_, toQRect(items_[warningitem::REFUSE]));
    p.setFont(font_);
    p.setPen(popuppaint::TEXT_HOVER);  // all three texts are red
    for (const SkinItem& item : items_) {
        popuppaint::drawCentredText(p, toQRect(item), toQString(item.label));
    }
}

void WarningDlg::mouseMoveEvent(QMouseEvent* event) {
    if (!skinned_) return QDialog::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    setHover(warningHoverAt(items_, pos.x(), pos.y()));
}

void WarningDlg::mouseReleaseEvent(QMouseEvent* event) {
    // Other buttons' releases, and every release in the fallback look, go to QDialog.
    if (!skinned_ || event->button() != Qt::LeftButton) return QDialog::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    // The answer comes from the item under the release point itself, not from the last move, so a
    // press dragged off a button answers nothing.
    setHover(warningHoverAt(items_, pos.x(), pos.y()));
    if (const auto answer = warningAnswerOf(hover_)) done(*answer);
}

void WarningDlg::keyPressEvent(QKeyEvent* event) {
    // The skinned look has no push button to take Enter; it confirms, as in the plain look.
    if (skinned_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kor
