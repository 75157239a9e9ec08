#pragma once
// The online help: pages of the configured help server, fetched through the
// network layer and shown in a browser that runs no scripts, with back,
// forward, stop, reload and the contents page. Without a configured server it
// shows an empty page and contacts nothing. Made once and kept; closing hides
// it and stores its placement, the next showing restores it.
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;
class QTextBrowser;
class QToolButton;

namespace ledvik {

class THelpForm : public QWidget {
  Q_OBJECT
 public:
  explicit THelpForm(QWidget* parent = nullptr);

  // The help server's "/index.php?module=ledvik"; empty without a server.
  static QUrl StartPage();
  void Navigate(const QUrl& url);
  bool Busy() const { return FReply != nullptr; }
  QUrl CurrentUrl() const { return FCurrent; }

  void btnPrevClick();
  void btnNextClick();
  void btnStopClick();
  void btnReloadClick();
  void btnHomeClick();

  QTextBrowser* WebBrowser;
  QToolButton* btnPrev;
  QToolButton* btnNext;
  QToolButton* btnStop;
  QToolButton* btnReload;
  QToolButton* btnHome;

 signals:
  void NavigateComplete(const QUrl& url);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Load(const QUrl& url, bool record);
  void WebBrowserNavigateComplete2(QNetworkReply* reply, bool record);

  QNetworkAccessManager* FNetwork;
  QNetworkReply* FReply = nullptr;
  QUrl FCurrent;
  QList<QUrl> FBack;
  QList<QUrl> FForward;
};

}  // namespace ledvik
