/*
 * Builds the about box as a column of word-wrapped labels above a close button. The labels are
 * filled in the constructor, with the maker's part read through MakerLines from the current
 * installation configuration, so a later change of the configuration shows only in a newly made
 * dialog. Each showing centres the box on its screen.
 */
#include "ui/AboutForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/Constants.h"
#include "core/InstallConfig.h"

namespace ledvik {

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(QStringLiteral("Névjegy"));
  auto* layout = new QVBoxLayout(this);
  auto label = [this, layout](const char* name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    layout->addWidget(l);
    return l;
  };
  lbTitle = label("lbTitle", QStringLiteral("LedVIK - A NodREL ügyfélekezelő rendszer számlázó szoftvere"));
  QFont bold = lbTitle->font();
  bold.setBold(true);
  lbTitle->setFont(bold);
  lbVersion = label("lbVersion", QStringLiteral("Verzió: ") + VersionText());
  lbStatement = label("lbStatement", QStringLiteral("A program megfelel a 24/1995 (Xi.22.) PM rendelet (5) bekezdés (b) "
                                                    "pontjában foglaltaknak."));
  lbMaker = label("lbMaker", MakerLines().join(QLatin1Char('\n')));
  btnClose = new QPushButton(QStringLiteral("Bezár"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setDefault(true);  // Enter closes; Esc rejects, which closes too
  layout->addWidget(btnClose, 0, Qt::AlignHCenter);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  // With the width fixed, a long text wraps to more lines instead of widening the box.
  setFixedWidth(420);
}

QStringList TAboutForm::MakerLines() {
  const InstallConfig& c = InstallConfig::Current();
  QStringList lines;
  for (const QString& line : {c.MakerCompanyName(), c.Value("maker", "address"), c.MakerWebSite()})
    if (!line.isEmpty()) lines << line;
  // The value is tested before the prefix is added, otherwise a missing number would leave a bare
  // "Telefon: " line.
  if (!c.MakerSupportPhone().isEmpty()) lines << QStringLiteral("Telefon: ") + c.MakerSupportPhone();
  if (!c.MakerSupportAddress().isEmpty()) lines << QStringLiteral("E-mail: ") + c.MakerSupportAddress();
  return lines;
}

void TAboutForm::showEvent(QShowEvent* event) {
  // The base handler gives the dialog its default position, so the move has to come after it.
  QDialog::showEvent(event);
  // move() sets the top-left corner, so half the box is subtracted: a screen centre of (959, 519)
  // and a box of 420 by 200 give (750, 420).
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

}  // namespace ledvik
