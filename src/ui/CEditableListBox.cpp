#include "ui/CEditableListBox.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>

namespace kor {

namespace {

// The character a key press types. Ctrl with a letter is its control character (Ctrl+A is 1),
// whether the platform puts it in the text (X11) or not (key events made by a program).
std::uint32_t characterOf(const QKeyEvent& event) {
    const bool ctrlOnly = (event.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    if (ctrlOnly && event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) {
        return static_cast<std::uint32_t>(event.key() - Qt::Key_A + 1);
    }
    const QString text = event.text();
    return text.size() == 1 ? text.front().unicode() : 0;
}

}  // namespace

CEditHelper::CEditHelper(QWidget* parent) : QLineEdit(parent) {
    // The system's colours, black on white, as an edit that is no child of the skinned window
    // (each role set, or the list's colours would be inherited).
    const QPalette system = QApplication::palette();
    QPalette own;
    for (const auto role : {QPalette::Base, QPalette::Text, QPalette::Window, QPalette::WindowText,
                            QPalette::Highlight, QPalette::HighlightedText}) {
        own.setColor(role, system.color(role));
    }
    setPalette(own);
    setFrame(true);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void CEditHelper::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (focusLost) focusLost();
}

CEditableListBox::CEditableListBox(QWidget* parent) : QListWidget(parent) {}

CEditableListBox::~CEditableListBox() {
    // The editor is a child of the list; it must not report anything while the list goes.
    if (editor_) editor_->focusLost = nullptr;
}

void CEditableListBox::beginEdit(int line, const QString& text) {
    endEdit();
    QListWidgetItem* it = item(line);
    if (it == nullptr) return;
    scrollToItem(it);
    const QRect rect = visualItemRect(it).adjusted(0, -2, 0, 2);
    editor_ = new CEditHelper(viewport());
    editor_->setFont(font());
    editor_->setGeometry(rect);
    editor_->setText(text);
    editor_->selectAll();
    editingIndex_ = line;
    connect(editor_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (editTextEdited) editTextEdited(t);
    });
    editor_->focusLost = [this] {
        if (editFocusLost) editFocusLost();
    };
    editor_->show();
    editor_->setFocus(Qt::OtherFocusReason);
}

void CEditableListBox::endEdit() {
    if (editor_ == nullptr) return;
    CEditHelper* closing = editor_;
    editor_ = nullptr;
    editingIndex_ = -1;
    closing->focusLost = nullptr;
    closing->disconnect(this);
    const bool hadFocus = closing->hasFocus();
    closing->hide();
    // It may be in the middle of one of its own events (losing the focus).
    closing->deleteLater();
    if (hadFocus) setFocus(Qt::OtherFocusReason);
}

void CEditableListBox::keyPressEvent(QKeyEvent* event) {
    const std::uint32_t character = characterOf(*event);
    if (character != 0 && charTyped) charTyped(character);
    QListWidget::keyPressEvent(event);
}

void CEditableListBox::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    if (resized) resized();
}

void CEditableListBox::scrollContentsBy(int dx, int dy) {
    QListWidget::scrollContentsBy(dx, dy);
    if ((dx != 0 || dy != 0) && scrolled) scrolled();
}

}  // namespace kor
