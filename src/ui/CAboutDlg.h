#pragma once

#include <QDialog>

namespace kor {

// The About box: the program's name and version and an OK button.
class CAboutDlg final : public QDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(QWidget* parent, const QIcon& icon);
};

}  // namespace kor
