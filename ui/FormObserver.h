#pragma once
// The process-wide registry of window callbacks. A window registers itself with
// the name of one of its methods, and with the typed call to it where it can
// (the list windows do): Notify makes that call, and for an entry with a name
// only looks the name up among the object's invokable methods (a slot or
// Q_INVOKABLE taking a TFormUpdateMessage*), skipping an entry without one.
// Windows that are destroyed drop out by themselves.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace ledvik {

// What a broadcast asks of its receivers. Windows send only kind 0 with status 0.
class TFormUpdateMessage {
 public:
  enum Kind : quint8 { mkReLoadList = 0, mkTest = 1, mkReceivables = 2 };
  enum Status : quint8 { msNone = 0, msTest = 2 };

  TFormUpdateMessage(quint8 kind, quint8 status) : Kind(kind), Status(status) {}

  quint8 Kind;
  quint8 Status;
};

class TFormObserver {
 public:
  // The shared instance, made on first use; each call counts one user more.
  static TFormObserver* Obtain();
  // Counts one user less; the last release frees the instance and its entries.
  static void Release();

  using CallBack = std::function<void(TFormUpdateMessage* message)>;
  void RegisterCallBack(QObject* object, const QString& methodName);
  // The same entry, called through call; methodName names it in the log and
  // for UnregisterCallBack.
  void RegisterCallBack(QObject* object, const QString& methodName, CallBack call);
  // Removes every entry with this object and this name.
  void UnregisterCallBack(QObject* object, const QString& methodName);
  // Calls the entries present when it starts, in registration order; the
  // message lives until every callback has returned.
  void Notify(TFormUpdateMessage message);
  int Count() const { return FCallBacks.size(); }

  void Log(const QString& text) const;

 private:
  TFormObserver() = default;

  struct Entry {
    QPointer<QObject> object;
    const void* address;  // for the log line and for unregistering a dying object
    QString name;
    CallBack call;  // empty: invoked by name
  };
  QList<Entry> FCallBacks;
};

}  // namespace ledvik
