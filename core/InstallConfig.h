#pragma once
// The installation configuration: the one file that holds this installation's
// secrets and addresses (database account, key phrase, SSH login and keys,
// update host and key, help server, the maker's names and addresses). Load()
// refuses a file that anyone but its owner can read or write, and answers
// false with ErrorText(); a missing file gives the empty defaults, so the
// program then contacts nothing but loopback.
//
// Form: the INI form of core/IniFile.h ("[group]", "key = value", comments
// after "#" or ";"; a value that holds one is written in double quotes); a
// line of another form refuses the file. Group and key names ignore letter case.
#include <QHash>
#include <QString>

namespace ledvik {

class InstallConfig {
 public:
  // The file's path: the setter's, else $LEDVIK_CONFIG, else
  // ~/.config/Ledvik/ledvik.conf (the generic config location).
  static QString Path();
  static void SetPath(const QString& path);  // empty: back to the default

  // The configuration the program runs with (empty until the entry loads it).
  static const InstallConfig& Current();
  static void SetCurrent(const InstallConfig& config);
  // Loads Path() into Current(); false with errorText when refused or unreadable.
  static bool LoadCurrent(QString* errorText = nullptr);

  bool Load(const QString& path);
  const QString& ErrorText() const { return error_; }
  bool FileFound() const { return found_; }

  QString Value(const QString& group, const QString& key) const;
  void SetValue(const QString& group, const QString& key, const QString& value);

  // The program's values.
  QString DatabaseUser() const { return Value("database", "user"); }
  QString DatabasePassword() const { return Value("database", "password"); }
  QString KeyPhrase() const { return Value("database", "key_phrase"); }
  // "on", "off", or empty/"auto": on through the tunnel and to a remote server, off on loopback.
  QString DatabaseCompression() const { return Value("database", "compression"); }
  // Seconds a statement's answer (or its sending) may stall before the
  // session counts as lost: [database] io_timeout, 60 when not set, 0 never.
  int DatabaseIoTimeout() const;
  QString SshLogin() const { return Value("ssh", "login"); }
  QString SshKeyFile() const { return Value("ssh", "key_file"); }
  QString SshKnownHostsFile() const { return Value("ssh", "known_hosts_file"); }
  QString UpdateHost() const { return Value("update", "host"); }
  QString UpdatePublicKeyFile() const { return Value("update", "public_key_file"); }
  QString HelpServer() const { return Value("help", "server"); }
  QString MakerCompanyName() const { return Value("maker", "company_name"); }
  QString MakerWebSite() const { return Value("maker", "web_site"); }
  QString MakerSupportUser() const { return Value("maker", "support_user"); }
  QString MakerSupportAddress() const { return Value("maker", "support_address"); }
  QString MakerSupportPhone() const { return Value("maker", "support_phone"); }
  QString MakerTestAddress() const { return Value("maker", "test_address"); }
  QString FallbackSenderAddress() const { return Value("mail", "fallback_sender"); }
  QString SecondCompanyLabel() const { return Value("invoicing", "second_company_label"); }

 private:
  static QString KeyOf(const QString& group, const QString& key);
  QHash<QString, QString> values_;
  QString error_;
  bool found_ = false;
};

// Whether userName is the maker's support user the configuration the program
// runs with names; never when it names none.
bool IsMakerSupportUser(const QString& userName);

}  // namespace ledvik
