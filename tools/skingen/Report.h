#pragma once

#include <QString>

namespace kor::skingen {

// Collects a skin author's mistakes: each is printed at once ("skingen: error: where: what")
// and counted, so the tool can finish its checks and then refuse to write a broken skin.
class Report {
  public:
    void error(const QString& where, const QString& what);
    void warning(const QString& where, const QString& what);
    int errorCount() const { return errors_; }
    int warningCount() const { return warnings_; }

  private:
    int errors_ = 0;
    int warnings_ = 0;
};

}  // namespace kor::skingen
