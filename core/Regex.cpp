#include "core/Regex.h"

#include "core/Basics.h"
#include "core/Log.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QHash>
#include <QMutex>
#include <QStringList>

#include <memory>

namespace ledvik {

namespace {

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
using Code = std::shared_ptr<pcre2_code>;

QMutex cacheMutex;
QHash<QString, Code> cache;  // patterns that compiled; null for those that did not

Code Compile(const QString& pattern) {
  QMutexLocker lock(&cacheMutex);
  const auto found = cache.constFind(pattern);
  if (found != cache.constEnd()) return *found;
  const QByteArray p = pattern.toUtf8();
  int error = 0;
  PCRE2_SIZE offset = 0;
  Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.constData()), PCRE2_SIZE(p.size()),
                          PCRE2_CASELESS | PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr),
            CodeDeleter());
  if (!code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    Log(QStringLiteral("<RegexMatch>: ERROR: pattern %1 at %2: %3")
            .arg(pattern)
            .arg(qulonglong(offset))
            .arg(QString::fromUtf8(reinterpret_cast<const char*>(message))));
  }
  cache.insert(pattern, code);
  return code;
}

thread_local QString lastMatch;

}  // namespace

bool RegexMatch(const QString& subject, const QString& pattern) {
  lastMatch.clear();
  const Code code = Compile(pattern);
  if (!code) return false;
  const QByteArray s = subject.toUtf8();
  std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> data(
      pcre2_match_data_create_from_pattern(code.get(), nullptr), pcre2_match_data_free);
  const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(s.constData()), PCRE2_SIZE(s.size()),
                             0, 0, data.get(), nullptr);
  if (rc < 0) return false;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  lastMatch = QString::fromUtf8(s.constData() + ovector[0], qsizetype(ovector[1] - ovector[0]));
  return true;
}

QString RegexMatchedText() { return lastMatch; }

bool AllItemsMatch(const QString& list, const QString& pattern) {
  if (list.isEmpty()) return false;
  const QStringList items = list.split(list.contains(u',') ? u',' : u';');
  for (const QString& item : items)
    if (!RegexMatch(Trim(item), pattern)) return false;
  return true;
}

}  // namespace ledvik
