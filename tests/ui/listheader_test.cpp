#include "ui/ListHeader.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

#include "core/Basics.h"

using namespace ledvik;

namespace {

struct HeaderFixture : ::testing::Test {
  QStandardItemModel model{0, 4};
  QTreeView view;
  TListHeader header{view.header()};
  HeaderFixture() {
    model.setHorizontalHeaderLabels({"Azonosító", "Név", "Összeg", "Megjegyzés"});
    view.setModel(&model);
    view.header()->setStretchLastSection(false);
    view.header()->setSortIndicatorShown(true);
  }
};

}  // namespace

TEST_F(HeaderFixture, RoundTripKeepsOrderVisibilityWidthsAndSort) {
  const QString stored = "2,descending,0=0,1=3,2=1,3=2,0,1,0,1,40,120,75,60";
  header.ApplyText(stored);
  EXPECT_EQ(view.header()->sortIndicatorSection(), 2);
  EXPECT_EQ(view.header()->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_EQ(view.header()->visualIndex(1), 3);
  EXPECT_FALSE(header.IsColumnVisible(0));
  EXPECT_FALSE(header.IsColumnVisible(2));
  EXPECT_EQ(header.ColumnWidth(1), 120);
  EXPECT_EQ(header.Text(), stored);

  // A hidden column shown again gets its stored width back.
  header.SetColumnVisible(2, true);
  EXPECT_EQ(view.header()->sectionSize(2), 75);
}

TEST_F(HeaderFixture, EmptyTextGivesCaptionWidthsAndSortsByTheFirstColumn) {
  view.header()->setSortIndicator(3, Qt::DescendingOrder);
  header.ApplyText("");
  EXPECT_EQ(view.header()->sortIndicatorSection(), 0);
  EXPECT_EQ(view.header()->sortIndicatorOrder(), Qt::AscendingOrder);
  for (int i = 0; i < 4; ++i) {
    const QString caption = model.headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(header.ColumnWidth(i), view.header()->fontMetrics().horizontalAdvance(caption) + 15) << i;
  }
}

TEST_F(HeaderFixture, TextForOtherColumnCountsAppliesToTheSharedColumns) {
  // Two stored columns: only the first two change.
  header.SetColumnWidth(2, 33);
  header.SetColumnWidth(3, 44);
  header.ApplyText("1,ascending,0=1,1=0,1,0,70,80");
  EXPECT_EQ(view.header()->visualIndex(0), 1);
  EXPECT_TRUE(header.IsColumnVisible(0));
  EXPECT_FALSE(header.IsColumnVisible(1));
  EXPECT_EQ(header.ColumnWidth(0), 70);
  EXPECT_EQ(header.ColumnWidth(1), 80);
  EXPECT_EQ(header.ColumnWidth(2), 33);
  EXPECT_EQ(header.ColumnWidth(3), 44);

  // Six stored columns: each run is read at its own offset, not at the window's.
  header.ApplyText("0,ascending,0=0,1=1,2=2,3=3,4=4,5=5,1,1,0,1,1,1,61,62,63,64,65,66");
  EXPECT_FALSE(header.IsColumnVisible(2));
  EXPECT_TRUE(header.IsColumnVisible(3));
  EXPECT_EQ(header.ColumnWidth(0), 61);
  EXPECT_EQ(header.ColumnWidth(3), 64);
  EXPECT_EQ(view.header()->visualIndex(3), 3);
}

TEST_F(HeaderFixture, UnreadablePositionStopsAndOtherBadItemsFallBack) {
  header.ApplyText("x,whatever,0=0,1=1,1,1,w,90");
  EXPECT_EQ(view.header()->sortIndicatorSection(), 0);
  EXPECT_EQ(view.header()->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_EQ(header.ColumnWidth(0), 50);
  EXPECT_EQ(header.ColumnWidth(1), 90);
  EXPECT_THROW(header.ApplyText("0,ascending,0=a,1=1,1,1,10,10"), ConversionError);
}

// A column with no stored width takes its contents' width at the first load
// (at most the limit); a stored width is the operator's and stays.
TEST_F(HeaderFixture, UnsizedColumnsFitTheirContentsAtTheFirstLoadStoredOnesStay) {
  const QString longName = "Dunapart Hálózati és Kábeltelevíziós Szolgáltató Korlátolt Felelősségű Társaság";
  const auto load = [&] {
    model.setRowCount(0);
    model.appendRow({new QStandardItem("1"), new QStandardItem("Kiss Árpád Gyula és neje"),
                     new QStandardItem("12 345 678,00 Ft"), new QStandardItem(longName)});
  };
  header.ApplyText("");
  const int captionWidth = header.ColumnWidth(1);
  FitUnsizedColumns(&view, 300);  // no rows yet: nothing to measure, still to do
  EXPECT_EQ(header.ColumnWidth(1), captionWidth);
  load();
  FitUnsizedColumns(&view, 300);
  EXPECT_GT(header.ColumnWidth(1), view.fontMetrics().horizontalAdvance("Kiss Árpád Gyula és neje"));
  EXPECT_GT(header.ColumnWidth(2), captionWidth);
  EXPECT_EQ(header.ColumnWidth(3), 300);  // the limit
  header.SetColumnWidth(1, 40);
  load();
  FitUnsizedColumns(&view, 300);  // once only: the operator's narrowing stays
  EXPECT_EQ(header.ColumnWidth(1), 40);

  // A stored text for two columns: those keep their widths, the rest fit.
  QStandardItemModel other(0, 4);
  other.setHorizontalHeaderLabels({"Azonosító", "Név", "Összeg", "Megjegyzés"});
  QTreeView second;
  second.setModel(&other);
  second.header()->setStretchLastSection(false);
  TListHeader stored(second.header());
  stored.ApplyText("0,ascending,0=0,1=1,1,1,50,60");
  other.appendRow({new QStandardItem("1"), new QStandardItem("Kiss Árpád Gyula és neje"),
                   new QStandardItem("12 345 678,00 Ft"), new QStandardItem(longName)});
  FitUnsizedColumns(&second, 300);
  EXPECT_EQ(stored.ColumnWidth(0), 50);
  EXPECT_EQ(stored.ColumnWidth(1), 60);
  EXPECT_EQ(stored.ColumnWidth(3), 300);
}
