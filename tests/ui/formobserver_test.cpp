/*
 * Exercises the shared form observer through its two ways of registering: by slot name alone, or
 * with a typed callable added. Receivers append each message's Kind to a list, so the order and
 * number of calls can be read back after Notify. The fixture takes one use of the instance before
 * a test body and gives it back in TearDown, while the last test counts its uses by hand. Entries
 * outlive the objects they name until they are unregistered or the instance goes, which is why
 * Count and the number of calls are checked separately.
 */
#include "ui/FormObserver.h"

#include <gtest/gtest.h>

#include <QObject>

using namespace ledvik;

namespace {

class Receiver : public QObject {
  Q_OBJECT
 public:
  QList<int> kinds;
 public slots:
  // The parameter type keeps its namespace despite the using directive, because Qt matches slot
  // signatures as text.
  void ObserverCallBack(ledvik::TFormUpdateMessage* message) { kinds.append(message->Kind); }
};

// Without Q_OBJECT it has no slot of its own, so a lookup by name finds nothing to call.
class Plain : public QObject {};

struct ObserverFixture : ::testing::Test {
  TFormObserver* observer = TFormObserver::Obtain();
  void TearDown() override { TFormObserver::Release(); }
};

}  // namespace

TEST_F(ObserverFixture, DoubleRegistrationCallsTwiceAndOneUnregisterRemovesBoth) {
  Receiver a, b;
  observer->RegisterCallBack(&a, "ObserverCallBack");
  observer->RegisterCallBack(&a, "ObserverCallBack");
  observer->RegisterCallBack(&b, "ObserverCallBack");
  observer->Notify(TFormUpdateMessage(TFormUpdateMessage::mkReLoadList, 0));
  EXPECT_EQ(a.kinds, QList<int>({0, 0}));
  EXPECT_EQ(b.kinds, QList<int>({0}));

  // Three entries exist here, two of them for a; one call takes both away and leaves b's.
  observer->UnregisterCallBack(&a, "ObserverCallBack");
  EXPECT_EQ(observer->Count(), 1);
  observer->Notify(TFormUpdateMessage(TFormUpdateMessage::mkTest, TFormUpdateMessage::msTest));
  EXPECT_EQ(a.kinds.size(), 2);
  EXPECT_EQ(b.kinds, QList<int>({0, 1}));
  observer->UnregisterCallBack(&b, "ObserverCallBack");
}

TEST_F(ObserverFixture, EntriesWithoutSuchMethodOrObjectAreSkipped) {
  Receiver a;
  Plain plain;
  observer->RegisterCallBack(&plain, "ObserverCallBack");
  observer->RegisterCallBack(&a, "NoSuchMethod");
  observer->RegisterCallBack(&a, "ObserverCallBack");
  {
    // Destroyed before Notify runs, yet its entry still counts: plain, two for a and this one make
    // 4.
    Receiver gone;
    observer->RegisterCallBack(&gone, "ObserverCallBack");
  }
  observer->Notify(TFormUpdateMessage(2, 0));
  EXPECT_EQ(a.kinds, QList<int>({2}));
  EXPECT_EQ(observer->Count(), 4);
  observer->UnregisterCallBack(&plain, "ObserverCallBack");
  observer->UnregisterCallBack(&a, "NoSuchMethod");
  observer->UnregisterCallBack(&a, "ObserverCallBack");
}

TEST_F(ObserverFixture, TypedCallsNeedNoMethodOfThatNameAndDropOutWithTheirObject) {
  Plain plain;
  QList<int> calls;
  observer->RegisterCallBack(&plain, "ObserverCallBack", [&](TFormUpdateMessage* m) { calls.append(m->Kind); });
  {
    Plain gone;
    // A call made for the dead object would show up as 99 in the list.
    observer->RegisterCallBack(&gone, "ObserverCallBack", [&](TFormUpdateMessage*) { calls.append(99); });
  }
  Receiver named;
  observer->RegisterCallBack(&named, "ObserverCallBack");
  observer->Notify(TFormUpdateMessage(TFormUpdateMessage::mkReceivables, 0));
  EXPECT_EQ(calls, QList<int>({2}));
  EXPECT_EQ(named.kinds, QList<int>({2}));
  observer->UnregisterCallBack(&plain, "ObserverCallBack");
  observer->Notify(TFormUpdateMessage(TFormUpdateMessage::mkReLoadList, 0));
  EXPECT_EQ(calls, QList<int>({2}));
  EXPECT_EQ(named.kinds, QList<int>({2, 0}));
  EXPECT_EQ(observer->Count(), 2);  // the gone object's entry stays until unregistered
  observer->UnregisterCallBack(&named, "ObserverCallBack");
}

TEST(FormObserver, SharedInstanceLivesUntilTheLastUserReleases) {
  TFormObserver* first = TFormObserver::Obtain();
  TFormObserver* second = TFormObserver::Obtain();
  EXPECT_EQ(first, second);
  Receiver a;
  first->RegisterCallBack(&a, "ObserverCallBack");
  TFormObserver::Release();
  // This Obtain takes a second use again, so two Release calls must follow before the instance can
  // end.
  EXPECT_EQ(TFormObserver::Obtain()->Count(), 1);
  TFormObserver::Release();
  TFormObserver::Release();
  TFormObserver* fresh = TFormObserver::Obtain();
  EXPECT_EQ(fresh->Count(), 0);
  TFormObserver::Release();
}

#include "formobserver_test.moc"
