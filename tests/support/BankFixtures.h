#pragma once
// The golden files of the bank readers and writers (tests/fixtures/bank),
// byte for byte.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace ledvik::test {

inline QByteArray BankGolden(const char* name) {
  QFile f(QStringLiteral(LEDVIK_FIXTURES_DIR "/bank/") + QString::fromLatin1(name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  return f.readAll();
}

}  // namespace ledvik::test
