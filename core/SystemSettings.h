#pragma once
// The program-wide store of settings and session values. It holds the fixed
// list of keys of the shared settings table (loaded in one query, written back
// by Save), the company values, the logged-in user's session values, the
// user's invoicing rights and the chosen cash desk. A key that is not in the
// store answers an empty element that nothing can write; nothing here raises.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/CsekkPrintProfile.h"

namespace ledvik {

class TMySQLConnection;

class TSettingElement {
 public:
  explicit TSettingElement(const QString& name = QString(), const QString& value = QString())
      : FName(name), FValue(value) {}
  TSettingElement(const TSettingElement&) = default;
  // Elements are written through their setters only.
  TSettingElement& operator=(const TSettingElement&) = delete;

  // The store's answer for a key it does not hold: empty and unnamed, and
  // its setters change nothing, so it reads the same to every caller.
  static TSettingElement Missing();

  const QString& Name() const { return FName; }
  const QString& AsString() const { return FValue; }
  int AsInteger() const;
  bool AsBoolean() const;  // exactly the integer 1
  // An amount as the settings dialog writes it ("1 500,5"); 0 when the text is none.
  double AsAmount() const;
  bool IsEmpty() const { return FValue.isEmpty(); }
  void SetValue(const QString& value) {
    if (!FMissing) FValue = value;
  }
  void SetInteger(int value) { SetValue(QString::number(value)); }
  void SetBoolean(bool value) { SetValue(value ? QStringLiteral("1") : QStringLiteral("0")); }
  bool GetPersist() const { return FPersist; }
  void SetPersist(bool persist) {
    if (!FMissing) FPersist = persist;
  }

  // What Load found in the table, so Save writes only what this copy changed.
  bool LoadedFromTable() const { return FLoaded; }
  const QString& LoadedValue() const { return FLoadedValue; }
  void MarkLoaded(bool inTable, const QString& value) {
    if (FMissing) return;
    FLoaded = inTable;
    FLoadedValue = value;
  }

 private:
  bool FMissing = false;
  QString FName;
  QString FValue;
  bool FPersist = true;
  bool FLoaded = false;
  QString FLoadedValue;
};

class TSystemSettings {
 public:
  // connection: the one Load and Save use; the shared connection when null.
  explicit TSystemSettings(TMySQLConnection* connection = nullptr);

  // The element of the key in any letter case, or the missing element
  // (TSettingElement::Missing) that every caller may read and none can write.
  TSettingElement& GetSetting(const QString& key);
  TSettingElement* GetCompanyValue(const QString& name);
  TSettingElement* GetSessionValue(const QString& name);
  const TSettingElement* GetSessionValue(const QString& name) const;
  void SetCompanyValue(const QString& name, const QString& value, bool update);
  void SetSessionValue(const QString& name, const QString& value, bool update);
  void RegisterNewValue(const QString& key, const QString& value, bool update);

  void Load();
  // Writes the elements that differ from what Load read; with a filter only
  // the keys that contain it (exact letter case).
  void Save(const QString& filter = QString());

  static QStringList SettingKeys();
  static QString KeyListSQL();
  void ApplyDefaults();

  bool HasInvoicingRight(const QString& right) const { return FInvRights.contains(right); }
  bool IsPrintHouseUser() const { return FPrintHouseUserId != 0; }
  void SetPrintHouseUser(int id) { FPrintHouseUserId = id; }
  int PrintHouseUserId() const { return FPrintHouseUserId; }

  std::vector<TCsekkPrintProfile> GetChequePrintProfiles();
  void SetChequePrintProfiles(const std::vector<TCsekkPrintProfile>* profiles);

  // The session's user id (0 before a login) and user name.
  int UserId() const;
  QString UserName() const;

  // Keys whose values are secrets: masked wherever a value is shown.
  static bool IsSecretKey(const QString& key);

  void Log(const QString& text) const;

  QString FServerAddress;
  QString FCashDeskCode;
  QString FCashDeskName;
  QStringList FInvRights;
  QString FServerCharCode;

 private:
  TMySQLConnection* Connection() const;
  static TSettingElement* Find(std::vector<std::unique_ptr<TSettingElement>>& list, const QString& name);
  static void SetValueIn(std::vector<std::unique_ptr<TSettingElement>>& list, const QString& name,
                         const QString& value, bool update);
  bool SaveOne(TSettingElement& element);

  TMySQLConnection* FConnection;
  std::vector<std::unique_ptr<TSettingElement>> FSettings;
  std::vector<std::unique_ptr<TSettingElement>> FCompanyValues;
  std::vector<std::unique_ptr<TSettingElement>> FSessionValues;
  int FPrintHouseUserId = 0;
};

// The program's one store, created at start-up; null before that.
TSystemSettings* SharedSettings();
void SetSharedSettings(TSystemSettings* settings);

}  // namespace ledvik
