// ledvik_setup: the headless first-run job of local mode (scripts/run).
//   ledvik_setup [--host H] [--port P] [--database D] --user U [--config FILE] [--ini FILE]
// The account's password comes from $LEDVIK_SETUP_DB_PASSWORD, the demo
// operator's from $LEDVIK_DEMO_PASSWORD (generated when empty), never from the
// command line, where other users could read them. Exit 0 when done or when
// a configuration already existed, 1 on failure.
#include <QCoreApplication>
#include <QTextStream>

#include "core/InstallConfig.h"
#include "tools/DemoSetup.h"

using namespace ledvik;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout), err(stderr);
  TDemoSetupOptions o;
  o.configPath = InstallConfig::Path();
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    const QString value = i + 1 < args.size() ? args[i + 1] : QString();
    if (a == QLatin1String("--host")) o.host = value;
    else if (a == QLatin1String("--port")) o.port = value.toInt();
    else if (a == QLatin1String("--database")) o.database = value;
    else if (a == QLatin1String("--user")) o.user = value;
    else if (a == QLatin1String("--config")) o.configPath = value;
    else if (a == QLatin1String("--ini")) o.iniPath = value;
    else {
      err << "ledvik_setup: unknown argument " << a << "\n";
      return 2;
    }
    ++i;
  }
  o.password = qEnvironmentVariable("LEDVIK_SETUP_DB_PASSWORD");
  o.demoPassword = qEnvironmentVariable("LEDVIK_DEMO_PASSWORD");
  if (o.user.isEmpty() || o.port <= 0) {
    err << "ledvik_setup: --user and a port are needed\n";
    return 2;
  }
  const TDemoSetupResult r = RunDemoSetup(o);
  if (!r.ok) {
    err << "ledvik_setup: " << r.error << "\n";
    return 1;
  }
  if (r.alreadyDone) {
    out << "ledvik_setup: " << o.configPath << " exists, nothing to do\n";
    return 0;
  }
  // Framed and last, so that it stands out; scripts/run shows it after its own lines.
  const QString rule(72, QLatin1Char('='));
  out << "ledvik_setup: demo database ready, configuration in " << o.configPath << "\n"
      << rule << "\n"
      << "  Server: localhost   Felhasználó: " << r.demoUser << "   Jelszó: " << r.demoPassword << "\n"
      << "  (pénztáros: " << r.cashierUser << " / " << r.cashierPassword << ")\n"
      << "  The passwords are shown only now; note them.\n"
      << rule << "\n";
  return 0;
}
