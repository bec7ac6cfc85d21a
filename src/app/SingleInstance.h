#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

namespace kor {

// One copy of the program at a time. The first copy holds a lock file and listens on a local
// socket named "CKOR_GMouseApp" in `folder` (the user's runtime folder, so two users do not meet);
// a later copy asks it to show and restore its window and then ends.
class SingleInstance final : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* NAME = "CKOR_GMouseApp";

    explicit SingleInstance(const QString& folder);
    ~SingleInstance() override;

    // True for the first copy, which now listens for later ones.
    bool claim();
    // A later copy: asks the first to show its window. False when it could not be reached.
    bool askFirstToShow();

    // The user's runtime folder ($XDG_RUNTIME_DIR), or a folder of the user's own in the
    // temporary folder.
    static QString defaultFolder();

  signals:
    void showRequested();

  private:
    void readRequest();

    QString socketPath_;
    QLockFile lock_;
    QLocalServer server_;
};

}  // namespace kor
