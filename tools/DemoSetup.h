#pragma once
// The first-run job of local mode on a database of its own: the base schema
// and every schema step, the demo data set, the demo users with passwords in
// the local-mode form, the installation configuration (owner-only, with a key
// phrase made here) and a login profile for "localhost". It runs only while no
// configuration file exists and only on an empty database; any failure is an
// error text in the result, and the configuration is written last, so a
// failed run leaves nothing that a later one would take for finished.
#include <QString>

namespace ledvik {

struct TDemoSetupOptions {
  QString host = QStringLiteral("127.0.0.1");
  int port = 33306;
  QString database = QStringLiteral("radius");
  QString user;            // the program's database account
  QString password;        // its password (goes into the configuration)
  QString configPath;      // the installation configuration to write
  QString iniPath;         // the local INI file that gets the login profile
  QString demoPassword;    // empty: a new one is generated
  QString profilePort = QStringLiteral("33306");  // the profile's port entry
};

struct TDemoSetupResult {
  bool ok = false;
  bool alreadyDone = false;  // a configuration existed: nothing was changed
  QString error;
  QString demoUser;          // the full-rights demo operator
  QString demoPassword;      // shown once by the caller
  QString cashierUser;       // a second operator with read-level rights
  QString cashierPassword;
  QString keyPhrase;
};

TDemoSetupResult RunDemoSetup(const TDemoSetupOptions& options);

// The statements of a script: split at a ";" that ends a line, "--" comment
// lines dropped, empty statements left out.
QStringList SplitSqlScript(const QString& script);

}  // namespace ledvik
