/*
 * Builds the ageing panel beside an existing list, fills its labels and works out row colours.
 * AddAgeingPanel comes first, as ShowAgeingSums writes through the label pointers it returns. Both
 * use AgeingColour's categories 1 to 7, stored in the label array at 0 to 6.
 */
#include "accounts/AgeingPanel.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>

#include "accounts/KintlevosegekForm.h"
#include "core/Numbers.h"
#include "ui/VclCompat.h"

namespace ledvik {

TAgeingPanel AddAgeingPanel(QWidget* list, const QString& emptySum) {
  QWidget* page = list->parentWidget();
  // The cast is unchecked: the list's parent must have a box layout that holds the list directly.
  // The position is taken before the list is removed, so that the new row can go back to the same
  // place.
  auto* listLayout = static_cast<QBoxLayout*>(page->layout());
  const int at = listLayout->indexOf(list);
  listLayout->removeWidget(list);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  row->addWidget(list, 1);
  TAgeingPanel p;
  p.panel = new QFrame(page);
  p.panel->setObjectName(QStringLiteral("pnlKorositas"));
  p.panel->setAutoFillBackground(true);
  QPalette dark = p.panel->palette();
  dark.setColor(QPalette::Window, QColor(68, 68, 68));
  dark.setColor(QPalette::WindowText, Qt::white);
  p.panel->setPalette(dark);
  p.panel->setFixedWidth(250);
  auto* grid = new QGridLayout(p.panel);
  grid->setContentsMargins(10, 10, 10, 10);
  auto* title = new QLabel(QStringLiteral("Korosítás - összesítések"), p.panel);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  grid->addWidget(title, 0, 0, 1, 2);
  static const char* captions[] = {"Nem lejárt", "Lejárt (<30 nap)", "30-60 nap", "60-90 nap",
                                   "90-180 nap", "180-360 nap", ">360 nap"};
  for (int k = 0; k < 7; ++k) {
    grid->addWidget(new QLabel(QString::fromUtf8(captions[k]), p.panel), k + 1, 0);
    p.sums[k] = new QLabel(emptySum, p.panel);
    p.sums[k]->setObjectName(QStringLiteral("lKorositas") + QString::number(k + 1));
    p.sums[k]->setFont(bold);
    p.sums[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Label k belongs to category k + 1 and sits in grid row k + 1, below the title: k = 0 is
    // category 1 in row 1.
    SetTextColor(p.sums[k], AgeingColour(k + 1));
    grid->addWidget(p.sums[k], k + 1, 1);
  }
  grid->addWidget(new QLabel(QStringLiteral("Összesen"), p.panel), 8, 0);
  p.total = new QLabel(emptySum, p.panel);
  p.total->setObjectName(QStringLiteral("lKorositasOsszes"));
  p.total->setFont(bold);
  p.total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(p.total, 8, 1);
  // The empty row 9 takes the spare height and keeps the sums together at the top.
  grid->setRowStretch(9, 1);
  row->addWidget(p.panel);
  p.panel->hide();
  listLayout->insertLayout(at, row, 1);
  return p;
}

void ShowAgeingSums(const TAgeingPanel& panel, const qint64 (&sums)[8]) {
  qint64 all = 0;
  // Starting at 1 also keeps sums[0] out of the total: 5, 100, 200 and then zeros show a total of
  // 300.
  for (int k = 1; k <= 7; ++k) {
    panel.sums[k - 1]->setText(FormatThousands(sums[k]) + QStringLiteral(" Ft"));
    all += sums[k];
  }
  panel.total->setText(FormatThousands(all) + QStringLiteral(" Ft"));
}

QColor AgeingRowBackground(int category, bool selected, const QColor& base) {
  const QColor ageing = AgeingColour(category);
  // A category without a valid colour falls back to base.
  const QColor colour = ageing.isValid() ? ageing : base;
  if (!selected) return colour;
  const QColor sky = VclColor(clSkyBlue);
  // The AND works per channel and never brightens one. White (255 everywhere) turns into sky blue
  // itself, while other colours keep part of their own shade.
  return QColor(colour.red() & sky.red(), colour.green() & sky.green(), colour.blue() & sky.blue());
}

}  // namespace ledvik
