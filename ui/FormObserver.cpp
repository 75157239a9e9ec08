/*
 * Keeps a list of window callbacks and sends update messages to them. Obtain and Release count the
 * users of one shared instance, so each Obtain needs its own Release. Notify walks over a copy of
 * the list and reaches each live object through its stored call or, lacking one, through Qt's
 * meta-object system.
 */
#include "ui/FormObserver.h"

#include <QMetaMethod>

#include "core/Log.h"

namespace ledvik {

namespace {

TFormObserver* gInstance = nullptr;
int gUsers = 0;

QString AddressText(const void* address) {
  return QStringLiteral("%1").arg(reinterpret_cast<quintptr>(address), 8, 16, QLatin1Char('0')).toUpper();
}

// The invokable method of that name taking one message pointer, if the class has one.
QMetaMethod FindCallBack(const QObject* object, const QString& name) {
  const QMetaObject* meta = object->metaObject();
  const QByteArray wanted = name.toLatin1();
  // Methods of a derived class have higher indexes than inherited ones, so counting down finds the
  // most derived match first.
  for (int i = meta->methodCount() - 1; i >= 0; --i) {
    QMetaMethod method = meta->method(i);
    if (method.name() == wanted && method.parameterCount() == 1 &&
        method.parameterMetaType(0) == QMetaType::fromType<TFormUpdateMessage*>())
      return method;
  }
  return {};
}

}  // namespace

TFormObserver* TFormObserver::Obtain() {
  if (!gInstance) gInstance = new TFormObserver();
  ++gUsers;
  return gInstance;
}

void TFormObserver::Release() {
  if (!gInstance) return;
  if (--gUsers > 0) return;
  delete gInstance;
  gInstance = nullptr;
  gUsers = 0;
}

void TFormObserver::RegisterCallBack(QObject* object, const QString& methodName) {
  RegisterCallBack(object, methodName, {});
}

void TFormObserver::RegisterCallBack(QObject* object, const QString& methodName, CallBack call) {
  // The object is stored twice: the guarded pointer turns null when it is destroyed, while the
  // plain address stays comparable for UnregisterCallBack.
  FCallBacks.append({object, object, methodName, std::move(call)});
  Log(QStringLiteral("CallBack registered: [%1] - %2").arg(AddressText(object), methodName));
}

void TFormObserver::UnregisterCallBack(QObject* object, const QString& methodName) {
  Log(QStringLiteral("CallBack unregistered: [%1] - %2").arg(AddressText(object), methodName));
  // Going backwards keeps the indexes still to be visited valid after a removal.
  for (int i = FCallBacks.size() - 1; i >= 0; --i) {
    if (FCallBacks[i].address == object && FCallBacks[i].name == methodName) FCallBacks.removeAt(i);
  }
}

void TFormObserver::Notify(TFormUpdateMessage message) {
  // A callback may register or unregister windows; only the entries present
  // now are called.
  const QList<Entry> entries = FCallBacks;
  for (const Entry& entry : entries) {
    QObject* object = entry.object.data();
    // A destroyed object is passed over here; its entry stays in the list, and in Count, until it
    // is unregistered.
    if (!object) continue;
    if (entry.call) {
      entry.call(&message);
      continue;
    }
    QMetaMethod method = FindCallBack(object, entry.name);
    if (!method.isValid()) continue;
    TFormUpdateMessage* arg = &message;
    // The direct connection runs the method before invoke returns, while the local message that
    // arg points to still exists.
    method.invoke(object, Qt::DirectConnection, Q_ARG(ledvik::TFormUpdateMessage*, arg));
  }
}

void TFormObserver::Log(const QString& text) const { ledvik::Log(QStringLiteral("<FormObserver>: ") + text); }

}  // namespace ledvik
