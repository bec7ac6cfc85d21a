/*
 * Prints each error or warning to standard error at once and bumps its counter, so callers can
 * read the totals after their checks.
 */
#include "Report.h"

#include <cstdio>

namespace kor::skingen {

namespace {

void print(const char* level, const QString& where, const QString& what) {
    // An empty where drops the location and its colon.
    const QByteArray text = (where.isEmpty() ? what : where + ": " + what).toUtf8();
    std::fprintf(stderr, "skingen: %s: %s\n", level, text.constData());
}

}  // namespace

void Report::error(const QString& where, const QString& what) {
    ++errors_;
    print("error", where, what);
}

void Report::warning(const QString& where, const QString& what) {
    ++warnings_;
    print("warning", where, what);
}

}  // namespace kor::skingen
