/*
 * Matches texts against PCRE2 patterns, ignoring case. Each call goes through Captures, which
 * takes the compiled pattern from a cache shared by all threads and returns the match with its
 * groups. RegexMatch also keeps the matched text for RegexMatchedText, separately for each thread,
 * so it must be read before that thread's next RegexMatch or AllItemsMatch.
 */
#include "core/Regex.h"

#include "core/Basics.h"
#include "core/Log.h"

// Must stand before the include: it selects the 8-bit library, which is why patterns and subjects
// are converted to UTF-8.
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
  // Held until the insert, so two threads cannot compile the same pattern twice. Matching runs
  // outside the lock, on match data of its own.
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
  // Failures are stored as well, so a bad pattern is logged once and not on every call.
  cache.insert(pattern, code);
  return code;
}

thread_local QString lastMatch;

// The match and its groups; empty when the pattern does not compile or match.
QStringList Captures(const QString& subject, const QString& pattern) {
  const Code code = Compile(pattern);
  if (!code) return {};
  const QByteArray s = subject.toUtf8();
  std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> data(
      pcre2_match_data_create_from_pattern(code.get(), nullptr), pcre2_match_data_free);
  // The search is not anchored: a pattern meant for the whole text needs its own ^ and $.
  const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(s.constData()), PCRE2_SIZE(s.size()),
                             0, 0, data.get(), nullptr);
  if (rc < 0) return {};
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  QStringList groups;
  // Runs over all groups of the pattern, not just those set, so indexes stay fixed: "(a)|(b)" on
  // "a" gives "a", "a" and an empty text.
  for (uint32_t i = 0; i < pcre2_get_ovector_count(data.get()); ++i) {
    const PCRE2_SIZE from = ovector[2 * i], to = ovector[2 * i + 1];
    groups << (from == PCRE2_UNSET ? QString() : QString::fromUtf8(s.constData() + from, qsizetype(to - from)));
  }
  return groups;
}

}  // namespace

bool RegexMatch(const QString& subject, const QString& pattern) {
  const QStringList groups = Captures(subject, pattern);
  // A failed match clears the kept text; RegexCaptures leaves it alone.
  lastMatch = groups.value(0);
  return !groups.isEmpty();
}

QStringList RegexCaptures(const QString& subject, const QString& pattern) { return Captures(subject, pattern); }

QString RegexMatchedText() { return lastMatch; }

bool AllItemsMatch(const QString& list, const QString& pattern) {
  if (list.isEmpty()) return false;
  // One comma makes commas the only separator: "a,b;c" splits into "a" and "b;c". Empty items are
  // tested too.
  const QStringList items = list.split(list.contains(u',') ? u',' : u';');
  for (const QString& item : items)
    if (!RegexMatch(Trim(item), pattern)) return false;
  return true;
}

}  // namespace ledvik
