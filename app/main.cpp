// Ledvik's program entry. The start-up sequence grows here as the core lands.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("Ledvik 8.46"));
  label.setObjectName(QStringLiteral("lblVersion"));
  label.show();
  return app.exec();
}
