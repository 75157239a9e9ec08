/*
 * Packs three drag payloads into mime data and reads them back, then offers readers the wrong
 * kind, a null pointer and cut-off data, each of which must give an empty result.
 */
#include <gtest/gtest.h>

#include <QMimeData>

#include <memory>

#include "ui/DragObjects.h"

using namespace ledvik;

TEST(DragObjectsTest, PayloadsSurviveTheirMimeDataAndRefuseTheOtherKind) {
  std::unique_ptr<QMimeData> invoice(TSzamlaDragObject{123, QDate(2023, 4, 5), 3000}.ToMimeData());
  std::unique_ptr<QMimeData> client(TClientDragObject{42, QStringLiteral("Kovács Ödön")}.ToMimeData());
  std::unique_ptr<QMimeData> item(TMyDragObject{17}.ToMimeData());

  auto i = TSzamlaDragObject::FromMimeData(invoice.get());
  // Stops the test on an empty result, which the lines below would dereference.
  ASSERT_TRUE(i);
  EXPECT_EQ(i->FInvoiceNumber, 123);
  EXPECT_EQ(i->FIssueDate, QDate(2023, 4, 5));
  EXPECT_EQ(i->FOpenAmount, 3000);
  auto c = TClientDragObject::FromMimeData(client.get());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->FClientId, 42);
  EXPECT_EQ(c->FClientName, QStringLiteral("Kovács Ödön"));

  auto t = TMyDragObject::FromMimeData(item.get());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->FItemId, 17);

  EXPECT_FALSE(TSzamlaDragObject::FromMimeData(client.get()));
  EXPECT_FALSE(TMyDragObject::FromMimeData(client.get()));
  EXPECT_FALSE(TClientDragObject::FromMimeData(item.get()));
  EXPECT_FALSE(TClientDragObject::FromMimeData(invoice.get()));
  EXPECT_FALSE(TClientDragObject::FromMimeData(nullptr));
  QMimeData truncated;
  // The format name is the invoice's own, so the refusal comes from the data: two bytes are too
  // few for a number, a date and an amount.
  truncated.setData(invoice->formats().first(), QByteArray("\0\0", 2));
  EXPECT_FALSE(TSzamlaDragObject::FromMimeData(&truncated));
}
