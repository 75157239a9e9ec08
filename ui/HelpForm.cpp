/*
 * Shows help pages from a web server in a small browser window. Navigate and the buttons lead to
 * Load, which starts a request; WebBrowserNavigateComplete2 takes its answer, updates the history
 * and shows the page. FReply marks the one request that counts, and FCurrent, FBack and FForward
 * hold the history. The window places itself and loads the start page when shown, and stores its
 * placement when closed.
 */
#include "ui/HelpForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "core/InstallConfig.h"
#include "core/Log.h"
#include "ui/FormPlacement.h"
#include "ui/UserValues.h"

namespace ledvik {

THelpForm::THelpForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HelpForm"));
  setWindowTitle(QStringLiteral("Súgó"));
  resize(800, 600);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  auto button = [this, bar](const char* name, const char* hint, const char* text) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromUtf8(hint));
    b->setText(QString::fromUtf8(text));
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
  };
  btnPrev = button("btnPrev", "Vissza", "◀");
  btnNext = button("btnNext", "Előre", "▶");
  btnStop = button("btnStop", "Stop", "■");
  btnReload = button("btnReload", "Újratölt", "↻");
  btnHome = button("btnHome", "Tartalomjegyzék", "⌂");
  bar->addStretch(1);
  layout->addLayout(bar);
  WebBrowser = new QTextBrowser(this);
  WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
  WebBrowser->setOpenLinks(false);  // every link goes through Navigate
  layout->addWidget(WebBrowser, 1);
  FNetwork = new QNetworkAccessManager(this);
  connect(btnPrev, &QToolButton::clicked, this, &THelpForm::btnPrevClick);
  connect(btnNext, &QToolButton::clicked, this, &THelpForm::btnNextClick);
  connect(btnStop, &QToolButton::clicked, this, &THelpForm::btnStopClick);
  connect(btnReload, &QToolButton::clicked, this, &THelpForm::btnReloadClick);
  connect(btnHome, &QToolButton::clicked, this, &THelpForm::btnHomeClick);
  connect(WebBrowser, &QTextBrowser::anchorClicked, this,
          [this](const QUrl& link) { Navigate(FCurrent.resolved(link)); });
  WebBrowser->setHtml(QString());  // about:blank
}

// Spaces around the configured server and slashes at its end are dropped, and http is assumed when
// no scheme is given. Without a server the address is invalid, and Load ignores it.
QUrl THelpForm::StartPage() {
  QString server = InstallConfig::Current().HelpServer().trimmed();
  if (server.isEmpty()) return {};
  if (!server.contains(QStringLiteral("://"))) server = QStringLiteral("http://") + server;
  while (server.endsWith(QLatin1Char('/'))) server.chop(1);
  QUrl url(server + QStringLiteral("/index.php"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("module"), QStringLiteral("ledvik"));
  url.setQuery(query);
  return url;
}

void THelpForm::Navigate(const QUrl& url) { Load(url, true); }

// With record set, the page being left goes into the back list once the new one has arrived. Back,
// forward and reload pass false, since they move the history themselves or leave it alone.
void THelpForm::Load(const QUrl& url, bool record) {
  // Only the help pages' own web addresses are fetched.
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) return;
  btnStopClick();
  FReply = FNetwork->get(QNetworkRequest(url));
  QNetworkReply* reply = FReply;
  // The handler gets its own reply pointer, so it can tell a superseded request from the current
  // one.
  connect(reply, &QNetworkReply::finished, this, [this, reply, record] { WebBrowserNavigateComplete2(reply, record); });
}

void THelpForm::WebBrowserNavigateComplete2(QNetworkReply* reply, bool record) {
  // This runs inside the reply's own signal, so the reply must not be deleted at once.
  reply->deleteLater();
  if (reply != FReply) return;
  FReply = nullptr;
  if (reply->error() != QNetworkReply::NoError) {
    Log(QStringLiteral("<HelpForm>: ") + reply->url().toString() + QStringLiteral(" ") + reply->errorString());
    return;
  }
  // Only a successful load gets this far, so a failed page never enters the lists. Going to a new
  // page drops the forward list, as in any browser.
  if (record && FCurrent.isValid() && FCurrent != reply->url()) {
    FBack.append(FCurrent);
    FForward.clear();
  }
  FCurrent = reply->url();
  WebBrowser->document()->setBaseUrl(FCurrent);
  WebBrowser->setHtml(QString::fromUtf8(reply->readAll()));
  emit NavigateComplete(FCurrent);
}

void THelpForm::btnPrevClick() {
  if (Busy() || FBack.isEmpty()) return;
  // With A and B behind and C shown, one step back leaves A behind, makes B current and puts C
  // first in the forward list. btnNextClick does the reverse.
  FForward.prepend(FCurrent);
  const QUrl url = FBack.takeLast();
  FCurrent = url;
  Load(url, false);
}

void THelpForm::btnNextClick() {
  if (Busy() || FForward.isEmpty()) return;
  FBack.append(FCurrent);
  const QUrl url = FForward.takeFirst();
  FCurrent = url;
  Load(url, false);
}

void THelpForm::btnStopClick() {
  if (!FReply) return;
  QNetworkReply* reply = FReply;
  // FReply is cleared before abort, which emits finished at once: the handler then sees a reply
  // that is no longer current and returns without logging an error.
  FReply = nullptr;
  reply->abort();
}

void THelpForm::btnReloadClick() {
  if (!Busy() && FCurrent.isValid()) Load(FCurrent, false);
}

void THelpForm::btnHomeClick() {
  // Load returns early on an invalid address, before its own stop, so a running request is stopped
  // here in either case.
  btnStopClick();
  Navigate(StartPage());
}

void THelpForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous events come from the window system, as when a minimised window is restored; they
  // neither move the window nor reload the page.
  if (event->spontaneous()) return;
  ApplyBoundsText(this, ReadUserValue(FormDescriptorKey(this)));
  Navigate(StartPage());
}

void THelpForm::closeEvent(QCloseEvent* event) {
  WriteUserValue(FormDescriptorKey(this), BoundsText(this));
  event->accept();  // hidden, kept for the next "Súgó"
}

void THelpForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Closing this way still passes through closeEvent, so the placement is stored.
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace ledvik
