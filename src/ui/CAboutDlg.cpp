/*
 * Builds the About dialog. The icon is shown at 32×32, aligned to the top, with the version and
 * note texts stacked to its right. An OK button below accepts the dialog. Every widget and layout
 * is owned through Qt parents once the outer layout is installed on the dialog.
 */
#include "ui/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/logic/Texts.h"

namespace kor {

CAboutDlg::CAboutDlg(QWidget* parent, const QIcon& icon) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(ABOUT_TITLE.data()));
    auto* picture = new QLabel;
    picture->setPixmap(icon.pixmap(32, 32));
    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(QString::fromUtf8(ABOUT_VERSION.data())));
    texts->addWidget(new QLabel(QString::fromUtf8(ABOUT_NOTE.data())));
    auto* row = new QHBoxLayout;
    row->addWidget(picture, 0, Qt::AlignTop);
    row->addLayout(texts);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // The size is taken after all layouts are in place and fixed, so the dialog cannot be resized.
    setFixedSize(sizeHint());
}

}  // namespace kor
