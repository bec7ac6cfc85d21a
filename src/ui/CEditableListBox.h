#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QString>
#include <cstdint>
#include <functional>

namespace kor {

// The in-place editor of a CEditableListBox: a bordered line edit over one line of the list.
// It tells the list when it loses the focus; Enter and Escape reach the window's key handling,
// which ends the edit.
class CEditHelper : public QLineEdit {
  public:
    explicit CEditHelper(QWidget* parent);

    std::function<void()> focusLost;

  protected:
    void focusOutEvent(QFocusEvent* event) override;
};

// A list box whose lines can be edited in place. It reports what may open or end an edit (a
// character typed into it, a scroll, a change of its size, the editor's text as the user types
// and the editor losing the focus) and opens and closes the editor when its owner says so.
class CEditableListBox : public QListWidget {
  public:
    explicit CEditableListBox(QWidget* parent);
    ~CEditableListBox() override;
    CEditableListBox(const CEditableListBox&) = delete;
    CEditableListBox& operator=(const CEditableListBox&) = delete;

    // Opens the editor over `line`, 2 pixels taller above and below, in the list's font, with
    // `text` all selected and the keyboard focus. An editor already open is closed first.
    void beginEdit(int line, const QString& text);
    // Closes the editor, if one is open; the focus comes back to the list when it had it.
    void endEdit();
    // The line being edited, -1 when none.
    int editingIndex() const { return editingIndex_; }
    CEditHelper* editor() const { return editor_; }

    // A character typed into the list: its code (Ctrl+A is 1).
    std::function<void(std::uint32_t)> charTyped;
    std::function<void()> scrolled;
    std::function<void()> resized;
    std::function<void(const QString&)> editTextEdited;
    std::function<void()> editFocusLost;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    CEditHelper* editor_ = nullptr;
    int editingIndex_ = -1;
};

}  // namespace kor
