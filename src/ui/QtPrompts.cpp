/*
 * Shows the program's prompts with Qt: a message box, a file dialog, and the warning dialog
 * through a callback set on the object. qtNameFilters turns the program's filter text into Qt name
 * filters.
 */
#include "ui/QtPrompts.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QThread>

#include "ui/QtConvert.h"
#include "ui/logic/Texts.h"

namespace kor {

void QtPrompts::showMessage(std::string_view text) {
    const QString message = toQString(text);
    // Only the window's thread may show a dialog; another thread waits for it there.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this, message] { showMessage(message.toStdString()); },
            Qt::BlockingQueuedConnection);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, toQString(PROGRAM_NAME), message, QMessageBox::Ok, owner_);
    box.exec();
}

std::optional<std::filesystem::path> QtPrompts::chooseFile(const FileRequest& request) {
    QFileDialog dialog(owner_, QString(), QString::fromStdString(request.folder.string()));
    const bool save = request.kind == FileRequest::Kind::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(qtNameFilters(request.filter));
    if (!request.defaultExtension.empty()) {
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    }
    // The option is the inverse of promptOverwrite, so Qt asks before replacing only when the
    // request wants it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.promptOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

bool QtPrompts::confirmWarning(ScreenPoint at) {
    // With no warning dialog set, the warning counts as confirmed.
    return warningDialog_ ? warningDialog_(at) : true;
}

QStringList qtNameFilters(std::string_view filter) {
    QStringList parts = toQString(filter).split('|', Qt::KeepEmptyParts);
    QStringList filters;
    // Reads description and pattern pairs; a trailing odd part is dropped. Example:
    // "Text|*.txt|All (*.*)|*.*||" gives "Text (*.txt)" and "All (*.*)", and the empty pair stops
    // the loop.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString& pattern = parts[i + 1];
        if (description.isEmpty() && pattern.isEmpty()) break;
        // A description that already holds a parenthesis is taken to show its pattern and is kept
        // as it is.
        filters << (description.contains('(') ? description : description + " (" + pattern + ")");
    }
    return filters;
}

}  // namespace kor
