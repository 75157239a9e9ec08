// main() of every test program: a QApplication (offscreen unless the caller
// chose a platform) so window tests and timers work, then GoogleTest. A run
// that passed but skipped a test ends with LEDVIK_TEST_SKIP_CODE, which ctest
// reports as skipped (cmake/Ledvik.cmake), so a skip never shows as a pass.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  if (failed == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0) return LEDVIK_TEST_SKIP_CODE;
  return failed;
}
