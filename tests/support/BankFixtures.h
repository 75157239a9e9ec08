#pragma once
// The golden files of the bank readers and writers (tests/fixtures/bank),
// byte for byte.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <initializer_list>
#include <utility>

namespace ledvik::test {

inline QByteArray BankGolden(const char* name) {
  QFile f(QStringLiteral(LEDVIK_FIXTURES_DIR "/bank/") + QString::fromLatin1(name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  return f.readAll();
}

// The n-th mutation of a golden file for a fuzz run, four kinds in turn: cut
// short, eight random bytes, numbers made huge (each pair's text replaced),
// a random piece removed.
inline QByteArray MutatedGolden(const QByteArray& golden, QRandomGenerator& rng, int n,
                                std::initializer_list<std::pair<const char*, const char*>> huge) {
  QByteArray b = golden;
  switch (n % 4) {
    case 0: b.truncate(int(rng.bounded(b.size() + 1))); break;
    case 1:
      for (int k = 0; k < 8; ++k) b[int(rng.bounded(b.size()))] = char(rng.bounded(256));
      break;
    case 2:
      for (const auto& [from, to] : huge) b.replace(from, to);
      break;
    case 3: b.remove(int(rng.bounded(b.size())), int(rng.bounded(200))); break;
  }
  return b;
}

}  // namespace ledvik::test
